#pragma once

#include "app/MissionEvent.h"
#include "app/SidebarSection.h"

#include <QList>
#include <QString>
#include <QStringList>

// The window frame: the selected section, the activity feed and the help panel.
struct ShellState {
    SidebarSection selectedSection = SidebarSection::dashboard;
    QList<MissionEvent> missionEvents;
    QStringList systemLogs;
    double matrixLastActionTime = 0;
    bool showHelpPanel = true;
    bool cockpitUserScrolling = false;
    QString lastErrorText = QStringLiteral("Aucune");
};
