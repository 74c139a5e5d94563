#pragma once

#include <QDialog>

class AppUpdateController;
class AppUpdateView;

// The update window over the main window: shown while the controller's isPresented is true, and closing it
// writes false back. It cannot be dismissed while a download runs; closing it only hides it, and a check or a
// download under way goes on.
class AppUpdaterSheet final : public QDialog {
    Q_OBJECT
public:
    AppUpdaterSheet(AppUpdateController& updater, QWidget* window);

    // Attaches the update window to a main window for the life of that window.
    static AppUpdaterSheet* attach(QWidget* window, AppUpdateController& updater);

    AppUpdateView* content() const { return m_content; }

public Q_SLOTS:
    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void sync();
    bool isDismissable() const;

    AppUpdateController& m_updater;
    AppUpdateView* m_content;
};
