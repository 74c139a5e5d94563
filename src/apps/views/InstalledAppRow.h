#pragma once

#include "app/views/Refreshable.h"
#include "apps/InstalledApp.h"
#include "apps/views/SeparatedRow.h"

#include <QElapsedTimer>
#include <QTimer>

#include <optional>

struct AppsState;
class RetroButton;
class RetroText;

// One application of the uninstaller: its tick box, its name (shredded while it is being uninstalled), its size
// and place, and once ticked its residual count and the bar of its residual scan.
class InstalledAppRow final : public SeparatedRow, public Refreshable {
    Q_OBJECT
public:
    InstalledAppRow(ContentView& record, InstalledApp app, QWidget* parent = nullptr);

    const InstalledApp& app() const { return m_app; }
    RetroButton* selectionBox() const { return m_selectionBox; }
    RetroText* nameLine() const { return m_name; }
    RetroText* residualLine() const { return m_residuals; }
    RetroText* scanLine() const { return m_scan; }

    void refresh() override;

    static QString appSelectionMark(bool selected);
    // The name in capitals; while shredding, its first sweep × length characters and a cursor, or three shade
    // blocks once nothing is left.
    static QString shreddedAppName(const QString& name, bool shredding, double sweep);
    static QString formatAppSize(double gigabytes);
    static QString residualText(const AppsState& apps, const QUuid& id);
    // The residual scan bar; the live form puts the spinner where the still form has a blank.
    static QString residualScanLine(double progress, const std::optional<QString>& spinner);

private:
    bool isSelected() const;
    bool isShredding() const;
    void followShreddingSweep();
    QString scanLineText() const;

    InstalledApp m_app;
    RetroButton* m_selectionBox;
    RetroText* m_name;
    RetroText* m_residuals;
    RetroText* m_scan;
    // The sweep as drawn: it runs down to the record's value at the pace of a whole sweep in 0.85 s.
    double m_shownSweep = 1.0;
    double m_targetSweep = 1.0;
    bool m_wasShredding = false;
    QElapsedTimer m_sweepClock;
    QTimer m_sweepTimer;
    QTimer m_scanTimer;
};
