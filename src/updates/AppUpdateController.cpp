#include "updates/AppUpdateController.h"

AppUpdateController::AppUpdateController(AppUpdateConfiguration configuration, QObject* parent)
    : QObject(parent), m_configuration(std::move(configuration)) {}

void AppUpdateController::setPresented(bool presented) {
    if (m_isPresented == presented)
        return;
    m_isPresented = presented;
    Q_EMIT changed();
}

QCoro::Task<> AppUpdateController::checkForUpdates() {
    co_return;   // placeholder: needs the version-file check
}
