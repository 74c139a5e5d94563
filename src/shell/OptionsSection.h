#pragma once

#include "app/views/SectionView.h"

#include <QColor>

class OptionsEditor;
class RetroField;

// The options section as a text-mode column: the settings status, the self-update and donation blocks, the help,
// the setting rows, the chat settings with their two fields, and the floppy dump with its two editors.
class OptionsSection final : public SectionView {
    Q_OBJECT
public:
    explicit OptionsSection(ContentView& record, QWidget* parent = nullptr);

protected:
    void refresh() override;

private:
    void addBlocks();
    void addHelpBlock();
    void addSettingRows();
    void addChatSettings();
    void addFloppyDumpArea();
    // Restyles the controls Qt draws; only when the theme changed, so typing in them is never disturbed.
    void followTheme();

    RetroField* m_keyField = nullptr;
    RetroField* m_modelField = nullptr;
    OptionsEditor* m_exportEditor = nullptr;
    OptionsEditor* m_importEditor = nullptr;
    QColor m_theme;
};
