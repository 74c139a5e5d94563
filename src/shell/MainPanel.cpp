#include "shell/MainPanel.h"

#include "app/ContentView.h"
#include "app/views/RecordWatch.h"
#include "app/views/RetroCss.h"
#include "shell/SectionFrame.h"
#include "shell/SectionHeader.h"

#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

MainPanel::MainPanel(ContentView& record, QWidget* parent) : QWidget(parent), m_record(record) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    m_header = new SectionHeader(record, this);
    layout->addWidget(m_header);

    m_scroll = new QScrollArea(this);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The scanlines of the root view show between the frames, as they do around the columns.
    m_scroll->setAttribute(Qt::WA_TranslucentBackground);
    m_scroll->viewport()->setAutoFillBackground(false);
    auto* content = new QWidget(m_scroll);
    content->setObjectName(QStringLiteral("sectionScrollContent"));
    auto* contentLayout = new QVBoxLayout(content);
    contentLayout->setContentsMargins(0, 0, 0, 0);
    m_container = new SectionContainer(record, content);
    contentLayout->addWidget(m_container);
    contentLayout->addStretch(1);
    m_scroll->setWidget(content);
    // setWidget() makes the content fill its background; the scanlines of the root view show between the frames.
    content->setAutoFillBackground(false);

    auto* scrollBox = new QVBoxLayout;
    scrollBox->setContentsMargins(2, 2, 2, 2);
    scrollBox->addWidget(m_scroll);
    layout->addLayout(scrollBox, 1);

    // The drag is watched next to the scroll area's own handling, never instead of it.
    for (QObject* watched : std::initializer_list<QObject*>{m_scroll->viewport(), content, m_container})
        watched->installEventFilter(this);

    onAreasChanged(record, this, StateArea::shell | StateArea::settings, [this] { refresh(); });
    refresh();
}

void MainPanel::refresh() {
    const QString theme = m_record.selectedThemeRaw();
    if (theme != m_theme) {
        m_theme = theme;
        // On the scroll bar alone: a style sheet over the section views would pin their palettes, and they take
        // their text colour from the section container.
        m_scroll->verticalScrollBar()->setStyleSheet(RetroCss::scrollBar(m_record.themeColor()));
    }
    const SidebarSection section = m_record.selectedSection();
    if (m_shownSection == section)
        return;
    m_shownSection = section;
    m_container->showSection(section);
    // Sections are kept between visits: each one opens at its top, not where the last one was scrolled to.
    m_scroll->verticalScrollBar()->setValue(0);
    // The options section re-applies the dock icon setting each time it comes on screen, in case the policy
    // was changed elsewhere.
    if (section == SidebarSection::options)
        m_record.applyDockIconVisibility(m_record.setting(Settings::hideDockIcon));
}

bool MainPanel::eventFilter(QObject*, QEvent* event) {
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        m_pressed = true;
        m_dragging = false;
        m_pressPosition = static_cast<QMouseEvent*>(event)->globalPosition().toPoint();
        break;
    case QEvent::MouseMove:
        if (m_pressed &&
            (m_dragging ||
             (static_cast<QMouseEvent*>(event)->globalPosition().toPoint() - m_pressPosition).manhattanLength() >= 1)) {
            m_dragging = true;
            m_record.handlePanelDragChanged();
        }
        break;
    case QEvent::MouseButtonRelease:
        if (m_dragging)
            m_record.handlePanelDragEnded();
        m_pressed = false;
        m_dragging = false;
        break;
    default:
        break;
    }
    return false;
}
