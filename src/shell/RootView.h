#pragma once

#include <QColor>
#include <QWidget>

class ContentView;

// The window's root: black backdrop, scanlines, then the row of the left column and the main panel; dark
// colours tinted with the theme for everything inside.
class RootView final : public QWidget {
    Q_OBJECT
public:
    explicit RootView(ContentView& record, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void applyTint();

    ContentView& m_record;
    QColor m_tintedWith;
};
