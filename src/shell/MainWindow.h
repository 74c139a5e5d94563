#pragma once

#include <QMargins>
#include <QSize>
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

    // The size the first window takes where the screen holds it.
    static constexpr QSize designedSize{1280, 820};
    // Fits a 1280x720 screen (1920x1080 at 150 %) under a 32-row panel and a title bar.
    static constexpr QSize smallestSize{1100, 650};
    // 1280x820 where an area of `available` holds it inside its `frame`, else as much as the area holds.
    static QSize firstSize(const QSize& available, const QMargins& frame);

protected:
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void fitFrameOnScreen();

    ContentView& m_record;
    bool m_appeared = false;
    QSize m_firstSize;
    bool m_showsFirstSize = false;
    bool m_frameFitted = false;
};
