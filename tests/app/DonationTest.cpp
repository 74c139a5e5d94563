/*
 * Checks how ContentView offers a donation page through the fake platform: a usable address goes
 * to the URL opener and is remembered in the stored defaults, and a refused address leaves both
 * untouched. The remembered flag then selects the support status text.
 */
#include "app/ContentView.h"
#include "support/TestPlatform.h"

#include <gtest/gtest.h>

TEST(Donation, OpeningThePageIsRememberedAndOnlyChangesTheTexts) {
    TestPlatform fakes;
    fakes.layout.donationPageAddress = QStringLiteral("https://example.org/don?from=tidewright");
    ContentView record(fakes.platform());
    EXPECT_FALSE(record.donationPageOpened());
    EXPECT_EQ(record.supportStatusText(), QStringLiteral("GRATUIT / DON OPTIONNEL"));

    record.presentDonationPanel();
    EXPECT_TRUE(record.settingsState().showingDonationPanel);
    fakes.urlOpener->answer = false; // the browser did not come up: the page still counts as offered
    EXPECT_TRUE(record.openDonationPage());
    EXPECT_EQ(fakes.urlOpener->opened, QList<QUrl>{QUrl(QStringLiteral("https://example.org/don?from=tidewright"))});
    EXPECT_TRUE(fakes.defaults->entries.value(QStringLiteral("support.donationLinkOpened")).toBool());
    EXPECT_EQ(record.supportStatusText(), QStringLiteral("SOUTIEN REÇU, MERCI"));
    record.dismissDonationPanel();
    EXPECT_FALSE(record.settingsState().showingDonationPanel);
}

TEST(Donation, OnlyAnHttpsAddressIsOpened) {
    // The refused values cover a wrong scheme, an empty text, https without a host and a host with
    // a space in it. A refusal returns false before the opener is called, so the opened flag stays
    // unset too.
    for (const char* address : {"http://example.org/don", "", "file:///etc/passwd", "https://", "javascript:alert(1)",
                                "https://exa mple.org/"}) {
        TestPlatform fakes;
        fakes.layout.donationPageAddress = QString::fromLatin1(address);
        ContentView record(fakes.platform());
        EXPECT_FALSE(record.openDonationPage()) << address;
        EXPECT_TRUE(fakes.urlOpener->opened.isEmpty()) << address;
        EXPECT_FALSE(record.donationPageOpened()) << address;
    }
}
