#pragma once

#include <QColor>
#include <QWidget>

#include <functional>

class ContentView;

// A horizontal rule one pixel high across its parent: the theme colour at an opacity, or a colour of its own.
class RetroRule final : public QWidget {
    Q_OBJECT
public:
    explicit RetroRule(ContentView& record, double opacity = 0.6, QWidget* parent = nullptr);
    RetroRule(std::function<QColor()> colour, QWidget* parent);

    QColor colour() const { return m_colour(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::function<QColor()> m_colour;
};
