/*
 * Builds the row of buttons that start the uninstaller's operations on the record. Labels and
 * enabled states are given as functions over the apps state, so they follow the loading, scanning
 * and uninstalling flags and the selection. Clicks go straight to the record or to
 * PendingRecordCalls, and the bar keeps no state of its own beyond the button pointers.
 */
#include "apps/views/UninstallerActionBar.h"

#include "app/ContentView.h"
#include "app/views/BareLayout.h"
#include "app/views/RetroButton.h"
#include "app/views/WidgetConditions.h"
#include "apps/views/PendingRecordCalls.h"

UninstallerActionBar::UninstallerActionBar(ContentView& record, QWidget* parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The lambdas below keep this reference after the constructor returns, so they see the state
    // as it is when they run; the record must outlive the bar.
    const AppsState& apps = record.apps();
    m_refresh = new RetroButton(
        record, [] { return QStringLiteral("Rafraîchir"); }, RetroButton::Style::prominent, this);
    enableWhen(m_refresh, [&apps] { return !apps.isLoadingInstalledApps; });
    connect(m_refresh, &QAbstractButton::clicked, this, [&record] { record.refreshInstalledAppsAction(); });

    m_batchScan = new RetroButton(
        record,
        [&apps] {
            return apps.isBatchResidualScanRunning ? QStringLiteral("Scan lot...")
                                                   : QStringLiteral("Scanner les résiduels (lot)");
        },
        RetroButton::Style::bordered, this);
    enableWhen(m_batchScan, [&apps] { return !apps.selectedAppIDs.isEmpty() && !apps.isBatchResidualScanRunning; });
    connect(m_batchScan, &QAbstractButton::clicked, this, [&record] { record.batchResidualScanAction(); });

    m_uninstall = new RetroButton(
        record, [&record] { return uninstallButtonLabel(record); }, RetroButton::Style::prominent, this);
    m_uninstall->setDestructive(true);
    // Three ticked applications are not enough while the inventory loads or another uninstall
    // runs: either flag keeps the button disabled.
    enableWhen(m_uninstall, [&apps] {
        return !apps.selectedAppIDs.isEmpty() && !apps.isLoadingInstalledApps && !apps.isUninstallingSelection;
    });
    connect(m_uninstall, &QAbstractButton::clicked, this,
            [&record] { PendingRecordCalls::requestUninstallOfSelection(record); });

    setLayout(buttonRow({m_refresh, m_batchScan, m_uninstall}, 6));
}

// With three applications ticked the label ends in "(3)"; during an uninstall the count gives way
// to the progress text.
QString UninstallerActionBar::uninstallButtonLabel(const ContentView& record) {
    const AppsState& apps = record.apps();
    if (apps.isUninstallingSelection)
        return QStringLiteral("Suppression...");
    return QStringLiteral("Désinstaller sélection (%1)").arg(apps.selectedAppIDs.size());
}
