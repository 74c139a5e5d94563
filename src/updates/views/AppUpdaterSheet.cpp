#include "updates/views/AppUpdaterSheet.h"

#include "updates/AppUpdateController.h"
#include "updates/views/AppUpdateView.h"

#include <QCloseEvent>
#include <QVBoxLayout>

namespace {

// The window's dark scheme, independent of the theme colour of the retro frame behind it.
QPalette darkPalette() {
    QPalette colours;
    const QColor window(30, 30, 30);
    const QColor text(236, 236, 236);
    for (auto group : {QPalette::Active, QPalette::Inactive}) {
        colours.setColor(group, QPalette::Window, window);
        colours.setColor(group, QPalette::Base, QColor(20, 20, 20));
        colours.setColor(group, QPalette::Button, QColor(58, 58, 60));
        colours.setColor(group, QPalette::WindowText, text);
        colours.setColor(group, QPalette::Text, text);
        colours.setColor(group, QPalette::ButtonText, text);
        colours.setColor(group, QPalette::Highlight, QColor(10, 132, 255));
        colours.setColor(group, QPalette::HighlightedText, Qt::white);
    }
    colours.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(120, 120, 120));
    colours.setColor(QPalette::Disabled, QPalette::WindowText, QColor(120, 120, 120));
    return colours;
}

} // namespace

AppUpdaterSheet::AppUpdaterSheet(AppUpdateController& updater, QWidget* window)
    : QDialog(window, Qt::Sheet), m_updater(updater) {
    setWindowModality(Qt::WindowModal);
    setWindowTitle(QStringLiteral("Mise à jour de ") + updater.configuration().applicationName);
    setPalette(darkPalette());
    setAutoFillBackground(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSizeConstraint(QLayout::SetFixedSize); // the window is as large as its content, in every state
    m_content = new AppUpdateView(updater, this);
    layout->addWidget(m_content);
    connect(&updater, &AppUpdateController::changed, this, [this] { sync(); });
    sync();
}

AppUpdaterSheet* AppUpdaterSheet::attach(QWidget* window, AppUpdateController& updater) {
    return new AppUpdaterSheet(updater, window);
}

bool AppUpdaterSheet::isDismissable() const {
    return m_updater.status().state != AppUpdateController::State::downloading;
}

void AppUpdaterSheet::sync() {
    if (m_updater.isPresented() && !isVisible())
        open();
    else if (!m_updater.isPresented() && isVisible())
        QDialog::reject(); // hides without writing back: the controller already says so
}

void AppUpdaterSheet::reject() {
    // Escape and the window's close control; the sheet has no dismiss action of its own.
    if (!isDismissable())
        return;
    m_updater.setPresented(false);
}

void AppUpdaterSheet::closeEvent(QCloseEvent* event) {
    event->ignore();
    reject();
}
