/*
 * Paints glyphs falling in a bordered box, where the time alone moves them: the widget keeps no
 * positions between frames. The setters store the colour, the text lines, the glyph set and the
 * active state; paintEvent reads them and asks GlyphRain for the cells of that instant. A timer
 * asks for repaints while the panel is active and no time is frozen. Glyph layouts are cached by
 * code point, in the font chosen at construction.
 */
#include "console/views/MatrixGlyphRainPanel.h"

#include "app/views/RetroStyle.h"
#include "console/GlyphRain.h"

#include <QDateTime>
#include <QFontDatabase>
#include <QPainter>
#include <QRawFont>
#include <QTimer>

namespace {

// A family that draws the first hieroglyph, if this machine has one. Only families named for the script are
// tried: loading every installed font to ask would take a second.
std::optional<QString> hieroglyphFamily() {
    for (const QString& family : QFontDatabase::families()) {
        if (!family.contains(QLatin1String("Hieroglyph"), Qt::CaseInsensitive) &&
            !family.contains(QLatin1String("Egyptian"), Qt::CaseInsensitive))
            continue;
        // Qt may resolve a family to a substitute, so the resolved name is compared too before the
        // font's coverage counts.
        const QRawFont raw = QRawFont::fromFont(QFont(family));
        if (raw.isValid() && raw.familyName() == family && raw.supportsCharacter(uint(0x13000)))
            return family;
    }
    return std::nullopt;
}

const std::optional<QString>& cachedHieroglyphFamily() {
    // Searched once per process, on the first call; a font installed later is not noticed until a
    // restart.
    static const std::optional<QString> family = hieroglyphFamily();
    return family;
}

} // namespace

const std::vector<char32_t>& MatrixGlyphRainPanel::drawableGlyphs() {
    static const std::vector<char32_t> glyphs =
        cachedHieroglyphFamily() ? GlyphRain::glyphSet() : GlyphRain::digitGlyphs();
    return glyphs;
}

MatrixGlyphRainPanel::MatrixGlyphRainPanel(QWidget* parent) : QWidget(parent), m_timer(new QTimer(this)) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    m_font = RetroStyle::font(GlyphRain::rowHeight);
    QStringList families = m_font.families();
    // Appended last, so it serves as a fallback for characters the earlier families lack.
    if (const std::optional<QString>& family = cachedHieroglyphFamily())
        families.append(*family);
    m_font.setFamilies(families);
    m_timer->setInterval(80);
    connect(m_timer, &QTimer::timeout, this, qOverload<>(&QWidget::update));
}

void MatrixGlyphRainPanel::setPhosphor(const QColor& phosphor) {
    if (phosphor == m_phosphor)
        return;
    m_phosphor = phosphor;
    update();
}

void MatrixGlyphRainPanel::setActive(bool active) {
    if (active == m_active)
        return;
    m_active = active;
    // A frozen time keeps the timer off, as each tick would draw the same instant; setFrozenTime
    // starts it again once the time is cleared.
    if (active && !m_frozenTime)
        m_timer->start();
    else
        m_timer->stop();
    update();
}

void MatrixGlyphRainPanel::setTelemetryLines(const QStringList& lines) {
    // Asks for no repaint: while the timer runs, the next tick shows the new lines.
    m_lines = lines;
}

void MatrixGlyphRainPanel::setGlyphs(std::vector<char32_t> glyphs) {
    m_glyphs = std::move(glyphs);
}

void MatrixGlyphRainPanel::setFrozenTime(std::optional<qint64> unixMilliseconds) {
    m_frozenTime = unixMilliseconds;
    if (m_frozenTime)
        m_timer->stop();
    else if (m_active)
        m_timer->start();
    update();
}

// The font is not part of the key, so changing m_font later would need the cache cleared. Use the
// returned reference before the next call: an insertion may move the entries.
const QStaticText& MatrixGlyphRainPanel::staticGlyph(char32_t glyph) {
    auto found = m_staticGlyphs.find(uint(glyph));
    if (found == m_staticGlyphs.end()) {
        QStaticText text(QString::fromUcs4(&glyph, 1));
        text.setTextFormat(Qt::PlainText);
        text.prepare(QTransform(), m_font);
        found = m_staticGlyphs.insert(uint(glyph), text);
    }
    return *found;
}

void MatrixGlyphRainPanel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), QColor::fromRgbF(0, 0, 0, 0.75f));
    QPen border(RetroStyle::withOpacity(m_phosphor, 0.6));
    border.setWidthF(1);
    border.setJoinStyle(Qt::MiterJoin);
    painter.setPen(border);
    // Half a pixel inward centres the 1-pixel pen on the edge pixels: a width of 100 is drawn from
    // 0.5 to 99.5.
    painter.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
    if (!m_active)
        return;
    const QRectF canvas = QRectF(rect()).adjusted(8, 8, -8, -8);
    if (canvas.isEmpty())
        return;
    painter.setClipRect(canvas);
    painter.translate(canvas.topLeft());
    painter.setFont(m_font);
    painter.setPen(m_phosphor);
    const qint64 now = m_frozenTime.value_or(QDateTime::currentMSecsSinceEpoch());
    const std::vector<char32_t> pool = GlyphRain::pool(m_lines, m_glyphs);
    for (const GlyphRain::Cell& cell :
         GlyphRain::frame(canvas.size(), GlyphRain::referenceSeconds(now), pool, m_glyphs)) {
        const QStaticText& text = staticGlyph(cell.glyph);
        const QSizeF size = text.size();
        painter.setOpacity(cell.opacity);
        // A cell's position is the glyph's centre: at x = 50, a glyph 10 wide starts at 45.
        painter.drawStaticText(QPointF(cell.x - size.width() / 2, cell.y - size.height() / 2), text);
    }
}
