#include "app/views/SectionView.h"

#include "app/ContentView.h"
#include "app/views/RecordWatch.h"
#include "app/views/Refreshable.h"

#include <QVBoxLayout>

SectionView::SectionView(ContentView& record, StateAreas areas, QWidget* parent) : QWidget(parent), m_record(record) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    m_items = new QVBoxLayout(this);
    m_items->setAlignment(Qt::AlignLeft);
    m_items->setContentsMargins(0, 0, 0, 0);
    m_items->setSpacing(10);
    m_spinner.setInterval(100);
    connect(&m_spinner, &QTimer::timeout, this, [this] { spin(); });
    onAreasChanged(record, this, areas | StateArea::settings, [this] { changed(); });
}

RetroText* SectionView::addLine(RetroText::TextSource text, double size, double opacity, QBoxLayout* stack) {
    return ::addLine(stack ? stack : m_items, m_record, std::move(text), size, opacity);
}

void SectionView::refreshNow() {
    m_stale = false;
    refresh();
}

void SectionView::refresh() {
    refreshTree(this);
    update();
}

void SectionView::setSpinning(bool spinning) {
    m_spinning = spinning;
    runSpinnerWhileShown();
}

void SectionView::runSpinnerWhileShown() {
    const bool run = m_spinning && isVisible();
    if (run == m_spinner.isActive())
        return;
    if (run)
        m_spinner.start();
    else
        m_spinner.stop();
}

void SectionView::changed() {
    if (!isVisible()) {
        m_stale = true;
        return;
    }
    refreshNow();
}

void SectionView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (m_stale)
        refreshNow();
    runSpinnerWhileShown();
}

void SectionView::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    runSpinnerWhileShown();
}
