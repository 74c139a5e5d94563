#pragma once

#include <QWidget>

class ContentView;
class AppUpdateController;

// The one main window. Its first show runs the record's appear handler and the first refreshes; its
// destruction runs the disappear handler. Hiding and showing it again runs neither. Once the window keeper has
// captured it, closing it only hides it; closed before that, it ends the program (nothing else could bring it back).
class MainWindow final : public QWidget {
    Q_OBJECT
public:
    MainWindow(ContentView& record, AppUpdateController& updater, QWidget* parent = nullptr);
    ~MainWindow() override;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    ContentView& m_record;
    bool m_appeared = false;
};
