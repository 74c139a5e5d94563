#include "disk/views/StorageDuplicatesView.h"

#include "app/ContentView.h"
#include "disk/StorageSectionTexts.h"
#include "disk/views/StorageWidgets.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {
constexpr double headerFontSize = 15.4;
constexpr double pathFontSize = 14;
constexpr double buttonFontSize = 18.2;
} // namespace

StorageDuplicatesView::StorageDuplicatesView(ContentView& record, QWidget* parent) : QWidget(parent), m_record(record) {
    m_rows = new QVBoxLayout(this);
    m_rows->setContentsMargins(0, 0, 0, 0);
    m_rows->setSpacing(0);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    refresh();
}

void StorageDuplicatesView::refresh() {
    const StorageState& state = m_record.storage();
    const std::optional<QString> placeholder = StorageSectionTexts::duplicatesPlaceholder(
        state.storageFindDuplicates, state.isScanningStorage, state.storageDuplicateGroups.isEmpty());
    const QList<StorageDuplicateGroup> groups =
        placeholder
            ? QList<StorageDuplicateGroup>{}
            : state.storageDuplicateGroups.first(std::min<qsizetype>(shownGroups, state.storageDuplicateGroups.size()));
    QList<QUuid> ids;
    for (const StorageDuplicateGroup& group : groups)
        ids.append(group.id);
    const QString shownPlaceholder = placeholder.value_or(QString());
    if (m_built && shownPlaceholder == m_shownPlaceholder && ids == m_shownGroups)
        return;
    m_shownPlaceholder = shownPlaceholder;
    m_shownGroups = ids;
    m_built = true;
    rebuild(shownPlaceholder, groups);
}

void StorageDuplicatesView::rebuild(const QString& placeholder, const QList<StorageDuplicateGroup>& groups) {
    while (QLayoutItem* item = m_rows->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    if (!placeholder.isEmpty()) {
        m_rows->addWidget(namedStorageLine(m_record, *this, QStringLiteral("duplicatesPlaceholder"), 18.2,
                                           Qt::ElideRight, placeholder));
        return;
    }
    for (const StorageDuplicateGroup& group : groups)
        m_rows->addWidget(groupBlock(group));
}

QWidget* StorageDuplicatesView::groupBlock(const StorageDuplicateGroup& group) {
    auto* block = new QWidget(this);
    block->setObjectName(QStringLiteral("duplicateGroup"));
    auto* stack = new QVBoxLayout(block);
    stack->setContentsMargins(0, 2, 0, 2);
    stack->setSpacing(3);
    auto* header = new RetroText(m_record, headerFontSize, block);
    header->setText(StorageSectionTexts::duplicateGroupHeader(group));
    stack->addWidget(header);
    for (const QString& path : group.files.first(shownPaths)) {
        auto* row = new QHBoxLayout;
        row->setSpacing(8);
        RetroText* line = namedStorageLine(m_record, *block, QStringLiteral("duplicatePath"), pathFontSize,
                                           Qt::ElideMiddle, StorageSectionTexts::duplicatePathRow(path));
        auto* open = storageButton(m_record, RetroButton::Style::bordered, buttonFontSize, block,
                                   QStringLiteral("duplicateOpen"));
        open->setText(QStringLiteral("Ouvrir"));
        connect(open, &QAbstractButton::clicked, this, [this, path] { m_record.revealInFinder(path); });
        row->addWidget(line);
        row->addWidget(open);
        row->addStretch(1);
        stack->addLayout(row);
    }
    return block;
}
