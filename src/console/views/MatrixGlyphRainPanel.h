#pragma once

#include <QColor>
#include <QHash>
#include <QStaticText>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QTimer;

// The glyph rain in its box (black at 0.75, phosphor border at 0.6, padding 8). While active it redraws every
// 0.08 s; while inactive the box stays empty.
class MatrixGlyphRainPanel final : public QWidget {
    Q_OBJECT
public:
    explicit MatrixGlyphRainPanel(QWidget* parent = nullptr);

    void setPhosphor(const QColor& phosphor);
    void setActive(bool active);
    void setTelemetryLines(const QStringList& lines);
    void setGlyphs(std::vector<char32_t> glyphs);
    // Draws every frame at this instant (milliseconds since the Unix epoch) instead of the clock's: screenshots.
    void setFrozenTime(std::optional<qint64> unixMilliseconds);

    bool isActive() const { return m_active; }
    const QStringList& telemetryLines() const { return m_lines; }

    // The glyph set this machine can draw: all sixteen when a font has the hieroglyphs, else the digits.
    static const std::vector<char32_t>& drawableGlyphs();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const QStaticText& staticGlyph(char32_t glyph);

    QColor m_phosphor = Qt::green;
    bool m_active = false;
    QStringList m_lines;
    std::vector<char32_t> m_glyphs;
    std::optional<qint64> m_frozenTime;
    QTimer* m_timer;
    QFont m_font;
    QHash<uint, QStaticText> m_staticGlyphs;
};
