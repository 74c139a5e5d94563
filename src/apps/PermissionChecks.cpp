// The permission probes, the recheck that also asks for what is missing, and the settings panes.
#include "app/ContentView.h"

#include "platform/Localized.h"
#include "platform/UrlOpener.h"

#include <QTimer>
#include <QUrl>

#include <algorithm>

namespace {

bool anyMissing(const QList<PermissionCheck>& checks, std::initializer_list<PermissionKind> kinds) {
    return std::any_of(checks.cbegin(), checks.cend(), [kinds](const PermissionCheck& check) {
        return check.state != PermissionState::granted &&
               std::find(kinds.begin(), kinds.end(), check.kind) != kinds.end();
    });
}

} // namespace

PermissionCheck ContentView::probePermission(const PermissionCheck& check) const {
    const SystemLayout& layout = m_platform.layout;
    // Without a home folder there is nothing of the user's to read (and its Library path would not be the user's).
    const auto mayRead = [this](const QString& path) {
        return !path.isEmpty() && m_platform.mayRead && m_platform.mayRead(path);
    };
    const bool hasHome = !layout.home.isEmpty();
    bool granted = false;
    switch (check.kind) {
    case PermissionKind::fullDiskAccess: {
        const bool mail = hasHome && mayRead(layout.userPath(layout.userMailRelative));
        const bool systemDatabase = mayRead(layout.systemTccFolder);
        granted = mail || systemDatabase;
        break;
    }
    case PermissionKind::filesAndFolders:
        granted = hasHome && mayRead(layout.home);
        break;
    case PermissionKind::accessibility:
        granted = m_platform.accessibilityTrust && m_platform.accessibilityTrust(false);
        break;
    }
    PermissionCheck probed = check;
    probed.state = granted ? PermissionState::granted : PermissionState::required;
    return probed;
}

void ContentView::refreshPermissionChecks() {
    QList<PermissionCheck> checks;
    for (const PermissionCheck& check : PermissionCheck::initialChecks())
        checks.append(probePermission(check));
    m_startup.permissionChecks = checks;
    markChanged(StateArea::startup);
}

void ContentView::recheckAndRequestPermissions() {
    refreshPermissionChecks();
    const QList<PermissionCheck>& checks = m_startup.permissionChecks;
    if (anyMissing(checks, {PermissionKind::accessibility})) {
        if (m_platform.accessibilityTrust)
            m_platform.accessibilityTrust(true); // the system's own request; its answer is read by the refreshes
        appendSystemLog(QStringLiteral("AUTORISATION: demande Accessibilité déclenchée"));
    }
    if (anyMissing(checks, {PermissionKind::fullDiskAccess, PermissionKind::filesAndFolders})) {
        openFirstURL(PermissionCheck::fullDiskAccessPaneAddresses());
        appendSystemLog(QStringLiteral("AUTORISATION: ouverture Réglages confidentialité"));
    }
    // A second look once the user had a moment to answer the request or flip the switch in the pane.
    QTimer::singleShot(m_platform.layout.permissionRecheckDelay, this, [this] { refreshPermissionChecks(); });
}

void ContentView::openFirstURL(const QStringList& addresses) {
    if (!m_platform.urlOpener)
        return;
    for (const QString& address : addresses) {
        const QUrl url(address, QUrl::StrictMode);
        if (!url.isValid() || url.scheme().isEmpty())
            continue;
        if (m_platform.urlOpener->open(url))
            return;
    }
}

QString ContentView::permissionStateLabel(PermissionState state) {
    switch (state) {
    case PermissionState::granted:
        return Localized::text(QStringLiteral("permission.state.granted"));
    case PermissionState::required:
        return Localized::text(QStringLiteral("permission.state.required"));
    case PermissionState::unknown:
        break;
    }
    return Localized::text(QStringLiteral("permission.state.unknown"));
}
