/*
 * Covers the whole window with one of two layers, a format prank and the glyph rain, each shown
 * while a flag in the console state holds. The shared base keeps a layer at its parent's size and
 * re-evaluates it when a watched state area changes. A layer that has just appeared first comes
 * forward, then follows the current state; one already in view only follows. The rain stays above
 * the prank whichever starts first.
 */
#include "console/views/ConsoleOverlays.h"

#include "app/ContentView.h"
#include "app/views/RecordWatch.h"
#include "app/views/Refreshable.h"
#include "app/views/RetroScanlines.h"
#include "app/views/RetroStyle.h"
#include "app/views/WidgetConditions.h"
#include "console/views/MatrixGlyphRainPanel.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>

namespace {

// The banner in the rain's top right corner.
class MatrixBanner final : public QWidget {
public:
    MatrixBanner(ContentView& record, QWidget* parent) : QWidget(parent), m_record(record) {
        // Clicks pass through to what lies under the banner.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
        const QFontMetricsF metrics(RetroStyle::font(15.4));
        // The extra 20 is the 10 of padding that `paintEvent` takes off each side, so both must
        // change together, as must the font size.
        setFixedSize(
            QSizeF(metrics.horizontalAdvance(MatrixFullscreenOverlay::bannerText()) + 20, metrics.height() + 20)
                .toSize());
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        const QColor accent = m_record.themeColor();
        painter.fillRect(rect(), QColor::fromRgbF(0, 0, 0, 0.75f));
        painter.setPen(QPen(RetroStyle::withOpacity(accent, 0.65), 1));
        painter.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
        painter.setFont(RetroStyle::font(15.4));
        painter.setPen(RetroStyle::withOpacity(accent, 0.95));
        painter.drawText(QRectF(rect()).adjusted(10, 10, -10, -10), Qt::AlignCenter,
                         MatrixFullscreenOverlay::bannerText());
    }

private:
    ContentView& m_record;
};

// Measures every line first, since the frame needs the total height and the widest line before
// anything is drawn. `colours` is indexed along with `lines` and must be at least as long.
void drawCentredBlock(QPainter& painter, const QRectF& area, const QList<std::pair<QString, QFont>>& lines,
                      const QList<QColor>& colours, double maxWidth) {
    QList<QRectF> boxes;
    double height = 0;
    double width = 0;
    for (const auto& [text, font] : lines) {
        const QRectF box =
            QFontMetricsF(font).boundingRect(QRectF(0, 0, maxWidth, 10000), Qt::AlignHCenter | Qt::TextWordWrap, text);
        boxes.append(box);
        height += box.height();
        width = std::max(width, box.width());
    }
    // Gaps lie only between lines: heights of 40 and 50 give 102, and a frame 146 high.
    height += 12 * (lines.size() - 1);
    // Inner padding 22, black at 0.82, red border at 0.9 (2 pt).
    const QRectF frame(area.center().x() - width / 2 - 22, area.center().y() - height / 2 - 22, width + 44,
                       height + 44);
    painter.setOpacity(1);
    painter.fillRect(frame, QColor::fromRgbF(0, 0, 0, 0.82f));
    painter.setPen(QPen(QColor::fromRgbF(1, 0, 0, 0.9f), 2));
    painter.drawRect(frame.adjusted(1, 1, -1, -1));
    double y = frame.top() + 22;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        painter.setFont(lines[i].second);
        painter.setPen(colours[i]);
        const QRectF box(frame.left() + 22, y, width, boxes[i].height());
        painter.drawText(box, Qt::AlignHCenter | Qt::TextWordWrap, lines[i].first);
        y += boxes[i].height() + 12;
    }
}

} // namespace

FullWindowLayer::FullWindowLayer(ContentView& record, QWidget* parent) : QWidget(parent), m_record(record) {
    setFocusPolicy(Qt::NoFocus);
    // The event filter sees later resizes only, so the first size is taken here. The parent must
    // not be null.
    setGeometry(parent->rect());
    parent->installEventFilter(this);
    hide();
}

bool FullWindowLayer::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        setGeometry(parentWidget()->rect());
    return QWidget::eventFilter(watched, event);
}

// Call this at the end of a derived constructor: if the condition already holds, `comeForward` and
// `follow` run at once and need the layer's children in place.
void FullWindowLayer::showWhile(std::function<bool()> shown, StateAreas areas) {
    showWhen(this, std::move(shown));
    if (!isHidden()) {
        comeForward();
        follow();
    }
    onAreasChanged(m_record, this, areas, [this] { refresh(); });
}

void FullWindowLayer::refresh() {
    // Read before `refreshTree`, which may change it. Without this a layer already in view would
    // come forward at every state change, and the rain would take the focus again each time.
    const bool wasShown = isVisible();
    refreshTree(this);
    if (isHidden())
        return;
    if (!wasShown)
        comeForward();
    follow();
}

FormatPanicOverlay::FormatPanicOverlay(ContentView& record, QWidget* parent) : FullWindowLayer(record, parent) {
    setObjectName(QStringLiteral("formatPanicOverlay"));
    showWhile([&record] { return record.console().isFormatPanicActive; }, StateArea::console);
}

void FormatPanicOverlay::comeForward() {
    // Raising comes first; doing it after `stackUnder` would lift the prank over the rain.
    raise();
    // The glyph rain stays the top layer, even over a prank that starts under it.
    if (auto* rain = parentWidget()->findChild<MatrixFullscreenOverlay*>(QString(), Qt::FindDirectChildrenOnly))
        stackUnder(rain);
}

void FormatPanicOverlay::paintEvent(QPaintEvent*) {
    const ConsoleState& console = m_record.console();
    QPainter painter(this);
    painter.setCompositionMode(QPainter::CompositionMode_Screen);
    // Screen mode with pure red lifts only the red channel. Over a red of 0.5, the bright phase
    // gives 0.78 + 0.5 - 0.39 = 0.89 and the dim one 0.61.
    painter.fillRect(rect(), QColor::fromRgbF(1, 0, 0, console.formatPanicFlashOn ? 0.78f : 0.22f));
    // Back to normal blending, as the block's black background would darken nothing in Screen
    // mode.
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    const QRectF area = QRectF(rect()).adjusted(24, 24, -24, -24);
    // The 44 is the block's padding on both sides. A window 800 wide leaves 752, so text wraps at
    // 708 and the frame still fits.
    const double textWidth = std::max(40.0, std::min(area.width() - 44, 960.0));
    if (console.isFormatPanicRevealSafe) {
        drawCentredBlock(painter, area,
                         {{QStringLiteral("Just kidding! Ton Mac est sain et sauf."), RetroStyle::font(33.6)}},
                         {QColor::fromRgbF(0, 1, 0, 0.95f)}, textWidth);
        return;
    }
    drawCentredBlock(
        painter, area,
        {{QStringLiteral("CRITICAL ERROR: Sector 0 corrupted. Initiating total format..."), RetroStyle::font(28)},
         {QStringLiteral("FORMAT TOTAL DANS: %1").arg(console.formatPanicCountdown), RetroStyle::font(39.2)}},
        {QColor::fromRgbF(1, 1, 1, 0.98f), QColor::fromRgbF(1, 1, 0, 0.95f)}, textWidth);
}

MatrixFullscreenOverlay::MatrixFullscreenOverlay(ContentView& record, QWidget* focusTarget, QWidget* parent)
    : FullWindowLayer(record, parent), m_panel(new MatrixGlyphRainPanel(this)),
      m_banner(new MatrixBanner(record, this)), m_focusTarget(focusTarget) {
    setObjectName(QStringLiteral("matrixFullscreenOverlay"));
    m_panel->setGlyphs(MatrixGlyphRainPanel::drawableGlyphs());
    m_panel->setActive(true);
    m_panel->setGeometry(rect());
    placeBanner();
    // The condition needs the console alone; the other areas are watched because `follow` shows
    // `liveActivityLines`, which draws on many parts of the state.
    showWhile([&record] { return record.console().cliMatrixFullscreen; },
              StateArea::console | StateArea::shell | StateArea::settings | StateArea::storage | StateArea::deepSearch |
                  StateArea::updates | StateArea::cleaning | StateArea::apps | StateArea::startup);
}

QString MatrixFullscreenOverlay::bannerText() {
    return QStringLiteral("MATRIX FULLSCREEN ACTIVE (`matrix` pour quitter)");
}

// Focus goes to the given widget so that typing still reaches it while the layer covers the
// window.
void MatrixFullscreenOverlay::comeForward() {
    raise(); // above every other layer, the prank's included
    if (m_focusTarget)
        m_focusTarget->setFocus(Qt::OtherFocusReason);
}

void MatrixFullscreenOverlay::follow() {
    QStringList lines = m_record.liveActivityLines();
    const QStringList& history = m_record.console().cliHistory;
    // The last ten entries: with 25 it starts at 15, with 4 the lower bound of zero keeps all
    // four.
    lines.append(history.mid(std::max<qsizetype>(0, history.size() - 10)));
    m_panel->setTelemetryLines(lines);
    m_panel->setPhosphor(m_record.themeColor());
    m_banner->update();
    update();
}

void MatrixFullscreenOverlay::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    RetroScanlines::paint(painter, rect(), RetroStyle::withOpacity(m_record.themeColor(), 0.85));
}

// The event stays accepted, so a click does not reach the widgets underneath and only returns the
// focus.
void MatrixFullscreenOverlay::mousePressEvent(QMouseEvent*) {
    if (m_focusTarget)
        m_focusTarget->setFocus(Qt::MouseFocusReason);
}

void MatrixFullscreenOverlay::resizeEvent(QResizeEvent*) {
    m_panel->setGeometry(rect());
    placeBanner();
}

void MatrixFullscreenOverlay::placeBanner() {
    // With a width of 1000 and a banner of 400, x is 584. Raising keeps the banner above the
    // panel, which fills the same layer.
    m_banner->move(width() - 16 - m_banner->width(), 16);
    m_banner->raise();
}
