#pragma once

#include "app/views/FramedBox.h"
#include "app/views/RetroPicker.h"

class RetroText;

// The theme picker: eight rows tagged with the themes' raw values; a pick is stored at once. A stored name that
// is no theme selects no row.
class ThemePicker final : public RetroPicker {
    Q_OBJECT
public:
    explicit ThemePicker(ContentView& record, QWidget* parent = nullptr);

    static QString rowLabel(int index);

    void refresh() override;
};

// The main panel's header box: "[ RUBRIQUE : <SECTION> ]" and the theme picker.
class SectionHeader final : public FramedBox {
    Q_OBJECT
public:
    explicit SectionHeader(ContentView& record, QWidget* parent = nullptr);

    static QString title(ContentView& record);
    ThemePicker* themePicker() const { return m_picker; }

private:
    ThemePicker* m_picker;
};
