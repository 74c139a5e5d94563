#pragma once

#include "app/views/RetroButton.h"
#include "app/views/RetroText.h"

#include <QComboBox>
#include <QWidget>

#include <optional>

class ContentView;
class QHBoxLayout;

// The small pieces the storage section is built from, drawn in the theme colour on black.

// A kit text line with an object name (for tests and lookups) and its first text.
RetroText* namedStorageLine(ContentView& record, QWidget& parent, const QString& name, double fontSize,
                            Qt::TextElideMode elide, const QString& text = QString());

// A button of the storage sections, with an object name when one is given: its label is its text(), with a margin
// of three points above and below.
RetroButton* storageButton(ContentView& record, RetroButton::Style style, double fontSize, QWidget* parent,
                           const QString& name = QString());

// A menu picker in the look of the theme picker: black, outlined, of a set width. Rows carry their tag as data. A
// label too long for the picker or its list is shortened in the middle, so a path keeps its start and its end.
class StoragePicker final : public QComboBox {
    Q_OBJECT
public:
    StoragePicker(ContentView& record, int width, QWidget* parent = nullptr);

    // Lets the picker give way to its neighbours, down to `narrowest`, when its row is short of room; it keeps its
    // set width whenever the row has it.
    void setNarrowest(int narrowest);
    QSize sizeHint() const override;

    // Replaces the rows only when they differ, so an open menu is not rebuilt under the user's pointer.
    void setRows(const QList<std::pair<QString, QString>>& labelsAndTags);
    // Selects the row of the tag; no tag, or one no row has, selects nothing.
    void selectTag(const std::optional<QString>& tag);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void applyTheme();

    ContentView& m_record;
    int m_width;
    QColor m_accent;
};
