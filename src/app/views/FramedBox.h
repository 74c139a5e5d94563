#pragma once

#include <QWidget>

class ContentView;

// A black box with a plain rectangular border in the theme colour.
class FramedBox : public QWidget {
    Q_OBJECT
public:
    FramedBox(ContentView& record, double borderOpacity, double borderWidth, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

    ContentView& m_record;

private:
    double m_borderOpacity;
    double m_borderWidth;
};
