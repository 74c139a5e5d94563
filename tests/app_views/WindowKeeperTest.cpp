/*
 * Checks how the main window is hidden and brought back, and how a second launch reaches the
 * first. The keeper tests run WindowKeeper against fakes that record calls instead of touching a
 * desktop: a window must be captured before closing it turns into hiding, and showing it undoes
 * that. The instance tests use real sockets, folders and permissions in temporary directories,
 * including a server run by another user in a child process. Work put off to the event loop is
 * awaited with waitUntil, so tests can check both before and after it happens.
 */
#include "app/WindowKeeper.h"
#include "app/ContentView.h"
#include "app/SingleInstance.h"
#include "support/TestPlatform.h"

#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QTemporaryDir>

#include <atomic>
#include <cstring>
#include <thread>

#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

// Holds plain state that tests read and set directly. Hiding also takes the key status away, while
// minimizing leaves the window visible.
class FakeWindow final : public WindowHost {
public:
    bool isVisible() const override { return visible; }
    bool isMinimized() const override { return minimized; }
    bool isKeyWindow() const override { return key; }
    void orderOut() override {
        visible = false;
        key = false;
    }
    void miniaturize() override { minimized = true; }
    void deminiaturize() override { minimized = false; }
    // Leaves minimized alone, so a minimized window comes back fully only if the keeper calls
    // deminiaturize as well.
    void makeKeyAndOrderFront() override {
        visible = true;
        key = true;
        ++broughtToFront;
    }
    void setSkipTaskbar(bool skip) override { skipTaskbar = skip; }

    bool visible = true;
    bool minimized = false;
    bool key = true;
    bool skipTaskbar = false;
    int broughtToFront = 0;
};

class FakeWindowSystem final : public WindowSystem {
public:
    // The pointers are borrowed. The windows are held by unique_ptr, so their addresses stay valid
    // when owned grows.
    QList<WindowHost*> windows() const override {
        QList<WindowHost*> result;
        for (const auto& window : owned)
            result.append(window.get());
        return result;
    }
    void openNewMainWindow() override { ++newWindowRequests; }
    void activateApplication() override { ++activations; }
    // Every call is recorded, repeats included, so tests can check the order and the number of
    // calls.
    void applyActivationPolicy(ActivationPolicy policy) override { policies.append(policy); }

    FakeWindow* add() {
        owned.push_back(std::make_unique<FakeWindow>());
        return owned.back().get();
    }

    std::vector<std::unique_ptr<FakeWindow>> owned;
    int newWindowRequests = 0;
    int activations = 0;
    QList<ActivationPolicy> policies;
};

struct KeeperFixture {
    WindowKeeper keeper;
    std::shared_ptr<FakeWindowSystem> system = std::make_shared<FakeWindowSystem>();
    std::shared_ptr<MemoryDefaultsStore> defaults = std::make_shared<MemoryDefaultsStore>();

    bool trayItemShown = true;

    KeeperFixture() {
        keeper.setWindowSystem(system);
        keeper.setDefaults(defaults);
        // Looks at the member at each check, so a test may change trayItemShown at any time. It
        // holds this, so a fixture must stay where it was built.
        keeper.setTrayItemCheck([this] { return trayItemShown; });
    }
};

TEST(WindowKeeper, CloseHidesOnlyWhereATrayItemLeavesAWayBack) {
    struct Case {
        bool trayItemShown;
        bool dockIconHidden;
        bool hidden; // else minimized, visible in the taskbar
    };
    // A hidden dock icon without a tray item would leave no way back but a second launch: the taskbar entry stays.
    const Case cases[] = {{true, false, true}, {true, true, true}, {false, true, false}, {false, false, false}};
    for (const Case& c : cases) {
        KeeperFixture f;
        f.trayItemShown = c.trayItemShown;
        f.defaults->setValue(QStringLiteral("settings.hideDockIcon"), c.dockIconHidden);
        FakeWindow* window = f.system->add();
        f.keeper.captureMainWindow();
        // The decision is hide even where the window is only minimized: it tells the caller not to
        // close it.
        EXPECT_EQ(f.keeper.windowShouldClose(window), WindowKeeper::CloseDecision::hide);
        EXPECT_EQ(window->visible, !c.hidden) << c.trayItemShown << c.dockIconHidden;
        EXPECT_EQ(window->minimized, !c.hidden) << c.trayItemShown << c.dockIconHidden;
        // Has to undo both ways of putting the window away.
        f.keeper.showMainWindow();
        EXPECT_TRUE(window->visible && !window->minimized);
    }
}

TEST(WindowKeeper, BeforeTheCaptureAWindowReallyCloses) {
    KeeperFixture f;
    FakeWindow* window = f.system->add();
    // Nothing was captured, so the keeper does not hold the window back, although it exists and a
    // tray item is shown.
    EXPECT_EQ(f.keeper.windowShouldClose(window), WindowKeeper::CloseDecision::close);
    EXPECT_FALSE(f.keeper.didCapture());
}

TEST(WindowKeeper, CaptureWaitsForAWindowThenHappensOnce) {
    KeeperFixture f;
    f.keeper.captureMainWindow(); // no window yet: a later call tries again
    EXPECT_FALSE(f.keeper.didCapture());
    FakeWindow* first = f.system->add();
    f.keeper.captureMainWindow();
    EXPECT_TRUE(f.keeper.didCapture());
    EXPECT_EQ(f.keeper.mainWindow(), first);

    FakeWindow* later = f.system->add();
    f.keeper.captureMainWindow();
    // A second capture does not move on to another window.
    EXPECT_EQ(f.keeper.mainWindow(), first);
    EXPECT_EQ(f.keeper.windowShouldClose(first), WindowKeeper::CloseDecision::hide);
    EXPECT_FALSE(first->visible);
    EXPECT_EQ(f.keeper.windowShouldClose(later), WindowKeeper::CloseDecision::close); // never captured
}

TEST(WindowKeeper, ShowBringsTheHiddenWindowBackDeminiaturized) {
    KeeperFixture f;
    FakeWindow* window = f.system->add();
    f.keeper.captureMainWindow();
    f.keeper.windowShouldClose(window);
    // Set by hand, because with a tray item closing hides without minimizing. The window is now
    // both hidden and minimized, and one show must undo both.
    window->minimized = true;
    f.keeper.showMainWindow();
    EXPECT_TRUE(window->visible);
    EXPECT_FALSE(window->minimized);
    EXPECT_EQ(window->broughtToFront, 1);
    EXPECT_EQ(f.system->activations, 1);
    EXPECT_EQ(f.system->newWindowRequests, 0);

    f.keeper.showMainWindow(); // already key and visible: not ordered again
    EXPECT_EQ(window->broughtToFront, 1);
}

TEST(WindowKeeper, ShowWithoutAnyWindowAsksForANewOne) {
    KeeperFixture f;
    f.keeper.showMainWindow();
    // No window was captured and none exists, so the keeper can only ask the system for one.
    EXPECT_EQ(f.system->newWindowRequests, 1);
}

TEST(WindowKeeper, ShowWithHiddenDockIconIsRegularBrieflyThenAccessory) {
    KeeperFixture f;
    f.system->add();
    f.keeper.captureMainWindow();
    f.defaults->setValue(QStringLiteral("settings.hideDockIcon"), true);
    f.keeper.setActivationPolicy(ActivationPolicy::accessory);
    f.keeper.showMainWindow();
    // Read before the event loop runs, so the brief regular phase is still in force.
    EXPECT_EQ(f.keeper.activationPolicy(), ActivationPolicy::regular);
    EXPECT_TRUE(waitUntil([&] { return f.keeper.activationPolicy() == ActivationPolicy::accessory; }));
    // The first entry is the call above, the second comes from showing the window, the third from
    // the delayed return.
    EXPECT_EQ(f.system->policies, (QList<ActivationPolicy>{ActivationPolicy::accessory, ActivationPolicy::regular,
                                                           ActivationPolicy::accessory}));

    f.defaults->setValue(QStringLiteral("settings.hideDockIcon"), false);
    f.keeper.setActivationPolicy(ActivationPolicy::regular);
    f.keeper.showMainWindow();
    // Gives queued work a turn first, so a return to accessory already waiting there would be
    // seen.
    QCoreApplication::processEvents();
    EXPECT_EQ(f.keeper.activationPolicy(), ActivationPolicy::regular);
}

TEST(WindowKeeper, TheTaskbarEntryGoesOnlyWhileATrayItemShows) {
    KeeperFixture f;
    f.trayItemShown = false;
    f.keeper.setActivationPolicy(ActivationPolicy::accessory);
    // The keeper keeps the policy it was asked for, while the system is told regular as long as no
    // tray item shows.
    EXPECT_EQ(f.keeper.activationPolicy(), ActivationPolicy::accessory);
    f.trayItemShown = true; // the panel came up after the program
    f.keeper.trayItemChanged();
    f.trayItemShown = false;
    f.keeper.trayItemChanged();
    // One entry per step: regular without a tray item, accessory once it appears, regular again
    // when it is gone.
    EXPECT_EQ(f.system->policies, (QList<ActivationPolicy>{ActivationPolicy::regular, ActivationPolicy::accessory,
                                                           ActivationPolicy::regular}));
}

TEST(DockIconPolicy, AppliesLaterAndOnlyWhenItChanges) {
    auto system = std::make_shared<FakeWindowSystem>();
    TestPlatform test;
    Platform platform = test.platform();
    // Replaced in a copy of the test platform before the record is built from it, so the record's
    // keeper talks to this fake.
    platform.windowSystem = system;
    ContentView record(platform);
    WindowKeeper& keeper = record.windowKeeper();
    record.applyDockIconVisibility(false); // already in force: nothing scheduled
    record.applyDockIconVisibility(true);
    EXPECT_EQ(keeper.activationPolicy(), ActivationPolicy::regular); // not before the caller returns
    EXPECT_TRUE(waitUntil([&] { return keeper.activationPolicy() == ActivationPolicy::accessory; }));
    // No tray item here: the window keeps its taskbar entry, so the system is told the regular policy, once.
    EXPECT_EQ(system->policies, QList<ActivationPolicy>{ActivationPolicy::regular});
}

TEST(SingleInstance, ASecondLaunchAsksTheFirstToShowItsWindow) {
    QTemporaryDir folder;
    // A socket in a temporary folder cannot clash with a program running on the same machine.
    const QString name = folder.filePath(QStringLiteral("instance.sock"));
    SingleInstance first(name);
    EXPECT_FALSE(first.notifyRunningInstance(200)); // nobody runs yet
    int showRequests = 0;
    ASSERT_TRUE(first.listen([&] { ++showRequests; }));

    // The second launch blocks while it talks, so it runs on its own thread like a separate process would.
    std::atomic<bool> answered = false;
    std::thread second([&] {
        SingleInstance launch(name);
        answered = launch.notifyRunningInstance(2000);
    });
    // Must come before the join: the first instance is served by this thread's event loop, and
    // blocking here would leave the request waiting.
    EXPECT_TRUE(waitUntil([&] { return showRequests == 1; }));
    second.join();
    // Read after the join, when the second launch has stored its result.
    EXPECT_TRUE(answered);
}

TEST(SingleInstance, AnythingButTheShowRequestIsIgnoredAndAStaleSocketIsTakenOver) {
    QTemporaryDir folder;
    const QString name = folder.filePath(QStringLiteral("instance.sock"));
    {
        // An ordinary file where the socket should go; listen has to replace it instead of failing
        // because the name is taken.
        QFile leftOver(name); // what a crashed run leaves behind
        ASSERT_TRUE(leftOver.open(QIODevice::WriteOnly));
    }
    SingleInstance first(name);
    int showRequests = 0;
    ASSERT_TRUE(first.listen([&] { ++showRequests; }));

    std::thread peer([&] {
        QLocalSocket socket;
        socket.connectToServer(name);
        if (socket.waitForConnected(2000)) {
            socket.write("quit\n");
            socket.waitForBytesWritten(2000);
            socket.disconnectFromServer();
        }
    });
    // Joining first is fine here: connecting and writing need no reply, so the peer can finish
    // before this thread serves it.
    peer.join();
    // There is no event to wait for when nothing should happen, so the loop gets up to twenty
    // turns of at most 10 ms to deliver the bytes.
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_EQ(showRequests, 0);
}

} // namespace

TEST(SingleInstance, TheFallbackFolderMustBeTheUsersOwnPrivateFolder) {
    QTemporaryDir root;
    const QString created = root.filePath(QStringLiteral("created"));
    EXPECT_EQ(SingleInstance::privateFolder(created), created);
    struct stat info {};
    // lstat does not follow links, so it describes the entry itself.
    ASSERT_EQ(::lstat(QFile::encodeName(created).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    EXPECT_EQ(SingleInstance::privateFolder(created), created); // an existing good one is used again

    const QString open = root.filePath(QStringLiteral("open"));
    ASSERT_EQ(::mkdir(QFile::encodeName(open).constData(), 0700), 0);
    // The mode is set separately, because mkdir leaves out the bits of the process's umask.
    ASSERT_EQ(::chmod(QFile::encodeName(open).constData(), 0755), 0);
    const QString linked = root.filePath(QStringLiteral("linked"));
    // Points at the folder accepted above, so being a link is the only reason left to refuse it.
    ASSERT_TRUE(QFile::link(created, linked));
    const QString file = root.filePath(QStringLiteral("file"));
    QFile(file).open(QIODevice::WriteOnly);
    // One folder others can read, one link and one plain file; a refusal is an empty path.
    for (const QString& refused : {open, linked, file})
        EXPECT_TRUE(SingleInstance::privateFolder(refused).isEmpty()) << refused.toStdString();

    // Another user's folder can only be made by someone allowed to give files away, as CI's root is.
    const QString foreign = root.filePath(QStringLiteral("foreign"));
    ASSERT_EQ(::mkdir(QFile::encodeName(foreign).constData(), 0700), 0);
    if (::chown(QFile::encodeName(foreign).constData(), ::getuid() + 1, ::getgid()) == 0) {
        EXPECT_TRUE(SingleInstance::privateFolder(foreign).isEmpty());
    }
}

// The socket must outlive every cleaning: it goes to the runtime folder when that is private and no zone holds
// it, else to the user's state folder, and never into a folder a cleaning empties.
TEST(SingleInstance, TheSocketLivesWhereNoCleaningReachesIt) {
    QTemporaryDir root;
    const QString runtime = root.filePath(QStringLiteral("runtime"));
    const QString openRuntime = root.filePath(QStringLiteral("open-runtime"));
    const QString temporary = root.filePath(QStringLiteral("tmp"));
    // Not created here, so a name inside it also means that serverNameFor made the missing
    // folders.
    const QString state = root.filePath(QStringLiteral("home/.local/state"));
    for (const QString& folder : {runtime, openRuntime, temporary})
        ASSERT_EQ(::mkdir(QFile::encodeName(folder).constData(), 0700), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(openRuntime).constData(), 0755), 0);
    const QString linkToTemporary = root.filePath(QStringLiteral("link-to-tmp"));
    ASSERT_TRUE(QFile::link(temporary, linkToTemporary));
    // The socket gets a folder of its own below the state folder, and it is that folder whose mode
    // is checked.
    const QString inState = state + QStringLiteral("/Tidewright/tidewright.sock");
    struct Case {
        const char* what;
        QString runtime;
        QString state;
        QString expected;
    };
    // The last row reaches the temporary zone through a link, so the real location counts and not
    // the text of the path. With no runtime folder to use instead, no name is left and the result
    // is empty.
    const Case cases[] = {
        {"private runtime folder", runtime, state, runtime + QStringLiteral("/tidewright.sock")},
        {"no runtime folder", QString(), state, inState},
        {"runtime folder open to others", openRuntime, state, inState},
        {"runtime folder in the temporary zone", temporary + QStringLiteral("/runtime-me"), state, inState},
        {"state folder in the temporary zone", QString(), linkToTemporary + QStringLiteral("/state"), QString()},
    };
    for (const Case& c : cases) {
        const QString name = SingleInstance::serverNameFor(c.runtime, c.state, {temporary});
        EXPECT_EQ(name, c.expected) << c.what;
        // An empty name has no folder to look at. Otherwise the folder must exist by now and be
        // open to its owner only.
        if (!c.expected.isEmpty()) {
            struct stat info {};
            ASSERT_EQ(::lstat(QFile::encodeName(QFileInfo(name).path()).constData(), &info), 0) << c.what;
            EXPECT_EQ(info.st_mode & 0777, 0700u) << c.what;
        }
    }
}

TEST(SingleInstance, AServerOfAnotherUserIsNeverObeyed) {
    // Changing to another user needs root, so ordinary runs skip the test.
    if (::getuid() != 0)
        GTEST_SKIP() << "only root can run a server as another user";
    QTemporaryDir root;
    const QString shared = root.filePath(QStringLiteral("shared"));
    ASSERT_EQ(::mkdir(QFile::encodeName(shared).constData(), 0777), 0);
    // Opened to all explicitly, because the umask may have narrowed the mkdir above and the other
    // user must create the socket here.
    ASSERT_EQ(::chmod(QFile::encodeName(shared).constData(), 0777), 0);
    // A QTemporaryDir is open to its owner only; without this the other user could not pass
    // through it to reach shared.
    ASSERT_EQ(::chmod(QFile::encodeName(root.path()).constData(), 0755), 0);
    // Encoded before the fork, so the child needs no allocation to use it.
    const QByteArray socketPath = QFile::encodeName(shared + QStringLiteral("/instance.sock"));

    // The child sends one byte through this pipe once it listens, so the parent does not connect
    // too early.
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Only system calls from here on: the test process has other threads.
        ::close(ready[0]);
        // The group goes first: once the user has changed, the process may no longer change its
        // group. Leaving by _exit skips the exit handlers copied from the test process.
        if (::setgid(65534) != 0 || ::setuid(65534) != 0)
            ::_exit(1);
        const int server = ::socket(AF_UNIX, SOCK_STREAM, 0);
        // Starts zeroed, so a path shorter than sun_path ends in a null byte after the copy.
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path, socketPath.constData(), size_t(socketPath.size()));
        if (::bind(server, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(server, 4) != 0)
            ::_exit(2);
        (void)::write(ready[1], "r", 1);
        ::alarm(10);
        // Accepts and reads without ever replying. The loop has no end of its own: the parent
        // kills the child, or the alarm ends it after ten seconds.
        for (;;) {
            const int peer = ::accept(server, nullptr, nullptr);
            char buffer[16];
            // Reads until the peer closes, so connecting and sending work as with any server.
            while (peer >= 0 && ::read(peer, buffer, sizeof buffer) > 0) {
            }
            if (peer >= 0)
                ::close(peer);
        }
    }
    ::close(ready[1]);
    char byte = 0;
    // Blocks until the byte comes. The parent has closed its own write end, so a child that exits
    // early makes read return 0 instead of waiting for ever.
    const bool listening = ::read(ready[0], &byte, 1) == 1;
    ::close(ready[0]);

    // Starts as true, so only a refusal by notifyRunningInstance can make the last check pass.
    bool answered = true;
    if (listening) {
        SingleInstance launch(QFile::decodeName(socketPath));
        answered = launch.notifyRunningInstance(1000);
    }
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    // Checked only after the child is killed and reaped, because a failing ASSERT leaves the test
    // at once and would leave it running.
    ASSERT_TRUE(listening);
    EXPECT_FALSE(answered);
}
