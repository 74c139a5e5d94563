#pragma once

#include "app/views/FramedBox.h"

class CommandField;
class CommandHistoryBox;
class SidebarRow;
class SoundSwitchRow;

// The left column box (260 wide, padded 12, black, theme border at 0.75): banner, the nine sidebar rows, the
// glyph-rain panel, the mini command line and the sound switch.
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

private:
    QList<SidebarRow*> m_rows;
    CommandHistoryBox* m_history;
    CommandField* m_commandField;
    SoundSwitchRow* m_soundSwitch;
};
