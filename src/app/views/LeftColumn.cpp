#include "app/views/LeftColumn.h"

#include <QVBoxLayout>

LeftColumn::LeftColumn(ContentView& record, QWidget* parent) : FramedBox(record, 0.75, 1.2, parent) {
    setFixedWidth(260);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(8);
    layout->addStretch();
}
