#pragma once

#include <QWidget>

class ContentView;
class QVBoxLayout;

// One entry of a section's list: its lines stacked 4 apart, padded 4 above and below, over a faint rule in the
// theme colour along its bottom edge. A row that draws its lines itself never asks for the stack.
class SeparatedRow : public QWidget {
    Q_OBJECT
public:
    explicit SeparatedRow(ContentView& record, QWidget* parent = nullptr);

protected:
    static constexpr int padding = 4;
    static constexpr int lineSpacing = 4;

    QVBoxLayout* lines();
    void paintEvent(QPaintEvent* event) override;

    ContentView& m_record;

private:
    QVBoxLayout* m_lines = nullptr;
};
