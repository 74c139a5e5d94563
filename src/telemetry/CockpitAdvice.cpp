/*
 * Turns the stored application state into the cockpit's texts: inventory, alert lines, error
 * alert, journal and recommendations. The methods are const and build fresh values at each call,
 * so a view sees a change only by asking again. Alert lines and recommendations share the two
 * counting methods and the cache limit, so they agree on those figures; for startup items each has
 * its own limits.
 */
#include "app/ContentView.h"

#include <QSysInfo>

#include <unistd.h>

#include <algorithm>

namespace {

const QString analysing = QStringLiteral("ANALYSE...");
// Compared with > in both places, so exactly 5.0 GB raises nothing.
constexpr double cacheAlertGB = 5.0;
// Compared with >=, so the advice appears at 21 enabled items, while the alert tile is already
// yellow from 13.
constexpr qint64 startupAdviceFrom = 21;
constexpr qsizetype journalLineCount = 8;

// The stored list, or the built-in one when the setting is empty or unreadable: a count once it is known.
QString signatureCountText(const ContentView& record) {
    // Presence is tested, not the value: a known count of 0 shows "0" and not the placeholder.
    const std::optional<qsizetype> count = record.deepSearch().malwareSignatureCount;
    return count ? QString::number(*count) : analysing;
}

// A count compared with two thresholds: red above the first, yellow above the second, else green.
CockpitAlertLine alertTile(const QString& label, qint64 value, qint64 redAbove, qint64 greenAtMost) {
    CockpitAlertLine line;
    // Red is tested first, so redAbove must lie above greenAtMost or no value can be yellow. With
    // 25 and 12, a value of 26 is red, 13 to 25 are yellow and 12 is green.
    if (value > redAbove) {
        line.mark = QStringLiteral("●");
        line.markColour = {CockpitTone::red};
    } else if (value > greenAtMost) {
        line.mark = QStringLiteral("▲");
        line.markColour = {CockpitTone::yellow};
    } else {
        line.mark = QStringLiteral("○");
        line.markColour = {CockpitTone::green};
    }
    line.label = label;
    line.value = QString::number(value);
    line.valueColour = line.markColour;
    return line;
}

// Two-state row for a value that is already formatted text: the caller compares the number and
// passes the outcome as `raised`.
CockpitAlertLine cockpitAlertRow(const QString& label, const QString& value, bool raised) {
    CockpitAlertLine line;
    line.mark = raised ? QStringLiteral("▲") : QStringLiteral("○");
    line.markColour = {raised ? CockpitTone::yellow : CockpitTone::green};
    line.label = label;
    line.value = value;
    line.valueColour = raised ? CockpitColour{CockpitTone::yellow} : CockpitColour{CockpitTone::theme, 0.95};
    return line;
}

} // namespace

// Feeds both the alert tile and the recommendation, so the two show the same number; an empty
// catalog gives 0.
qint64 ContentView::pendingUpdateCount() const {
    return std::count_if(m_updates.updateCatalog.cbegin(), m_updates.updateCatalog.cend(),
                         [](const UpdateCandidate& candidate) { return candidate.needsUpdate; });
}

qint64 ContentView::permissionsToFixCount() const {
    // A check that has not answered yet counts as one to fix.
    return std::count_if(m_startup.permissionChecks.cbegin(), m_startup.permissionChecks.cend(),
                         [](const PermissionCheck& check) { return check.state != PermissionState::granted; });
}

QList<CockpitInventoryLine> ContentView::inventoryLines() const {
    const QString apps = m_apps.isLoadingInstalledApps ? analysing : QString::number(m_apps.installedApps.size());
    // Reads as enabled/total, such as 7/19; while the list loads, the placeholder replaces both
    // numbers.
    const QString startup = m_startup.isLoadingStartupItems
                                ? analysing
                                : QString::number(m_startup.startupItemsEnabled) + QStringLiteral("/") +
                                      QString::number(m_startup.startupItems.size());
    // sysconf returns -1 on failure, hence the floor of 1. This line counts configured processors,
    // whereas the CPU graph divides by those online.
    return {
        {QStringLiteral("APPLIS............:"), apps},
        {QStringLiteral("DÉMARRAGE ACTIFS..:"), startup},
        {QStringLiteral("SIGNATURES........:"), signatureCountText(*this)},
        {QStringLiteral("HÔTE..............:"), QSysInfo::machineHostName()},
        {QStringLiteral("CPU LOGIQUES......:"), QString::number(std::max(1L, ::sysconf(_SC_NPROCESSORS_CONF)))},
    };
}

QList<CockpitAlertLine> ContentView::alertLines() const {
    // The flag is computed from the unrounded figure, so 5.04 reads "5.0 GB" and is still raised.
    const double cache = m_telemetry.cacheToCleanGB;
    return {
        // Never green: nothing pending still shows the yellow mark.
        alertTile(QStringLiteral("MAJ EN ATTENTE"), pendingUpdateCount(), 0, -1),
        alertTile(QStringLiteral("AUTORISATIONS NOK"), permissionsToFixCount(), 2, 0),
        cockpitAlertRow(QStringLiteral("CACHE À PURGER"), QString::asprintf("%.1f", cache) + QStringLiteral(" GB"),
                        cache > cacheAlertGB),
        alertTile(QStringLiteral("ÉLÉMENTS DÉMARRAGE"), m_startup.startupItemsEnabled, 25, 12),
    };
}

// "Aucune" stands for no error and is compared exactly, so code that clears the error must store
// this very word; other text is shown behind the prefix.
std::optional<QString> ContentView::errorAlertText() const {
    if (m_shell.lastErrorText == QStringLiteral("Aucune"))
        return std::nullopt;
    return QStringLiteral("ERREUR: ") + m_shell.lastErrorText;
}

QStringList ContentView::journalLines() const {
    QStringList lines;
    // The placeholder needs both lists empty. Mission events are not listed here, so with events
    // but no logs the result is an empty list.
    if (m_shell.missionEvents.isEmpty() && m_shell.systemLogs.isEmpty())
        lines.append(QStringLiteral("- Aucun événement"));
    for (const QString& log : m_shell.systemLogs.mid(0, journalLineCount))
        lines.append(QStringLiteral("» ") + log);
    return lines;
}

// The tests are independent and run in display order, threats first, so several lines can appear
// together. The list is empty when no test applies.
QList<ContentView::CockpitRecommendation> ContentView::cockpitRecommendations() const {
    QList<CockpitRecommendation> advice;
    const CockpitColour yellow{CockpitTone::yellow};
    if (const qsizetype threats = m_deepSearch.malwareFindings.size(); threats > 0)
        advice.append({QStringLiteral("⚠"),
                       QString::number(threats) + QStringLiteral(" menace(s) — ouvrir MALWARE"),
                       {CockpitTone::red}});
    if (const qint64 pending = pendingUpdateCount(); pending > 0)
        advice.append({QStringLiteral("⚠"), QString::number(pending) + QStringLiteral(" MAJ disponibles"), yellow});
    if (m_telemetry.cacheToCleanGB > cacheAlertGB)
        advice.append(
            {QStringLiteral("▲"),
             QStringLiteral("Cache: %1 GB à purger").arg(QString::asprintf("%.1f", m_telemetry.cacheToCleanGB)),
             yellow});
    if (const qint64 toFix = permissionsToFixCount(); toFix > 0)
        advice.append(
            {QStringLiteral("▲"), QString::number(toFix) + QStringLiteral(" autorisation(s) à corriger"), yellow});
    if (m_startup.startupItemsEnabled >= startupAdviceFrom)
        advice.append({QStringLiteral("▲"),
                       QString::number(m_startup.startupItemsEnabled) + QStringLiteral(" éléments au démarrage"),
                       yellow});
    // A notice, not a warning: it comes last and takes the theme colour.
    if (!m_startup.adminSessionEnabled)
        advice.append(
            {QStringLiteral("i"), QStringLiteral("Mode admin inactif — actions limitées"), {CockpitTone::theme, 0.85}});
    return advice;
}
