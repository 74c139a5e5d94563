/*
 * Lays out the startup report: status and counter lines, the refresh bar, a rule, then either a
 * line standing in for an empty list or the stack of item rows. The lambdas read the record's
 * startup state when called, so a later change needs a refresh and not a rebuild. Clicking the
 * refresh button only asks the record to act; the result comes back through that same state.
 */
#include "apps/views/StartupSection.h"

#include "app/ContentView.h"
#include "app/views/BareLayout.h"
#include "app/views/RetroButton.h"
#include "app/views/RetroRule.h"
#include "app/views/RetroStyle.h"
#include "app/views/RetroText.h"
#include "app/views/RowStack.h"
#include "app/views/WidgetConditions.h"
#include "apps/views/StartupItemRow.h"

#include <QVBoxLayout>

#include <algorithm>

StartupSection::StartupSection(ContentView& record, QWidget* parent) : SectionView(record, StateArea::startup, parent) {
    // Held by reference in the lambdas below, so they see later changes; the state object must not
    // move while they can run.
    const StartupState& startup = record.startup();
    addLine([] { return QStringLiteral("=== DEMARRAGE / MODE TEXTE ==="); }, 19.6);
    addLine([&startup] {
        return QStringLiteral("INVENTAIRE..........: ") +
               (startup.isLoadingStartupItems ? QStringLiteral("ANALYSE...") : QStringLiteral("PRÊT"));
    });
    addLine([&startup] { return QStringLiteral("STATUT..............: ") + startup.startupStatus; });
    addLine(
        [&startup] { return QStringLiteral("ELEMENTS TROUVES....: ") + QString::number(startup.startupItems.size()); });
    // Counted from the list itself, not from the stored count, which a scan in progress has not set yet.
    addLine([&startup] {
        const auto enabled = std::count_if(startup.startupItems.cbegin(), startup.startupItems.cend(),
                                           [](const StartupItem& item) { return item.enabled; });
        return QStringLiteral("ACTIFS..............: ") + QString::number(enabled);
    });
    items()->addWidget(refreshBar());
    items()->addWidget(new RetroRule(record, 0.6, this));
    addLine([] { return QStringLiteral("ELEMENTS DE DEMARRAGE:"); });
    // The wording follows the scan, but visibility follows the list alone: a scan that runs while
    // 3 items are still listed leaves this line hidden.
    RetroText* empty = addLine([&startup] {
        return startup.isLoadingStartupItems ? QStringLiteral("- ANALYSE EN COURS...")
                                             : QStringLiteral("- AUCUN ELEMENT DETECTE");
    });
    showWhen(empty, [&startup] { return startup.startupItems.isEmpty(); });
    // List order becomes row order. RowStack gives a repeated identifier one row, whereas the
    // counters above count each entry.
    auto identifiers = [&startup] {
        QList<QUuid> ids;
        for (const StartupItem& item : startup.startupItems)
            ids.append(item.id);
        return ids;
    };
    // The row gets the identifier and not the item, because it looks the item up in the record
    // itself; no search is needed here.
    auto makeRow = [&record](const QUuid& id, QWidget* parent) -> QWidget* {
        return new StartupItemRow(record, id, parent);
    };
    items()->addWidget(new RowStack(identifiers, makeRow, this));
}

QWidget* StartupSection::refreshBar() {
    ContentView& record = this->record();
    auto* bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("startupRefreshBar"));
    bar->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto* refresh = new RetroButton(
        record, [] { return QStringLiteral("Rafraîchir"); }, RetroButton::Style::prominent, bar);
    const StartupState& startup = record.startup();
    // Disabled during a scan, so this button cannot ask for a second one before the first has
    // ended.
    enableWhen(refresh, [&startup] { return !startup.isLoadingStartupItems; });
    connect(refresh, &QAbstractButton::clicked, bar, [&record] { record.refreshStartupItemsAction(); });
    bar->setLayout(buttonRow({refresh}, 6));
    return bar;
}
