/*
 * Builds one of the uninstaller's two lists as a column of rows keyed by application identifier.
 * The row stack is given three callbacks: the identifiers to show, the ones whose rows stay built,
 * and the factory that makes a row. The callbacks read the record and the caller's lists by
 * reference, so both must outlive this widget.
 */
#include "apps/views/InstalledAppList.h"

#include "app/ContentView.h"
#include "app/views/BareLayout.h"
#include "app/views/RetroRule.h"
#include "app/views/RetroStyle.h"
#include "app/views/RetroText.h"
#include "app/views/RowStack.h"
#include "app/views/WidgetConditions.h"
#include "apps/UninstallSearch.h"
#include "apps/views/InstalledAppRow.h"

#include <QVBoxLayout>

namespace {

QList<QUuid> appIdentifiers(const QList<InstalledApp>& apps) {
    QList<QUuid> ids;
    ids.reserve(apps.size());
    for (const InstalledApp& app : apps)
        ids.append(app.id);
    return ids;
}

// The order of the tests matters: when nothing matches, the unselected list is empty too, and
// testing it first would claim that everything is already ticked.
QString emptyText(const ContentView& record, const UninstallerLists& lists) {
    if (lists.matching.isEmpty())
        return record.apps().isLoadingInstalledApps ? QStringLiteral("- SCAN DES APPLICATIONS EN COURS...")
                                                    : QStringLiteral("- AUCUNE APPLICATION TROUVEE");
    if (lists.unselected.isEmpty())
        return QStringLiteral("- TOUTES LES APPLICATIONS FILTRÉES SONT DÉJÀ SÉLECTIONNÉES");
    return {};
}

} // namespace

InstalledAppList::InstalledAppList(ContentView& record, const UninstallerLists& lists, Part part, QWidget* parent)
    : QWidget(parent), m_record(record), m_part(part) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    QVBoxLayout* stack = bareColumn(this, 10);
    const bool selectedPart = part == Part::selected;
    // The lists are captured by reference to see their later contents, the flag by value because
    // it is a local of this constructor.
    auto listed = [&lists, selectedPart] { return appIdentifiers(selectedPart ? lists.selected : lists.unselected); };
    // A row the search hides for now stays built, so that clearing the search does not build it again.
    auto kept = [&record, selectedPart] {
        const AppsState& apps = record.apps();
        QList<QUuid> ids;
        for (const InstalledApp& app : apps.installedApps) {
            if (apps.selectedAppIDs.contains(app.id) == selectedPart)
                ids.append(app.id);
        }
        return ids;
    };
    if (selectedPart) {
        showWhen(this, [&lists] { return !lists.selected.isEmpty(); });
        addLine(
            stack, record, [] { return QStringLiteral("APPS SÉLECTIONNÉES:"); }, RetroStyle::windowFontSize, 0.9);
    } else {
        m_emptyLine = addLine(stack, record, [&record, &lists] { return emptyText(record, lists); });
        showWhen(m_emptyLine, [&record, &lists] { return !emptyText(record, lists).isEmpty(); });
    }
    m_rows = new RowStack(
        listed, [this](const QUuid& id, QWidget* parent) { return makeRow(id, parent); }, this);
    m_rows->setKept(kept);
    stack->addWidget(m_rows);
    if (selectedPart)
        stack->addWidget(new RetroRule(record, 0.6, this));
}

QWidget* InstalledAppList::makeRow(const QUuid& id, QWidget* parent) {
    // Rows are built in inventory order: the search starts where the last one was found.
    const QList<InstalledApp>& inventory = m_record.apps().installedApps;
    for (qsizetype step = 0; step < inventory.size(); ++step) {
        // Wraps round the inventory: with 5 applications and the last found at 3, it tries 3, 4,
        // 0, 1, 2. The remainder also brings a stale position back in range after the inventory
        // has shrunk.
        const qsizetype at = (m_lastBuiltAt + step) % inventory.size();
        if (inventory[at].id == id) {
            m_lastBuiltAt = at;
            return new InstalledAppRow(m_record, inventory[at], parent);
        }
    }
    return new QWidget(parent); // not reached: the identifiers come from the same inventory
}

QList<InstalledAppRow*> InstalledAppList::rows() const {
    QList<InstalledAppRow*> rows;
    // The cast drops a plain placeholder widget from makeRow, so the result may be shorter than
    // the shown identifiers.
    for (const QUuid& id : m_rows->shownIdentifiers())
        if (auto* row = qobject_cast<InstalledAppRow*>(m_rows->rowFor(id)))
            rows.append(row);
    return rows;
}

QString InstalledAppList::emptyListText() const {
    // The selected part has no such line, hence the null test. isHidden reports an explicit hide,
    // so the answer holds even while the parent is not on screen.
    return m_emptyLine && !m_emptyLine->isHidden() ? m_emptyLine->text() : QString();
}
