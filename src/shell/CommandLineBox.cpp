/*
 * Shows the console history in a scrolling box and ties a one-line field to the record's command
 * text. Both boxes refresh once when built and again when the console or settings areas change,
 * and they restyle only when the theme's raw value differs from the one last applied. Typing goes
 * to the record through setCliInput() and comes back through refresh(), which leaves the field
 * alone when the texts agree. The history's height, its painting and shownLines() all read the
 * same wrapped lines, cached for one width.
 */
#include "shell/CommandLineBox.h"

#include "app/ContentView.h"
#include "app/views/RecordWatch.h"
#include "app/views/RetroCss.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextLayout>
#include <QTimer>
#include <QVBoxLayout>

// The history's entries, each from the start of a line and wrapped at the widget's width: between words where it
// can, inside a word wider than the line (a path, an address), so no text runs past the right edge. Drawn with
// QPainter, so typed and fetched text is never read as markup.
class CommandHistoryLines final : public QWidget {
public:
    explicit CommandHistoryLines(QWidget* parent) : QWidget(parent) {
        setFont(RetroStyle::font(12.6));
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        // QScrollArea asks a resizable child without a layout for heightForWidth() only when its
        // policy carries this flag. Without it the child would keep the viewport's height and a
        // long history could not be scrolled.
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }

    const QStringList& entries() const { return m_entries; }
    void setEntries(const QStringList& entries) {
        if (entries == m_entries)
            return;
        m_entries = entries;
        // No width matches -1, since linesAt() raises its argument to at least 1, so the next call
        // wraps the new entries.
        m_wrappedWidth = -1;
        updateGeometry();
        update();
    }
    void setColour(const QColor& colour) {
        m_colour = colour;
        update();
    }

    // Wraps on demand and keeps the result until the width or the entries change. The cache knows
    // only the width, so anything else that alters the wrapping has to reset m_wrappedWidth as
    // setEntries() does. An entry "a\n\nb" gives three lines at a wide width, the empty one
    // included.
    QStringList linesAt(int width) const {
        width = std::max(width, 1);
        if (width != m_wrappedWidth) {
            m_wrapped.clear();
            for (const QString& entry : m_entries) {
                for (const QString& paragraph : entry.split(QLatin1Char('\n')))
                    appendWrapped(paragraph, width);
            }
            m_wrappedWidth = width;
        }
        return m_wrapped;
    }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override {
        return int(linesAt(width).size()) * QFontMetrics(font()).lineSpacing();
    }
    QSize sizeHint() const override { return {width(), heightForWidth(width())}; }
    // Lets the scroll area squeeze the widget to its viewport's width; the text then wraps instead
    // of passing the edge, where no horizontal bar could reach it.
    QSize minimumSizeHint() const override { return {0, 0}; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), Qt::black);
        painter.setPen(m_colour);
        const int lineSpacing = QFontMetrics(font()).lineSpacing();
        int top = 0;
        const QStringList lines = linesAt(width());
        for (const QString& line : lines) {
            painter.drawText(QRect(0, top, width(), lineSpacing), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                             line);
            top += lineSpacing;
        }
    }

private:
    void appendWrapped(const QString& paragraph, int width) const {
        QTextLayout layout(paragraph, font());
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            // A line takes up its text only when it is given a width, so this precedes reading its
            // start and length.
            line.setLineWidth(width);
            m_wrapped.append(paragraph.mid(line.textStart(), line.textLength()));
        }
        layout.endLayout();
    }

    QStringList m_entries;
    QColor m_colour;
    mutable int m_wrappedWidth = -1;
    mutable QStringList m_wrapped;
};

CommandHistoryBox::CommandHistoryBox(ContentView& record, QWidget* parent) : FramedBox(record, 0.45, 1, parent) {
    setFixedHeight(92);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    m_scroll = new QScrollArea(this);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setFocusPolicy(Qt::NoFocus);
    m_lines = new CommandHistoryLines(m_scroll);
    m_scroll->setWidget(m_lines);
    layout->addWidget(m_scroll);
    onAreasChanged(record, this, StateArea::console | StateArea::settings, [this] { refresh(); });
    refresh();
}

QString CommandHistoryBox::shownText() const {
    return m_lines->entries().join(QLatin1Char('\n'));
}

QStringList CommandHistoryBox::shownLines() const {
    return m_lines->linesAt(m_lines->width());
}

void CommandHistoryBox::refresh() {
    const QString theme = m_record.selectedThemeRaw();
    if (theme != m_theme) {
        m_theme = theme;
        const QColor accent = m_record.themeColor();
        m_scroll->setStyleSheet(QStringLiteral("QScrollArea,QScrollArea>QWidget>QWidget{background:black;}") +
                                RetroCss::scrollBar(accent));
        m_lines->setColour(RetroStyle::withOpacity(accent, 0.86));
    }
    const QStringList& history = m_record.console().cliHistory;
    m_lines->setEntries(history);
    // Counts entries, not wrapped lines. A theme or settings change alone therefore leaves the
    // reader's scroll position as it was, while the starting value of -1 makes the first refresh
    // scroll even for an empty history.
    if (history.size() != m_lineCount) {
        m_lineCount = history.size();
        // After the lines have taken their new height.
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
    // textEdited reports the user's edits but not setText(), so the text refresh() writes into the
    // field is not sent back to the record.
    connect(m_field, &QLineEdit::textEdited, this, [this](const QString& text) { m_record.setCliInput(text); });
    connect(m_field, &QLineEdit::returnPressed, this, [this] {
        // Hands over the text once more before submitting, so the record holds what the field
        // shows even if code, not typing, put it there.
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
    // setText() moves the cursor to the end and drops the selection; without this test, the
    // refresh after a keystroke in the middle of the text could make the cursor jump.
    if (m_field->text() != m_record.console().cliInput)
        m_field->setText(m_record.console().cliInput);
}

// Takes Escape from the focused field and gives up the focus. Returning true keeps the key from
// the line edit; other events go on to FramedBox.
bool CommandField::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_field && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape && m_field->hasFocus()) {
        m_field->clearFocus();
        return true;
    }
    return FramedBox::eventFilter(watched, event);
}
