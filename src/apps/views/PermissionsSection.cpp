#include "app/views/SectionViews.h"

#include "app/ContentView.h"
#include "app/views/RetroButton.h"
#include "app/views/RetroRule.h"
#include "app/views/RetroStyle.h"
#include "app/views/SectionFrame.h"
#include "apps/views/PendingRecordCalls.h"
#include "apps/views/PermissionRow.h"
#include "apps/views/RowStack.h"
#include "apps/views/TextModeLine.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {

QWidget* permissionsButtonRow(ContentView& record, QWidget* parent) {
    auto* bar = new QWidget(parent);
    bar->setObjectName(QStringLiteral("permissionsButtonRow"));
    bar->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(0, 0, 0, 0);
    auto* recheck = new RetroButton(
        record, [] { return QStringLiteral("Vérifier à nouveau"); }, RetroButton::Style::prominent, bar);
    QObject::connect(recheck, &QAbstractButton::clicked, bar, [&record] { record.recheckAndRequestPermissions(); });

    // One of the two administrator buttons shows, after the session's state.
    const StartupState& session = record.startup();
    auto* activate = new RetroButton(
        record, [] { return QStringLiteral("Activer mode admin"); }, RetroButton::Style::prominent, bar);
    activate->setShownWhen([&session] { return !session.adminSessionEnabled; });
    QObject::connect(activate, &QAbstractButton::clicked, bar,
                     [&record] { PendingRecordCalls::activateAdminMode(record); });
    auto* deactivate = new RetroButton(
        record, [] { return QStringLiteral("Désactiver mode admin"); }, RetroButton::Style::bordered, bar);
    deactivate->setShownWhen([&session] { return session.adminSessionEnabled; });
    QObject::connect(deactivate, &QAbstractButton::clicked, bar,
                     [&record] { PendingRecordCalls::deactivateAdminMode(record); });

    for (RetroButton* button : {recheck, activate, deactivate})
        row->addWidget(button, 0, Qt::AlignVCenter);
    row->addStretch(1);
    return bar;
}

} // namespace

void buildPermissionsSection(ContentView& record, SectionFrame& frame) {
    QVBoxLayout* items = frame.items();
    const StartupState& startup = record.startup();
    const auto line = [&](TextModeLine::TextSource text, double size = RetroStyle::windowFontSize) {
        items->addWidget(new TextModeLine(record, std::move(text), size, 0.9, &frame));
    };
    line([] { return QStringLiteral("=== AUTORISATIONS / MODE TEXTE ==="); }, 19.6);
    line([&startup] {
        return QStringLiteral("SESSION ADMIN.......: ") +
               (startup.adminSessionEnabled ? QStringLiteral("ACTIF") : QStringLiteral("INACTIF"));
    });
    line([&startup] { return QStringLiteral("STATUT ADMIN........: ") + startup.adminSessionStatus; });
    items->addWidget(permissionsButtonRow(record, &frame));
    items->addWidget(new RetroRule(record, 0.6, &frame));
    line([] { return QStringLiteral("CONTRÔLES:"); });
    auto identifiers = [&startup] {
        QList<QUuid> ids;
        for (const PermissionCheck& check : startup.permissionChecks)
            ids.append(check.id);
        return ids;
    };
    auto makeRow = [&record](const QUuid& id, QWidget* parent) -> QWidget* {
        for (const PermissionCheck& check : record.startup().permissionChecks) {
            if (check.id == id)
                return new PermissionRow(record, check, parent);
        }
        return new QWidget(parent); // not reached: the identifiers come from the same list
    };
    items->addWidget(new RowStack(identifiers, makeRow, &frame));

    refreshOnAreasChanged(record, &frame, StateArea::startup | StateArea::settings);
}
