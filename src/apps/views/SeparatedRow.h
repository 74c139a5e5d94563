#pragma once

#include <QWidget>

class ContentView;
class QVBoxLayout;

// One entry of a section's list: its lines stacked 4 apart, padded 4 above and below, over a faint rule in the
// theme colour along its bottom edge.
class SeparatedRow : public QWidget {
    Q_OBJECT
public:
    explicit SeparatedRow(ContentView& record, QWidget* parent = nullptr);

protected:
    QVBoxLayout* lines() const { return m_lines; }
    void paintEvent(QPaintEvent* event) override;

    ContentView& m_record;

private:
    QVBoxLayout* m_lines;
};
