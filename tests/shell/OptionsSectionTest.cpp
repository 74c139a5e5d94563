/*
 * Drives the options section inside a real MainWindow on faked platform services. Clicks and typed
 * text go in through the widgets, and the effects are read back from the record's settings, from
 * the fakes and from the texts on screen. The widgets follow the record after flush(), so a test
 * acts, flushes and then looks; results that may take longer, such as the login item or the stored
 * key, are polled with waitUntil. Widgets are found through the section's frame, by label or by
 * object name.
 */
#include "app/ContentView.h"
#include "app/OpenAIKeyStore.h"
#include "app/views/OptionsControls.h"
#include "app/views/RetroButton.h"
#include "app/views/RetroField.h"
#include "app/views/RetroRule.h"
#include "app/views/RetroText.h"
#include "app/views/SectionView.h"
#include "shell/DonationPanel.h"
#include "shell/MainPanel.h"
#include "shell/MainWindow.h"
#include "shell/SectionFrame.h"
#include "support/ChangeFlush.h"
#include "support/RetroFont.h"
#include "support/Screenshot.h"
#include "support/SectionFixture.h"
#include "support/TestPlatform.h"
#include "updates/AppUpdateController.h"
#include "updates/views/AppUpdateOptionsBlock.h"

#include <QApplication>
#include <QClipboard>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

class OptionsSectionTest : public WindowFixture {
protected:
    // The fakes are seeded through the base constructor because the window and the record already
    // exist by the time SetUp runs.
    OptionsSectionTest()
        : WindowFixture([](TestPlatform& fakes) {
              fakes.credentials->secrets.insert(OpenAIKeyStore::account(), QStringLiteral("sk-stored-1234"));
              fakes.layout.floppyDumpPassphrase = QStringLiteral("0123456789abcdef0123456789ABCDEF");
              fakes.layout.donationPageAddress = QStringLiteral("https://example.org/don");
          }) {}

    void SetUp() override {
        // A fixed size keeps the layout checks and screenshots comparable between runs.
        window.resize(1280, 820);
        window.show();
        record.selectSection(SidebarSection::options);
        flush();
        // Emptied so that a later check for silence sees just what the test itself caused.
        platform.sound->takePlayed(); // the section switch's own sound
    }

    // The section's own rows; the self-update block's button and the dump buttons are checked on their own.
    QStringList rowTexts() {
        const auto* selfUpdate = frame()->findChild<AppUpdateOptionsBlock*>();
        QStringList texts;
        for (const RetroButton* button : frame()->findChildren<RetroButton*>()) {
            // A row's texts are its mark and its label, so "[X]" and "ICÔNE BARRE MENUS" are
            // joined into one string to compare.
            if (!selfUpdate->isAncestorOf(button) && !button->objectName().endsWith(QStringLiteral("DumpButton")))
                texts.append(button->texts().join(QLatin1Char(' ')));
        }
        return texts;
    }
    // Matches the last text, the label, and not the first, because the mark changes with the
    // setting: the same call finds the interval row at [2H] and at [4H]. Gives null if no label
    // matches, and expects each button in the frame to carry at least one text.
    RetroButton* row(const QString& label) {
        for (RetroButton* button : frame()->findChildren<RetroButton*>()) {
            if (button->texts().last() == label)
                return button;
        }
        return nullptr;
    }
    // Both the type and the object name have to match, otherwise the result is null.
    template <typename T> T* named(const char* name) { return frame()->findChild<T*>(QString::fromLatin1(name)); }
    // The settings status, above the donation block's own.
    QString statusLine() {
        // The first text with this prefix wins. An empty result means that there is no status
        // line.
        for (const RetroText* text : frame()->findChildren<RetroText*>()) {
            if (text->text().startsWith(QStringLiteral("STATUT..............: ")))
                return text->text();
        }
        return {};
    }
};

} // namespace

TEST_F(OptionsSectionTest, ShowsEveryRowWithItsMarkAndRendersTheWholeColumn) {
    // Comparing whole lists checks the order of the rows as well as the marks, which show the
    // settings a fresh record starts with.
    EXPECT_EQ(rowTexts(), (QStringList{
                              "[>] FAIRE UN DON",
                              "[ ] LANCEMENT AU DÉMARRAGE",
                              "[ ] CACHER ICÔNE DOCK",
                              "[X] ICÔNE BARRE MENUS",
                              "[ ] SCAN AUTO MISES À JOUR",
                              "[2H] INTERVALLE SCAN AUTO",
                              "[X] NOTIFICATIONS SYSTÈME RÉTRO",
                              "[ ] ELIZA VIA CHATGPT",
                          }));
    EXPECT_EQ(statusLine(), QStringLiteral("STATUT..............: Prêt."));
    // The whole column, scrolled parts included.
    const QImage column = frame()->grab().toImage();
    // More than the window's 820 pixels, so the grab must include parts that are scrolled out of
    // view.
    EXPECT_GT(column.height(), 900);
    EXPECT_TRUE(saveScreenshot(column, QStringLiteral("options-column")));
    // The frame's border is drawn in the theme's green.
    EXPECT_GT(column.pixelColor(0, column.height() / 2).green(), 100);

    record.setSelectedThemeRaw(QStringLiteral("red"));
    flush();
    const QImage red = frame()->grab().toImage();
    // Comparing two channels of one pixel, instead of an exact colour, lets the shade change as
    // long as red dominates.
    EXPECT_GT(red.pixelColor(0, red.height() / 2).red(), red.pixelColor(0, red.height() / 2).green());
    // The controls Qt draws take the new theme too: the typed text and the dump buttons' fill.
    const QColor typed = named<RetroField>("openAIModelField")->lineEdit()->palette().color(QPalette::Text);
    EXPECT_GT(typed.red(), typed.green());
    const QImage restore = named<RetroButton>("restoreDumpButton")->grab().toImage();
    const QColor fill = restore.pixelColor(3, restore.height() / 2);
    EXPECT_GT(fill.red(), fill.green());
}

TEST_F(OptionsSectionTest, RowsActAndTheStatusLineFollows) {
    // One click moves to the next step: 2H becomes 4H, which the setting holds in minutes as 4 *
    // 60 = 240.
    row(QStringLiteral("INTERVALLE SCAN AUTO"))->click();
    flush();
    EXPECT_EQ(record.setting(Settings::autoUpdateScanIntervalMinutes), 240);
    EXPECT_EQ(statusLine(), QStringLiteral("STATUT..............: Intervalle scan auto: 4H"));
    EXPECT_EQ(row(QStringLiteral("INTERVALLE SCAN AUTO"))->texts().first(), QStringLiteral("[4H]"));

    row(QStringLiteral("LANCEMENT AU DÉMARRAGE"))->click();
    // Polled, since the setting may turn true some event-loop turns after the click.
    ASSERT_TRUE(waitUntil([&] { return record.setting(Settings::launchAtLogin); }));
    EXPECT_TRUE(platform.loginItem->enabled);
    row(QStringLiteral("ELIZA VIA CHATGPT"))->click();
    flush();
    EXPECT_EQ(statusLine(), QStringLiteral("STATUT..............: ELIZA utilise ChatGPT"));
    EXPECT_EQ(row(QStringLiteral("ELIZA VIA CHATGPT"))->texts().first(), QStringLiteral("[X]"));
    // The waiting above decides whether the boot sound has already played, so it is taken out
    // wherever it occurs before the list is required to be empty.
    platform.sound->played.removeAll(RetroSound::boot); // the window's own boot, 0.3 s after it appeared
    EXPECT_TRUE(platform.sound->played.isEmpty());      // the rows play nothing
}

TEST_F(OptionsSectionTest, WithoutTheHelpTheRowsFollowTheDivider) {
    // Searches again on each call, so no pointer is held across the toggle. The cast on the null
    // return gives both returns the same type, which the lambda's deduced return type needs.
    const auto helpTitle = [&] {
        for (RetroText* text : frame()->findChildren<RetroText*>()) {
            if (text->text() == QStringLiteral("AIDE / RACCOURCIS"))
                return text;
        }
        return static_cast<RetroText*>(nullptr);
    };
    ASSERT_TRUE(helpTitle());
    // isVisibleTo() tells whether the title would show if the frame did, so the result depends on
    // the help being hidden and not on the state of the window.
    EXPECT_TRUE(helpTitle()->isVisibleTo(frame()));
    record.toggleHelpPanel();
    flush();
    EXPECT_FALSE(helpTitle()->isVisibleTo(frame()));
    const QList<RetroRule*> dividers = frame()->findChildren<RetroRule*>();
    ASSERT_GE(dividers.size(), 2);
    const QWidget* launch = row(QStringLiteral("LANCEMENT AU DÉMARRAGE"));
    // QRect::bottom() is top + height - 1, so the 1 leads to the first free pixel row: a divider
    // at top 100 with height 2 has its bottom at 101, and the row starts at 102 plus the spacing.
    // Any gap left by the hidden help would break the equality.
    EXPECT_EQ(launch->geometry().top(), dividers[1]->geometry().bottom() + 1 + frame()->view()->items()->spacing());
}

TEST_F(OptionsSectionTest, KeyAndModelFieldsStoreWhatIsTyped) {
    QLineEdit* key = named<RetroField>("openAIAPIKeyField")->lineEdit();
    EXPECT_EQ(key->echoMode(), QLineEdit::Password);
    // The stored key may reach the field after the section is shown, so typing has to wait for it;
    // a late arrival could overwrite the typed text.
    ASSERT_TRUE(waitUntil([&] { return key->text() == QStringLiteral("sk-stored-1234"); }));
    key->selectAll();
    // insert() replaces the selection, so nothing of the old key remains.
    key->insert(QStringLiteral("sk-typed-5678"));
    ASSERT_TRUE(waitUntil([&] {
        return platform.credentials->secrets.value(OpenAIKeyStore::account()) == QStringLiteral("sk-typed-5678");
    }));
    // The key belongs in the credential store alone. All values in the defaults are searched,
    // whatever name they are stored under.
    EXPECT_FALSE(platform.defaults->entries.values().contains(QVariant(QStringLiteral("sk-typed-5678"))));

    QLineEdit* model = named<RetroField>("openAIModelField")->lineEdit();
    EXPECT_EQ(model->text(), QStringLiteral("gpt-4o-mini"));
    model->selectAll();
    model->del();
    // An emptied field is stored as empty and does not fall back to the default model. The
    // trailing space below is likewise stored untrimmed.
    EXPECT_EQ(record.setting(Settings::openAIModel), QString());
    model->insert(QStringLiteral("gpt-x "));
    EXPECT_EQ(record.setting(Settings::openAIModel), QStringLiteral("gpt-x "));
    EXPECT_EQ(key->focusPolicy(), Qt::ClickFocus); // opening the section never takes the keys' focus
}

TEST_F(OptionsSectionTest, FloppyButtonsFollowTheEditorsAndRoundTrip) {
    auto* copy = named<RetroButton>("copyDumpButton");
    auto* restore = named<RetroButton>("restoreDumpButton");
    QPlainTextEdit* exported = named<OptionsEditor>("exportDumpEditor")->editor();
    QPlainTextEdit* imported = named<OptionsEditor>("importDumpEditor")->editor();
    // Both editors start empty, so there is nothing to copy or restore yet.
    EXPECT_FALSE(copy->isEnabled());
    EXPECT_FALSE(restore->isEnabled());
    // Spaces, tabs and line breaks alone count as empty, while a single visible character is
    // enough to enable the button. Whether the text is a valid dump plays no part at this point.
    imported->setPlainText(QStringLiteral("  \n\t\n"));
    flush();
    EXPECT_FALSE(restore->isEnabled());
    imported->setPlainText(QStringLiteral(" x"));
    flush();
    EXPECT_TRUE(restore->isEnabled());

    named<RetroButton>("exportDumpButton")->click();
    flush();
    EXPECT_TRUE(exported->toPlainText().startsWith(QStringLiteral("=== FLOPPY 3.5 SECTOR DUMP / CFG-V1 ===")));
    EXPECT_TRUE(copy->isEnabled());
    EXPECT_TRUE(statusLine().contains(QStringLiteral("Dump disquette exporté (")));
    copy->click();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), exported->toPlainText());

    // Gives the restore something to undo: the dump was exported with the setting off, this turns
    // it on, and restoring must turn it off again.
    record.toggleHideDockIcon();
    imported->setPlainText(QGuiApplication::clipboard()->text());
    flush();
    restore->click();
    flush();
    EXPECT_FALSE(record.setting(Settings::hideDockIcon));
    EXPECT_EQ(statusLine(), QStringLiteral("STATUT..............: Configuration restaurée depuis dump"));
    // A successful restore leaves the imported text in the editor.
    EXPECT_EQ(imported->toPlainText(), QGuiApplication::clipboard()->text());
    saveScreenshot(*frame(), QStringLiteral("options-column-after-export"));
}

TEST_F(OptionsSectionTest, DonationPanelOpensThePageAndClosesBackIntoTheRecord) {
    row(QStringLiteral("FAIRE UN DON"))->click();
    flush();
    auto* presenter = window.findChild<DonationPanelPresenter*>();
    ASSERT_TRUE(presenter);
    DonationPanel* panel = presenter->panel();
    ASSERT_TRUE(panel);
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(panel->width(), 520);
    EXPECT_EQ(panel->noteText(),
              QStringLiteral("LE DON EST OPTIONNEL. TU PEUX FERMER CET ÉCRAN ET CONTINUER À UTILISER L'APP."));
    QStringList texts;
    for (const RetroText* text : panel->findChildren<RetroText*>())
        texts.append(text->text());
    // mid(3, 5) skips the first three texts and takes indexes 3 to 7, the five bullets in their
    // order.
    EXPECT_EQ(texts.mid(3, 5), (QStringList{"• LA MAINTENANCE ET LES CORRECTIFS",
                                            "• DE NOUVELLES FONCTIONS DE NETTOYAGE", "• LES CONTRÔLES DE SÉCURITÉ",
                                            "• LA SIGNATURE ET LA DISTRIBUTION DE L'APP", "• LE CAFÉ DU DÉVELOPPEUR"}));
    EXPECT_TRUE(saveScreenshot(*panel, QStringLiteral("donation-panel")));

    panel->openButton()->click();
    EXPECT_EQ(panel->noteText(),
              QStringLiteral("MERCI POUR LE SOUTIEN. TOUTES LES FONCTIONS RESTENT ACCESSIBLES À TOUS."));
    EXPECT_EQ(platform.urlOpener->opened.size(), 1);
    panel->closeButton()->click();
    flush();
    EXPECT_FALSE(record.settingsState().showingDonationPanel);
    // The panel may go away later than the flag is cleared. Waiting for it ensures that the next
    // presentation gets a new panel, and `panel` must not be used from here on.
    ASSERT_TRUE(waitUntil([&] { return presenter->panel() == nullptr; }));

    // A new panel remembers the page was opened.
    record.presentDonationPanel();
    flush();
    ASSERT_TRUE(presenter->panel());
    EXPECT_EQ(presenter->panel()->noteText(),
              QStringLiteral("MERCI POUR LE SOUTIEN. TOUTES LES FONCTIONS RESTENT ACCESSIBLES À TOUS."));
    // Leaving by reject() instead of the close button must clear the record's flag as well.
    presenter->panel()->reject();
    flush();
    EXPECT_FALSE(record.settingsState().showingDonationPanel);
}

TEST_F(OptionsSectionTest, TypedKeysStayInAFieldUntilEscapeHandsThemBack) {
    window.activateWindow();
    QApplication::setActiveWindow(&window);
    // Key events depend on the focused window and on the record's key monitor, so both have to be
    // in place before the first key is sent.
    ASSERT_TRUE(waitUntil([this] { return QGuiApplication::focusWindow() == window.windowHandle(); }));
    ASSERT_TRUE(waitUntil([this] { return record.hasKeyMonitor(); }));
    // The list type is written out because a QLineEdit pointer and a QPlainTextEdit pointer do not
    // deduce to a common element type.
    for (QWidget* control : std::initializer_list<QWidget*>{named<RetroField>("openAIModelField")->lineEdit(),
                                                            named<OptionsEditor>("importDumpEditor")->editor()}) {
        QTest::mouseClick(control, Qt::LeftButton);
        ASSERT_TRUE(control->hasFocus());
        // "1" is also the shortcut for the dashboard, as the end of the test shows. With the focus
        // in a field it has to arrive as text and leave the section alone.
        QTest::keyClicks(control, QStringLiteral("1"));
        EXPECT_EQ(record.selectedSection(), SidebarSection::options);
        QTest::keyClick(control, Qt::Key_Escape);
        EXPECT_FALSE(control->hasFocus());
    }
    // mouseClick hits the middle of the field, past the end of the short text, so the digit is
    // appended to the default model name.
    EXPECT_EQ(record.setting(Settings::openAIModel), QStringLiteral("gpt-4o-mini1"));
    EXPECT_EQ(record.settingsState().floppyDumpImportText, QStringLiteral("1"));
    // No field has the focus any more, so the same key now switches the section.
    QTest::keyClick(window.windowHandle(), Qt::Key_1);
    EXPECT_EQ(record.selectedSection(), SidebarSection::dashboard);
}
