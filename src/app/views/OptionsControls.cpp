#include "app/views/OptionsControls.h"

#include "app/ContentView.h"
#include "app/views/RetroButton.h"
#include "app/views/RetroCss.h"
#include "app/views/RetroField.h"
#include "app/views/RetroStyle.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QVBoxLayout>

QColor optionsTheme(const ContentView& record, double opacity) {
    return RetroStyle::withOpacity(record.themeColor(), opacity);
}

void paintOptionsFrame(QWidget& widget, const QColor& fill, const QColor& border) {
    QPainter painter(&widget);
    painter.fillRect(widget.rect(), fill);
    QPen pen(border);
    pen.setWidthF(1);
    pen.setCapStyle(Qt::FlatCap);
    pen.setJoinStyle(Qt::MiterJoin);
    pen.setMiterLimit(10);
    painter.setPen(pen);
    painter.drawRect(QRectF(widget.rect()).adjusted(0.5, 0.5, -0.5, -0.5));
}

OptionsBlockFrame::OptionsBlockFrame(ContentView& record, QWidget* parent) : QWidget(parent), m_record(record) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    m_items = new QVBoxLayout(this);
    m_items->setContentsMargins(10, 10, 10, 10);
    m_items->setSpacing(6);
    m_items->setAlignment(Qt::AlignLeft | Qt::AlignTop);
}

void OptionsBlockFrame::paintEvent(QPaintEvent*) {
    paintOptionsFrame(*this, RetroStyle::withOpacity(Qt::black, 0.4), optionsTheme(m_record, 0.55));
}

RetroButton* optionsRowButton(ContentView& record, std::function<QString()> mark, const QString& label,
                              std::function<void()> action, QWidget* parent) {
    auto* button = new RetroButton(
        [mark = std::move(mark), label] {
            return QStringList{mark(), label};
        },
        16.8, [&record] { return optionsTheme(record, 0.9); }, parent);
    QObject::connect(button, &QAbstractButton::clicked, button, std::move(action));
    return button;
}

RetroButton* optionsActionButton(ContentView& record, const QString& first, const QString& second,
                                 std::function<void()> action, QWidget* parent) {
    auto* button = new RetroButton(
        [first, second] {
            return QStringList{first, second};
        },
        16.8, [&record] { return optionsTheme(record, 0.9); }, parent);
    button->setPadding(10, 6);
    button->setBorder([&record] { return optionsTheme(record, 0.7); }, 1);
    QObject::connect(button, &QAbstractButton::clicked, button, std::move(action));
    return button;
}

OptionsEditor::OptionsEditor(ContentView& record, int minimumHeight, int maximumHeight, QWidget* parent)
    : QWidget(parent), m_record(record) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    m_editor = new QPlainTextEdit(this);
    m_editor->setFrameShape(QFrame::NoFrame);
    m_editor->setFont(RetroStyle::font(14));
    m_editor->setMinimumHeight(minimumHeight);
    m_editor->setMaximumHeight(maximumHeight);
    m_editor->setFocusPolicy(Qt::ClickFocus);
    m_editor->installEventFilter(new EscapeReleasesFocus(m_editor));
    m_editor->setTabChangesFocus(true);
    layout->addWidget(m_editor);
    refreshColours();
}

void OptionsEditor::showText(const QString& text) {
    if (m_editor->toPlainText() != text)
        m_editor->setPlainText(text);
}

void OptionsEditor::refreshColours() {
    RetroStyle::tintTextControl(*m_editor, m_record.themeColor());
    RetroStyle::tintTextControl(*m_editor->viewport(), m_record.themeColor());
    m_editor->verticalScrollBar()->setStyleSheet(RetroCss::scrollBar(m_record.themeColor()));
}

void OptionsEditor::paintEvent(QPaintEvent*) {
    paintOptionsFrame(*this, Qt::black, optionsTheme(m_record, 0.45));
}
