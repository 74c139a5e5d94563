#pragma once

#include "updates/AppUpdateController.h"

#include <QLocale>
#include <QWidget>

class QLabel;
class QProgressBar;
class QPushButton;
class QVBoxLayout;

// The update window's content: the program and its installed version, the controller's state and the next step.
// It redraws on every change of the controller and holds no state of its own.
class AppUpdateView final : public QWidget {
    Q_OBJECT
public:
    explicit AppUpdateView(AppUpdateController& updater, QWidget* parent = nullptr);

    // The texts of the state part, top to bottom.
    QStringList statusTexts() const;
    QPushButton* laterButton() const { return m_laterButton; }
    QPushButton* mainButton() const { return m_mainButton; } // hidden while checking or downloading
    QProgressBar* progressBar() const { return m_progressBar; }

    // A fraction as a whole percentage written the way the locale writes one ("42 %" in French).
    static QString percentText(double fraction, const QLocale& locale = QLocale());

private:
    void refresh();
    void rebuildStatusContent();
    void refreshProgress();
    void runMainAction();

    AppUpdateController& m_updater;
    QWidget* m_statusContent;
    QPushButton* m_laterButton;
    QPushButton* m_mainButton;
    QProgressBar* m_progressBar = nullptr;
    QLabel* m_percentLabel = nullptr;
    std::optional<AppUpdateController::Status> m_shownStatus;
    std::optional<QString> m_shownVersion;
};
