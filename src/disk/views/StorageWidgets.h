#pragma once

#include "app/views/RetroButton.h"

#include <QComboBox>
#include <QWidget>

#include <functional>
#include <optional>

class ContentView;

// The small pieces the storage section is built from, drawn in the theme colour on black.

// One line of outside text (a disk name, a path, a status), drawn with QPainter so it is never read as markup,
// elided to the width it gets. A tap action, when set, runs on each click released over the line.
class StorageTextLine final : public QWidget {
    Q_OBJECT
public:
    StorageTextLine(ContentView& record, double fontSize, Qt::TextElideMode elide, QWidget* parent = nullptr);

    QString text() const { return m_text; }
    void setText(const QString& text);
    void setTapAction(std::function<void()> action) { m_tap = std::move(action); }
    // The colour of the text: the theme colour at this opacity, or a fixed colour when one is given.
    void setTint(double opacity, std::optional<QColor> fixed = std::nullopt);
    // Wraps onto as many lines as the width needs instead of eliding.
    void setWraps(bool wraps);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return m_wraps; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    ContentView& m_record;
    QString m_text;
    Qt::TextElideMode m_elide;
    std::function<void()> m_tap;
    double m_opacity = 0.9;
    std::optional<QColor> m_fixedColour;
    bool m_wraps = false;
};

// A line with an object name (for tests and lookups) and its first text.
StorageTextLine* namedStorageLine(ContentView& record, QWidget& parent, const QString& name, double fontSize,
                                  Qt::TextElideMode elide, const QString& text = QString());

// A button of the storage sections: its label is its text(), with a margin of three points above and below.
RetroButton* storageButton(ContentView& record, RetroButton::Style style, double fontSize, QWidget* parent);

// A menu picker in the look of the theme picker: black, outlined, fixed width. Rows carry their tag as data.
class StoragePicker final : public QComboBox {
    Q_OBJECT
public:
    StoragePicker(ContentView& record, int width, QWidget* parent = nullptr);

    // Replaces the rows only when they differ, so an open menu is not rebuilt under the user's pointer.
    void setRows(const QList<std::pair<QString, QString>>& labelsAndTags);
    // Selects the row of the tag; no tag, or one no row has, selects nothing.
    void selectTag(const std::optional<QString>& tag);

private:
    void applyTheme();

    ContentView& m_record;
    QColor m_accent;
};
