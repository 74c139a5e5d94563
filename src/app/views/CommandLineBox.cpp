#include "app/views/CommandLineBox.h"

#include "app/ContentView.h"
#include "app/views/RecordWatch.h"
#include "app/views/RetroCss.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

CommandHistoryBox::CommandHistoryBox(ContentView& record, QWidget* parent) : FramedBox(record, 0.45, 1, parent) {
    setFixedHeight(92);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    m_scroll = new QScrollArea(this);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setFocusPolicy(Qt::NoFocus);
    m_lines = new QLabel(m_scroll);
    m_lines->setTextFormat(Qt::PlainText); // commands and replies are typed or fetched text
    m_lines->setWordWrap(true);
    m_lines->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_lines->setFont(RetroStyle::font(12.6));
    m_scroll->setWidget(m_lines);
    layout->addWidget(m_scroll);
    onAreasChanged(record, this, StateArea::console | StateArea::settings, [this] { refresh(); });
    refresh();
}

QString CommandHistoryBox::shownText() const {
    return m_lines->text();
}

void CommandHistoryBox::refresh() {
    const QString theme = m_record.selectedThemeRaw();
    if (theme != m_theme) {
        m_theme = theme;
        const QColor accent = m_record.themeColor();
        m_scroll->setStyleSheet(QStringLiteral("QScrollArea,QScrollArea>QWidget>QWidget{background:black;}") +
                                RetroCss::scrollBar(accent));
        m_lines->setStyleSheet(QStringLiteral("QLabel{background:black;color:%1;}").arg(RetroCss::rgba(accent, 0.86)));
    }
    const QStringList& history = m_record.console().cliHistory;
    const QString text = history.join(QLatin1Char('\n'));
    if (text != m_lines->text())
        m_lines->setText(text);
    if (history.size() != m_lineCount) {
        m_lineCount = history.size();
        // After the label has taken its new height.
        QTimer::singleShot(0, m_scroll, [scroll = m_scroll] {
            scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
        });
    }
}

CommandField::CommandField(ContentView& record, QWidget* parent) : FramedBox(record, 0.55, 1, parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 6, 8, 6);
    m_field = new QLineEdit(this);
    m_field->setFrame(false);
    m_field->setFont(RetroStyle::font(14));
    m_field->setPlaceholderText(QStringLiteral("Commande (`help`)..."));
    // The field takes the keyboard only when clicked: the window opens with the single-key shortcuts live, and
    // Escape hands the keys back to them.
    m_field->setFocusPolicy(Qt::ClickFocus);
    m_field->installEventFilter(this);
    layout->addWidget(m_field);
    connect(m_field, &QLineEdit::textEdited, this, [this](const QString& text) { m_record.setCliInput(text); });
    connect(m_field, &QLineEdit::returnPressed, this, [this] {
        m_record.setCliInput(m_field->text());
        m_record.submitCLIInput();
    });
    onAreasChanged(record, this, StateArea::console | StateArea::settings, [this] { refresh(); });
    refresh();
}

void CommandField::refresh() {
    const QString theme = m_record.selectedThemeRaw();
    if (theme != m_theme) {
        m_theme = theme;
        const QColor accent = m_record.themeColor();
        RetroStyle::tintTextControl(*m_field, accent);
    }
    if (m_field->text() != m_record.console().cliInput)
        m_field->setText(m_record.console().cliInput);
}

bool CommandField::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_field && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape && m_field->hasFocus()) {
        m_field->clearFocus();
        return true;
    }
    return FramedBox::eventFilter(watched, event);
}
