#include "apps/views/InstalledAppList.h"

#include "app/ContentView.h"
#include "app/views/RetroRule.h"
#include "app/views/RetroStyle.h"
#include "app/views/RetroText.h"
#include "apps/UninstallSearch.h"
#include "apps/views/InstalledAppRow.h"
#include "apps/views/RowStack.h"

#include <QVBoxLayout>

namespace {

QList<QUuid> identifiers(const QList<InstalledApp>& apps) {
    QList<QUuid> ids;
    ids.reserve(apps.size());
    for (const InstalledApp& app : apps)
        ids.append(app.id);
    return ids;
}

QString emptyText(const ContentView& record, const UninstallerLists& lists) {
    if (lists.matching.isEmpty())
        return record.apps().isLoadingInstalledApps ? QStringLiteral("- SCAN DES APPLICATIONS EN COURS...")
                                                    : QStringLiteral("- AUCUNE APPLICATION TROUVEE");
    if (lists.unselected.isEmpty())
        return QStringLiteral("- TOUTES LES APPLICATIONS FILTRÉES SONT DÉJÀ SÉLECTIONNÉES");
    return {};
}

} // namespace

InstalledAppList::InstalledAppList(ContentView& record, Part part, QWidget* parent)
    : QWidget(parent), m_record(record), m_part(part) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(10);
    const bool selectedPart = part == Part::selected;
    auto listed = [&record, selectedPart] {
        const UninstallerLists lists = UninstallerLists::of(record.apps());
        return identifiers(selectedPart ? lists.selected : lists.unselected);
    };
    auto makeRow = [this, &record](const QUuid& id, QWidget* parent) -> QWidget* {
        const QList<InstalledApp>& inventory = record.apps().installedApps;
        const qsizetype at = m_inventoryIndex.value(id, -1);
        if (at >= 0 && at < inventory.size() && inventory[at].id == id)
            return new InstalledAppRow(record, inventory[at], parent);
        return new QWidget(parent); // not reached: the identifiers come from the same inventory
    };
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
    if (selectedPart)
        stack->addWidget(new RetroText(
            record, [] { return QStringLiteral("APPS SÉLECTIONNÉES:"); }, RetroStyle::windowFontSize, 0.9, this));
    else
        stack->addWidget(m_emptyLine = new RetroText(
                             record, [&record] { return emptyText(record, UninstallerLists::of(record.apps())); },
                             RetroStyle::windowFontSize, 0.9, this));
    if (m_emptyLine)
        m_emptyLine->setShownWhen(
            [&record] { return !emptyText(record, UninstallerLists::of(record.apps())).isEmpty(); });
    m_rows = new RowStack(listed, makeRow, this);
    m_rows->setKept(kept);
    stack->addWidget(m_rows);
    if (selectedPart)
        stack->addWidget(new RetroRule(record, 0.6, this));
}

QList<InstalledAppRow*> InstalledAppList::rows() const {
    QList<InstalledAppRow*> rows;
    for (const QUuid& id : m_rows->shownIdentifiers())
        if (auto* row = qobject_cast<InstalledAppRow*>(m_rows->rowFor(id)))
            rows.append(row);
    return rows;
}

QString InstalledAppList::emptyListText() const {
    return m_emptyLine && !m_emptyLine->isHidden() ? m_emptyLine->text() : QString();
}

void InstalledAppList::refresh() {
    // Read by the row factory when the row stack under this list refreshes next.
    const QList<InstalledApp>& inventory = m_record.apps().installedApps;
    m_inventoryIndex.clear();
    m_inventoryIndex.reserve(inventory.size());
    for (qsizetype index = 0; index < inventory.size(); ++index)
        m_inventoryIndex.insert(inventory[index].id, index);
    if (m_part == Part::selected)
        setVisible(!UninstallerLists::of(m_record.apps()).selected.isEmpty());
}
