#include "app/views/MainPanel.h"

#include <QVBoxLayout>

MainPanel::MainPanel(ContentView& record, QWidget* parent) : QWidget(parent), m_record(record) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
}
