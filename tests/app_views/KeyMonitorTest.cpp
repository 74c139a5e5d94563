/*
 * Sends synthetic key events to a window and checks which keys the record's key monitor consumes
 * and which go on to the focused widget. The fixture shows a recording widget and a text field in
 * one window, waits for the focus to settle, and only then installs the monitor. Tests call press,
 * which sends both stages of a key and returns what became of them, then read the effect from the
 * record: the selected section, the help panel or the log. The focused widget matters: shortcuts
 * act while the recorder has the focus, but are typed as text in the field.
 */
#include "app/ContentView.h"
#include "support/RecordTestAccess.h"
#include "support/TestPlatform.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

// A focusable widget that records the key presses that reach it.
class KeyRecorder final : public QWidget {
public:
    KeyRecorder() { setFocusPolicy(Qt::StrongFocus); }
    QList<int> received;

protected:
    void keyPressEvent(QKeyEvent* event) override {
        received.append(event->key());
        // Recorded first, then ignored: the key still counts as unhandled to Qt, and reachedWidget
        // is judged from the list instead of the accepted flag.
        event->ignore();
    }
};

// On the recorder a consumed key gives {true, false} and a passed one {false, true}. A QLineEdit
// accepts the override of printable keys by itself, so there overrideClaimed says nothing about
// the monitor.
struct Delivery {
    bool overrideClaimed; // the shortcut-override stage was accepted (no shortcut fires)
    bool reachedWidget;   // the key press went on to the focused widget
};

class KeyMonitorTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto* layout = new QVBoxLayout(&window);
        recorder = new KeyRecorder;
        field = new QLineEdit;
        layout->addWidget(recorder);
        layout->addWidget(field);
        window.show();
        window.activateWindow();
        QApplication::setActiveWindow(&window);
        // The monitor asks the focus window which object has the focus, as it does for real key events.
        ASSERT_TRUE(waitUntil([this] { return QGuiApplication::focusWindow() == window.windowHandle(); }));
        focus(recorder);
        record.installKeyMonitor();
    }
    // Runs while record and window still exist. After the test that removes the monitor itself,
    // this is a second removal.
    void TearDown() override { record.removeKeyMonitor(); }

    void focus(QWidget* widget) {
        widget->setFocus();
        ASSERT_TRUE(waitUntil([widget] { return QGuiApplication::focusObject() == widget; }));
    }

    // Delivers one key the way the window system does: shortcut override first, then the key press.
    Delivery press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, const QString& text = {}) {
        QWidget* target = QApplication::focusWidget();
        // The recorder keeps keys from earlier presses, so arrival is seen as growth of the list,
        // not as a non-empty list.
        const qsizetype before = recorder->received.size();
        QKeyEvent override(QEvent::ShortcutOverride, key, modifiers, text);
        // The flag must start as ignored, because finding it accepted after the send is what
        // counts as claimed.
        override.ignore();
        QCoreApplication::sendEvent(target, &override);
        QKeyEvent keyPress(QEvent::KeyPress, key, modifiers, text);
        QCoreApplication::sendEvent(target, &keyPress);
        // The field is judged by its text: typing "r" after "1" gives "1r", which ends with "r". A
        // key without text, such as F1, therefore reports false there whatever happened to it.
        const bool reached =
            target == field ? field->text().endsWith(text) && !text.isEmpty() : recorder->received.size() > before;
        return {override.isAccepted(), reached};
    }

    // Order matters: record is built from platform, and members are destroyed in reverse, so the
    // window goes first and platform last.
    TestPlatform platform;
    ContentView record{platform.platform()};
    QWidget window;
    KeyRecorder* recorder = nullptr;
    QLineEdit* field = nullptr;
};

TEST_F(KeyMonitorTest, DigitsSelectSectionsWithOrWithoutModifiers) {
    struct Case {
        int key;
        Qt::KeyboardModifiers modifiers;
        SidebarSection expected;
    };
    // Each row expects a different section from the row before, and the first starts from
    // dashboard, so a key without effect fails its row.
    const Case cases[] = {
        {Qt::Key_5, Qt::NoModifier, SidebarSection::storage},
        {Qt::Key_9, Qt::NoModifier, SidebarSection::options},
        {Qt::Key_1, Qt::ControlModifier, SidebarSection::dashboard}, // Ctrl-1 selects like 1
        {Qt::Key_2, Qt::AltModifier, SidebarSection::updates},
        {Qt::Key_3, Qt::KeypadModifier, SidebarSection::uninstaller},
        {Qt::Key_8, Qt::ShiftModifier | Qt::ControlModifier, SidebarSection::permissions},
    };
    for (const auto& c : cases) {
        const Delivery delivery = press(c.key, c.modifiers);
        EXPECT_TRUE(delivery.overrideClaimed) << c.key;
        EXPECT_FALSE(delivery.reachedWidget) << c.key;
        EXPECT_EQ(record.selectedSection(), c.expected) << c.key;
    }
}

TEST_F(KeyMonitorTest, HelpKeysToggleOncePerPressAndLogTheNewState) {
    ASSERT_TRUE(record.shell().showHelpPanel);
    const Delivery f1 = press(Qt::Key_F1);
    EXPECT_TRUE(f1.overrideClaimed);
    EXPECT_FALSE(f1.reachedWidget);
    EXPECT_FALSE(record.shell().showHelpPanel);
    // press sent two events for F1; a single entry shows that only one of the stages toggles.
    ASSERT_EQ(record.systemLogs().size(), 1);
    EXPECT_TRUE(record.systemLogs().first().endsWith(QStringLiteral("] AIDE: NON")));

    press(Qt::Key_Question, Qt::ShiftModifier, QStringLiteral("?"));
    EXPECT_TRUE(record.shell().showHelpPanel);
    // The newest entry is at the front, so first() now reads the second toggle.
    ASSERT_EQ(record.systemLogs().size(), 2);
    EXPECT_TRUE(record.systemLogs().first().endsWith(QStringLiteral("] AIDE: OUI")));
}

TEST_F(KeyMonitorTest, ActionKeysAreConsumedAndOtherKeysPassUnchanged) {
    struct Case {
        int key;
        Qt::KeyboardModifiers modifiers;
        bool consumed;
    };
    // Modifiers do not free S or U, yet Ctrl-Q, Ctrl-W and Alt-F4 must stay unclaimed so that
    // ordinary shortcuts can still use them.
    const Case cases[] = {
        {Qt::Key_U, Qt::NoModifier, true},       {Qt::Key_R, Qt::NoModifier, true},
        {Qt::Key_S, Qt::NoModifier, true},       {Qt::Key_S, Qt::ControlModifier, true},
        {Qt::Key_U, Qt::ShiftModifier, true},    {Qt::Key_Q, Qt::ControlModifier, false},
        {Qt::Key_W, Qt::ControlModifier, false}, {Qt::Key_0, Qt::NoModifier, false},
        {Qt::Key_A, Qt::NoModifier, false},      {Qt::Key_F2, Qt::NoModifier, false},
        {Qt::Key_F4, Qt::AltModifier, false},    {Qt::Key_Return, Qt::NoModifier, false},
    };
    for (const auto& c : cases) {
        const Delivery delivery = press(c.key, c.modifiers);
        EXPECT_EQ(delivery.overrideClaimed, c.consumed) << c.key;
        EXPECT_EQ(delivery.reachedWidget, !c.consumed) << c.key;
    }
}

TEST_F(KeyMonitorTest, UpdateKeyDuringARunningScanIsConsumedWithoutEffect) {
    // Only the flag is set, no scan runs; it must still be set after the key, with nothing logged.
    RecordTestAccess::updates(record).isCheckingUpdates = true;
    const Delivery delivery = press(Qt::Key_U);
    EXPECT_TRUE(delivery.overrideClaimed);
    EXPECT_FALSE(delivery.reachedWidget);
    EXPECT_TRUE(record.updates().isCheckingUpdates);
    EXPECT_TRUE(record.systemLogs().isEmpty());
}

TEST_F(KeyMonitorTest, EveryKeyGoesToAFocusedTextField) {
    focus(field);
    struct Case {
        int key;
        const char* text;
    };
    // The field inserts the event's text, not its key code, so Key_U with "U" adds a capital; the
    // five rows add up to "1rs?U".
    const Case cases[] = {
        {Qt::Key_1, "1"}, {Qt::Key_R, "r"}, {Qt::Key_S, "s"}, {Qt::Key_Question, "?"}, {Qt::Key_U, "U"}};
    for (const auto& c : cases) {
        const Delivery delivery = press(c.key, Qt::NoModifier, QString::fromLatin1(c.text));
        EXPECT_TRUE(delivery.reachedWidget) << c.text;
    }
    EXPECT_EQ(field->text(), QStringLiteral("1rs?U"));
    press(Qt::Key_F1);
    EXPECT_TRUE(record.shell().showHelpPanel);
    EXPECT_EQ(record.selectedSection(), SidebarSection::dashboard);
    EXPECT_TRUE(record.systemLogs().isEmpty());
}

TEST_F(KeyMonitorTest, RemovedMonitorLetsKeysThroughAndInstallIsIdempotent) {
    record.installKeyMonitor(); // a second boot sequence
    // Two installed monitors would toggle twice and leave two log entries.
    press(Qt::Key_F1);
    EXPECT_EQ(record.systemLogs().size(), 1); // one monitor, one toggle
    record.removeKeyMonitor();
    EXPECT_FALSE(record.hasKeyMonitor());
    const Delivery delivery = press(Qt::Key_5);
    EXPECT_FALSE(delivery.overrideClaimed);
    EXPECT_TRUE(delivery.reachedWidget);
    EXPECT_EQ(record.selectedSection(), SidebarSection::dashboard);
}

} // namespace
