// The donation block and panel: a free program inviting a donation. The stored flag only picks texts; it gates
// nothing.
#include "app/ContentView.h"

#include "platform/Localized.h"
#include "platform/UrlOpener.h"

#include <QUrl>

bool ContentView::donationPageOpened() const {
    return setting(Settings::donationLinkOpened);
}

QString ContentView::supportStatusText() const {
    return Localized::text(donationPageOpened() ? QStringLiteral("support.status.visited")
                                                : QStringLiteral("support.status.free"));
}

void ContentView::presentDonationPanel() {
    if (m_settings.showingDonationPanel)
        return;
    m_settings.showingDonationPanel = true;
    markChanged(StateArea::settings);
}

void ContentView::dismissDonationPanel() {
    if (!m_settings.showingDonationPanel)
        return;
    m_settings.showingDonationPanel = false;
    markChanged(StateArea::settings);
}

bool ContentView::openDonationPage() {
    const QUrl address(m_platform.layout.donationPageAddress, QUrl::StrictMode);
    if (!address.isValid() || address.scheme() != QLatin1String("https") || address.host().isEmpty())
        return false;
    setSetting(Settings::donationLinkOpened, true);
    // Whether the browser managed to show the page is not looked at: the invitation was taken up.
    if (m_platform.urlOpener)
        m_platform.urlOpener->open(address);
    return true;
}
