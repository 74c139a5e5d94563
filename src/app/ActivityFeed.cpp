// The system log, mission events and retro notifications.
#include "app/ContentView.h"

#include <QLocale>
#include <QTimeZone>

namespace {
constexpr qsizetype maxLogLines = 80;
constexpr qsizetype maxMissionEvents = 32;
// Zero point of matrixLastActionTime, which counts seconds from here: an entry logged at
// 2001-01-02 00:00 UTC stores 86400.0.
const QDateTime referenceDate(QDate(2001, 1, 1), QTime(0, 0), QTimeZone::utc());

QString timeOfDay(const QDateTime& now) {
    // The locale's own short time (its hour digits, its clock, its AM/PM marker where it uses one), with the
    // seconds added after the minutes when the short form leaves them out.
    const QLocale locale;
    QString format = locale.timeFormat(QLocale::ShortFormat);
    if (!format.contains(QLatin1Char('s'))) {
        // The last "m" ends the minutes field, so "HH:mm" becomes "HH:mm:ss" and "h:mm AP" becomes
        // "h:mm:ss AP", the marker staying last.
        const qsizetype minutes = format.lastIndexOf(QLatin1Char('m'));
        if (minutes >= 0)
            format.insert(minutes + 1, QStringLiteral(":ss"));
        else
            format = QStringLiteral("HH:mm:ss");
    }
    return locale.toString(now.time(), format);
}
} // namespace

void ContentView::appendSystemLog(const QString& message) {
    const QDateTime now = m_platform.now();
    // Newest first, so the resize below drops the oldest line once an 81st arrives.
    m_shell.systemLogs.prepend(QLatin1Char('[') + timeOfDay(now) + QStringLiteral("] ") + message);
    if (m_shell.systemLogs.size() > maxLogLines)
        m_shell.systemLogs.resize(maxLogLines);
    m_shell.matrixLastActionTime = double(referenceDate.msecsTo(now)) / 1000.0;
    markChanged(StateArea::shell);
}

// Same newest-first order and trimming as the log, but it leaves matrixLastActionTime alone.
void ContentView::addMissionEvent(const QString& title, const QString& detail, MissionEvent::Level level) {
    m_shell.missionEvents.prepend(MissionEvent{QUuid::createUuid(), m_platform.now(), title, detail, level});
    if (m_shell.missionEvents.size() > maxMissionEvents)
        m_shell.missionEvents.resize(maxMissionEvents);
    markChanged(StateArea::shell);
}

void ContentView::reportError(const QString& errorText) {
    // Set before the log call, whose markChanged on the shell area then announces both changes.
    m_shell.lastErrorText = errorText;
    appendSystemLog(QStringLiteral("ERREUR : ") + errorText);
}

void ContentView::postRetroNotification(const QString& title, const QString& body) {
    if (!setting(Settings::retroNotificationsEnabled) || !m_platform.notifier)
        return;
    // A fresh UUID per call keeps two notifications with the same title and body from sharing an
    // identifier.
    const QString identifier =
        QStringLiteral("tidewright.retro.") + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    m_platform.notifier->post(
        NotificationRequest{identifier, title, QStringLiteral("TIDEWRIGHT / BACKGROUND MONITOR"), body});
}

QCoro::Task<> ContentView::refreshNotificationAuthorization() {
    if (!setting(Settings::retroNotificationsEnabled) || !m_platform.notifier)
        co_return;
    // The local copy lives in the coroutine frame, so both awaits below use the same notifier.
    auto notifier = m_platform.notifier;
    const auto status = co_await notifier->authorizationStatus();
    // Only an undecided status leads to a request; one already granted or denied ends here without
    // a log line.
    if (status != NotificationAuthorization::notDetermined)
        co_return;
    // A refusal is not logged.
    if (co_await notifier->requestAuthorization())
        appendSystemLog(QStringLiteral("NOTIF: autorisation accordée"));
}
