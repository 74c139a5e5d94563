#include "disk/views/StorageDuplicatesView.h"

#include "app/ContentView.h"
#include "app/views/BareLayout.h"
#include "app/views/RetroText.h"
#include "app/views/RowStack.h"
#include "app/views/WidgetConditions.h"
#include "disk/StorageSectionTexts.h"
#include "disk/views/StorageWidgets.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr double headerFontSize = 15.4;
constexpr double pathFontSize = 14;
constexpr double buttonFontSize = 18.2;

std::optional<QString> placeholderOf(const StorageState& state) {
    return StorageSectionTexts::duplicatesPlaceholder(state.storageFindDuplicates, state.isScanningStorage,
                                                      state.storageDuplicateGroups.isEmpty());
}

} // namespace

StorageDuplicatesView::StorageDuplicatesView(ContentView& record, QWidget* parent) : QWidget(parent), m_record(record) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    const StorageState& state = record.storage();
    QVBoxLayout* rows = bareColumn(this, 0);
    RetroText* placeholder = addLine(rows, record, [&state] { return placeholderOf(state).value_or(QString()); });
    placeholder->setObjectName(QStringLiteral("duplicatesPlaceholder"));
    showWhen(placeholder, [&state] { return placeholderOf(state).has_value(); });
    auto shown = [&state] {
        QList<QUuid> ids;
        const qsizetype count =
            placeholderOf(state) ? 0 : std::min<qsizetype>(shownGroups, state.storageDuplicateGroups.size());
        for (qsizetype index = 0; index < count; ++index)
            ids.append(state.storageDuplicateGroups[index].id);
        return ids;
    };
    auto* groups = new RowStack(
        shown, [this](const QUuid& id, QWidget* parent) { return groupBlock(id, parent); }, this);
    groups->setRowSpacing(0);
    rows->addWidget(groups);
}

QWidget* StorageDuplicatesView::groupBlock(const QUuid& id, QWidget* parent) {
    const QList<StorageDuplicateGroup>& groups = m_record.storage().storageDuplicateGroups;
    // The shown groups lead the list.
    const auto group = std::find_if(groups.cbegin(), groups.cend(), [&id](const auto& each) { return each.id == id; });
    return group == groups.cend() ? new QWidget(parent) : groupBlock(*group, parent);
}

QWidget* StorageDuplicatesView::groupBlock(const StorageDuplicateGroup& group, QWidget* parent) {
    auto* block = new QWidget(parent);
    block->setObjectName(QStringLiteral("duplicateGroup"));
    auto* stack = new QVBoxLayout(block);
    stack->setContentsMargins(0, 2, 0, 2);
    stack->setSpacing(3);
    const QString header = StorageSectionTexts::duplicateGroupHeader(group);
    addLine(
        stack, m_record, [header] { return header; }, headerFontSize);
    for (const QString& path : group.files.first(shownPaths)) {
        auto* row = new QHBoxLayout;
        row->setSpacing(8);
        stack->addLayout(row);
        const QString shownPath = StorageSectionTexts::duplicatePathRow(path);
        RetroText* line = addLine(
            row, m_record, [shownPath] { return shownPath; }, pathFontSize);
        line->setObjectName(QStringLiteral("duplicatePath"));
        line->setElideMode(Qt::ElideMiddle);
        auto* open = storageButton(
            m_record, [] { return QStringLiteral("Ouvrir"); }, RetroButton::Style::bordered, buttonFontSize, block,
            QStringLiteral("duplicateOpen"));
        connect(open, &QAbstractButton::clicked, this, [this, path] { m_record.revealInFinder(path); });
        row->addWidget(open);
        row->addStretch(1);
    }
    return block;
}
