#include "updates/views/AppUpdateOptionsBlock.h"

#include "app/ContentView.h"
#include "app/views/RecordWatch.h"
#include "app/views/RetroStyle.h"
#include "app/views/RetroText.h"

#include <QPainter>
#include <QTextLayout>
#include <QVBoxLayout>

namespace {

// A text of at most two lines, wrapped at the widget's width; what does not fit ends in an ellipsis. Drawn with
// QPainter, so the text is never read as markup.
class TwoLineText final : public QWidget {
public:
    TwoLineText(ContentView& record, std::function<QString()> text, double size, QWidget* parent)
        : QWidget(parent), m_record(record), m_text(std::move(text)) {
        setFont(RetroStyle::font(size));
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }

    QString text() const { return m_text(); }
    QSize sizeHint() const override {
        const QFontMetrics metrics(font());
        return {metrics.horizontalAdvance(m_text()), metrics.height()};
    }
    QSize minimumSizeHint() const override { return {0, QFontMetrics(font()).height()}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return int(lines(width).size()) * QFontMetrics(font()).height(); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setPen(RetroStyle::withOpacity(m_record.themeColor(), 0.9));
        const int lineHeight = QFontMetrics(font()).height();
        int y = 0;
        for (const QString& line : lines(width())) {
            painter.drawText(QRect(0, y, width(), lineHeight), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                             line);
            y += lineHeight;
        }
    }

private:
    QStringList lines(int width) const {
        const QString text = m_text();
        const QFontMetrics metrics(font());
        if (width <= 0 || metrics.horizontalAdvance(text) <= width)
            return {text};
        QTextLayout layout(text, font());
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        QTextLine first = layout.createLine();
        first.setLineWidth(width);
        const int rest = first.textStart() + first.textLength();
        layout.endLayout();
        return {text.left(rest).trimmed(), metrics.elidedText(text.mid(rest), Qt::ElideRight, width)};
    }

    ContentView& m_record;
    std::function<QString()> m_text;
};

// A plain button whose label is framed: the two texts on one row that fills the width, padding 6 and 10, a border
// in the theme colour at 0.7.
class FramedActionButton final : public QAbstractButton {
public:
    FramedActionButton(ContentView& record, QString mark, QString title, QWidget* parent)
        : QAbstractButton(parent), m_record(record), m_mark(std::move(mark)), m_title(std::move(title)) {
        setFont(RetroStyle::font(16.8));
        setText(m_mark + QLatin1Char(' ') + m_title);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::NoFocus);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

    QSize sizeHint() const override {
        const QFontMetrics metrics(font());
        return {2 * paddingX + metrics.horizontalAdvance(m_mark) + spacing + metrics.horizontalAdvance(m_title),
                2 * paddingY + metrics.height()};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        const QColor accent = m_record.themeColor();
        painter.setPen(RetroStyle::withOpacity(accent, isDown() ? 0.6 : 0.9));
        const QRect content = rect().adjusted(paddingX, paddingY, -paddingX, -paddingY);
        const int markWidth = QFontMetrics(font()).horizontalAdvance(m_mark);
        painter.drawText(content, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, m_mark);
        painter.drawText(content.adjusted(markWidth + spacing, 0, 0, 0),
                         Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, m_title);
        QPen border(RetroStyle::withOpacity(accent, 0.7));
        border.setWidthF(1);
        border.setJoinStyle(Qt::MiterJoin);
        painter.setPen(border);
        painter.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
    }

private:
    static constexpr int paddingX = 10;
    static constexpr int paddingY = 6;
    static constexpr int spacing = 8;

    ContentView& m_record;
    QString m_mark;
    QString m_title;
};

} // namespace

AppUpdateOptionsBlock::AppUpdateOptionsBlock(ContentView& record, QWidget* parent) : QWidget(parent), m_record(record) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(6);
    m_layout->addWidget(new RetroText(
        record, [] { return QStringLiteral("=== MISES À JOUR APP ==="); }, 18.2, 0.9, this));
    m_layout->addWidget(new RetroText(
        record, [] { return QStringLiteral("VERSION INSTALLÉE...: ") + ContentView::appVersionText(); }, 15.4, 0.9,
        this));
    m_layout->addWidget(new RetroText(
        record, [] { return QStringLiteral("CANAL...............: STABLE (Developer ID)"); }, 15.4, 0.9, this));
    auto* status = new TwoLineText(
        record, [&record] { return QStringLiteral("ÉTAT................: ") + record.settingsState().settingsStatus; },
        15.4, this);
    m_layout->addWidget(status);
    m_checkButton =
        new FramedActionButton(record, QStringLiteral("[>]"), QStringLiteral("LANCER LA VÉRIFICATION"), this);
    connect(m_checkButton, &QAbstractButton::clicked, this, [this] { m_record.appUpdateCheckAction(); });
    m_layout->addWidget(m_checkButton);

    onAreasChanged(record, this, StateArea::settings, [this, status] {
        status->updateGeometry();
        update();
    });
}

QStringList AppUpdateOptionsBlock::shownLines() const {
    QStringList lines;
    for (int i = 0; i < m_layout->count(); ++i) {
        QWidget* item = m_layout->itemAt(i)->widget();
        if (const auto* text = qobject_cast<RetroText*>(item))
            lines.append(text->text());
        else if (const auto* wrapped = dynamic_cast<TwoLineText*>(item))
            lines.append(wrapped->text());
    }
    return lines;
}
