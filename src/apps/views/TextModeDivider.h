#pragma once

#include <QWidget>

class ContentView;

// A horizontal rule across the section in the theme colour at 0.6.
class TextModeDivider final : public QWidget {
    Q_OBJECT
public:
    explicit TextModeDivider(ContentView& record, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ContentView& m_record;
};
