#pragma once

#include "app/views/Refreshable.h"

#include <QColor>
#include <QComboBox>
#include <QList>

#include <optional>
#include <utility>

class ContentView;

// The menu picker of the views: black, outlined in the theme colour, of a set width, faded while it cannot be used.
// Each row carries a tag; a pick announces the row's tag. A label too long for the picker or its list is shortened
// in its middle, so a path keeps its start and its end. It follows the theme at each refresh.
class RetroPicker : public QComboBox, public Refreshable {
    Q_OBJECT
public:
    RetroPicker(ContentView& record, int width, QWidget* parent = nullptr);

    // Lets the picker give way to its neighbours, down to `narrowest`, when its row is short of room; it keeps its
    // set width whenever the row has it.
    void setNarrowest(int narrowest);
    QSize sizeHint() const override;

    // Replaces the rows only when they differ, so an open menu is not rebuilt under the user's pointer.
    void setRows(const QList<std::pair<QString, QString>>& labelsAndTags);
    // Selects the row of the tag; no tag, or one no row has, selects nothing.
    void selectTag(const std::optional<QString>& tag);

    void refresh() override;

Q_SIGNALS:
    // The user picked the row of `tag`.
    void tagPicked(const QString& tag);

protected:
    ContentView& record() const { return m_record; }
    void paintEvent(QPaintEvent* event) override;

private:
    ContentView& m_record;
    int m_width;
    QColor m_accent;
};
