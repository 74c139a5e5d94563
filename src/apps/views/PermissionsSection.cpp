/*
 * Lays out the permission report from top to bottom: the session lines, the action bar, a rule,
 * then a stack of permission rows. The text lambdas and button conditions read the record's
 * startup state when called, and clicks go back to the record, so the section keeps no copy of
 * that state. RowStack asks for the identifiers first and calls the row factory just for those
 * that have no widget yet.
 */
#include "apps/views/PermissionsSection.h"

#include "app/ContentView.h"
#include "app/views/BareLayout.h"
#include "app/views/RetroButton.h"
#include "app/views/RetroRule.h"
#include "app/views/RetroStyle.h"
#include "app/views/RetroText.h"
#include "app/views/RowStack.h"
#include "app/views/WidgetConditions.h"
#include "apps/views/PendingRecordCalls.h"
#include "apps/views/PermissionRow.h"

#include <QVBoxLayout>

PermissionsSection::PermissionsSection(ContentView& record, QWidget* parent)
    : SectionView(record, StateArea::startup, parent) {
    // The lambdas below keep this reference, so the state object must stay in place as long as
    // they can run.
    const StartupState& startup = record.startup();
    addLine([] { return QStringLiteral("=== AUTORISATIONS / MODE TEXTE ==="); }, 19.6);
    addLine([&startup] {
        return QStringLiteral("SESSION ADMIN.......: ") +
               (startup.adminSessionEnabled ? QStringLiteral("ACTIF") : QStringLiteral("INACTIF"));
    });
    addLine([&startup] { return QStringLiteral("STATUT ADMIN........: ") + startup.adminSessionStatus; });
    items()->addWidget(actionBar());
    items()->addWidget(new RetroRule(record, 0.6, this));
    addLine([] { return QStringLiteral("CONTRÔLES:"); });
    auto identifiers = [&startup] {
        QList<QUuid> ids;
        for (const PermissionCheck& check : startup.permissionChecks)
            ids.append(check.id);
        return ids;
    };
    // RowStack hands over an identifier alone, so the check is searched for again in the record;
    // the row then takes its own copy.
    auto makeRow = [&record](const QUuid& id, QWidget* parent) -> QWidget* {
        for (const PermissionCheck& check : record.startup().permissionChecks) {
            if (check.id == id)
                return new PermissionRow(record, check, parent);
        }
        return new QWidget(parent); // not reached: the identifiers come from the same list
    };
    items()->addWidget(new RowStack(identifiers, makeRow, this));
}

QWidget* PermissionsSection::actionBar() {
    ContentView& record = this->record();
    auto* bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("permissionsButtonRow"));
    bar->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto* recheck = new RetroButton(
        record, [] { return QStringLiteral("Vérifier à nouveau"); }, RetroButton::Style::prominent, bar);
    connect(recheck, &QAbstractButton::clicked, bar, [&record] { record.recheckAndRequestPermissions(); });

    // One of the two administrator buttons shows, after the session's state.
    const StartupState& session = record.startup();
    auto* activate = new RetroButton(
        record, [] { return QStringLiteral("Activer mode admin"); }, RetroButton::Style::prominent, bar);
    // This condition and the one on the other button are opposites of the same flag, so a change
    // of session swaps the buttons.
    showWhen(activate, [&session] { return !session.adminSessionEnabled; });
    // The table entry is read at the click, not here, so a function put in its place after the
    // section is built still takes effect.
    connect(activate, &QAbstractButton::clicked, bar, [&record] { PendingRecordCalls::activateAdminMode(record); });
    auto* deactivate = new RetroButton(
        record, [] { return QStringLiteral("Désactiver mode admin"); }, RetroButton::Style::bordered, bar);
    showWhen(deactivate, [&session] { return session.adminSessionEnabled; });
    connect(deactivate, &QAbstractButton::clicked, bar, [&record] { PendingRecordCalls::deactivateAdminMode(record); });

    bar->setLayout(buttonRow({recheck, activate, deactivate}, 6));
    return bar;
}
