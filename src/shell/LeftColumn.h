#pragma once

#include "app/views/FramedBox.h"

class CommandField;
class CommandHistoryBox;
class QBoxLayout;
class QScrollArea;
class SidebarRow;
class SoundSwitchRow;

// The left column box (260 wide, padded 12, black, theme border at 0.75): banner, the nine sidebar rows, the
// glyph-rain panel, the mini command line and the sound switch. Its items keep their heights: when the column is
// shorter than they need, the glyph rain gives its room first, then the column scrolls.
class LeftColumn final : public FramedBox {
    Q_OBJECT
public:
    explicit LeftColumn(ContentView& record, QWidget* parent = nullptr);

    static constexpr const char* glyphSet = "0123456789𓀀𓂀𓆣𓇌𓏏𓋹";
    static QString bannerText();

    const QList<SidebarRow*>& sidebarRows() const { return m_rows; }
    CommandField* commandField() const { return m_commandField; }
    CommandHistoryBox* historyBox() const { return m_history; }
    SoundSwitchRow* soundSwitch() const { return m_soundSwitch; }
    // The scroll area the column's items are stacked in, inside its border.
    QScrollArea* scrollArea() const { return m_scroll; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void fitGlyphRain();

    QScrollArea* m_scroll;
    QBoxLayout* m_stack;
    QWidget* m_rain;
    QList<SidebarRow*> m_rows;
    CommandHistoryBox* m_history;
    CommandField* m_commandField;
    SoundSwitchRow* m_soundSwitch;
};
