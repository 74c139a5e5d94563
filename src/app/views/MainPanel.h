#pragma once

#include <QWidget>

class ContentView;

// The main panel: the selected section's frame, taking all remaining space.
class MainPanel final : public QWidget {
    Q_OBJECT
public:
    explicit MainPanel(ContentView& record, QWidget* parent = nullptr);

private:
    ContentView& m_record;
};
