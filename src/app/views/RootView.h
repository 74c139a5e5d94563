#pragma once

#include <QWidget>

class ContentView;

// The window's root: black backdrop, scanlines, then the row of the left column and the main panel.
class RootView final : public QWidget {
    Q_OBJECT
public:
    explicit RootView(ContentView& record, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ContentView& m_record;
};
