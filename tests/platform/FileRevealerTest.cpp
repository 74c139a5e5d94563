/*
 * Runs DBusFileRevealer against a fake file manager on a private bus and checks what arrives there
 * and what reveal() returns. The suite starts one dbus-daemon and keeps its address in a static;
 * each test connects to it under the name "revealer", while the fake is served under
 * "file-manager". A call travels from the test's thread through the daemon to the fake's thread,
 * so the recorded values are guarded by a mutex. Without a daemon the address stays empty and the
 * bus tests are skipped.
 */
#include "platform/DBusFileRevealer.h"
#include "platform/StoragePaths.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QElapsedTimer>
#include <QFile>
#include <QMutex>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

namespace {

// Stands in for the file manager. It lives on its own thread: the revealer blocks the main thread while it waits.
class FakeFileManager : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")

public:
    QStringList receivedUris() const {
        QMutexLocker lock(&m_mutex);
        return m_uris;
    }
    QString receivedStartupId() const {
        QMutexLocker lock(&m_mutex);
        return m_startupId;
    }
    void setSilent(bool silent) {
        QMutexLocker lock(&m_mutex);
        m_silent = silent;
    }

public Q_SLOTS:
    // Qt D-Bus fills a trailing QDBusMessage parameter with the call itself, so callers see a
    // method taking only the list and the string.
    void ShowItems(const QStringList& uris, const QString& startupId, const QDBusMessage& message) {
        QMutexLocker lock(&m_mutex);
        m_uris = uris;
        m_startupId = startupId;
        // Without the delayed reply Qt would send an empty answer as soon as the slot returns, and
        // the caller would count as served.
        if (m_silent)
            message.setDelayedReply(true); // and never answer
    }

private:
    mutable QMutex m_mutex;
    QStringList m_uris;
    QString m_startupId;
    bool m_silent = false;
};

// A bus of our own, so the test neither needs nor disturbs a desktop session.
class PrivateBus : public ::testing::Test {
protected:
    // Each early return leaves `address` empty, which is what SetUp() tests for. The process
    // object is created first, so the suite's teardown has one to work on even then.
    static void SetUpTestSuite() {
        daemon = new QProcess;
        const QString config = configDir.filePath(QStringLiteral("bus.conf"));
        QFile file(config);
        if (!file.open(QIODevice::WriteOnly))
            return;
        file.write("<busconfig><type>session</type><listen>unix:dir=" + QFile::encodeName(configDir.path()) +
                   "</listen><auth>EXTERNAL</auth><policy context=\"default\"><allow send_destination=\"*\"/>"
                   "<allow receive_sender=\"*\"/><allow own=\"*\"/></policy></busconfig>");
        file.close();
        daemon->setStandardInputFile(QProcess::nullDevice());
        daemon->setStandardErrorFile(QProcess::nullDevice());
        daemon->start(
            QStringLiteral("/usr/bin/dbus-daemon"),
            {QStringLiteral("--config-file=") + config, QStringLiteral("--print-address"), QStringLiteral("--nofork")});
        // The daemon prints its address as one line on standard output once it listens; the line
        // feed is trimmed off.
        if (!daemon->waitForStarted(2000) || !daemon->waitForReadyRead(2000))
            return;
        address = QString::fromUtf8(daemon->readLine().trimmed());
    }
    static void TearDownTestSuite() {
        QDBusConnection::disconnectFromBus(QStringLiteral("revealer"));
        QDBusConnection::disconnectFromBus(QStringLiteral("file-manager"));
        daemon->terminate();
        if (!daemon->waitForFinished(2000))
            daemon->kill();
        daemon->waitForFinished(2000);
        delete daemon;
        daemon = nullptr;
    }

    void SetUp() override {
        if (address.isEmpty())
            GTEST_SKIP() << "no dbus-daemon to run a private bus";
    }
    void TearDown() override {
        if (fileManager) {
            // Connecting again under a name already in use gives back the existing connection, so
            // this withdraws the service that startFileManager() registered.
            QDBusConnection::connectToBus(address, QStringLiteral("file-manager"))
                .unregisterService(QStringLiteral("org.freedesktop.FileManager1"));
            // The object belongs to the thread, so the thread must have ended before the object is
            // deleted here.
            thread.quit();
            thread.wait();
            delete fileManager;
        }
    }

    static QDBusConnection revealerBus() { return QDBusConnection::connectToBus(address, QStringLiteral("revealer")); }

    FakeFileManager& startFileManager() {
        fileManager = new FakeFileManager;
        // Qt runs the slots in the thread the object lives in. Left in the main thread, ShowItems
        // could not run while reveal() blocks there.
        fileManager->moveToThread(&thread);
        thread.start();
        auto bus = QDBusConnection::connectToBus(address, QStringLiteral("file-manager"));
        EXPECT_TRUE(bus.registerObject(QStringLiteral("/org/freedesktop/FileManager1"), fileManager,
                                       QDBusConnection::ExportAllSlots));
        EXPECT_TRUE(bus.registerService(QStringLiteral("org.freedesktop.FileManager1")));
        return *fileManager;
    }

    static inline QTemporaryDir configDir;
    static inline QProcess* daemon = nullptr;
    static inline QString address;
    QThread thread;
    FakeFileManager* fileManager = nullptr;
};

} // namespace

TEST_F(PrivateBus, TheFileManagerReceivesFileUrisOfThePaths) {
    FakeFileManager& manager = startFileManager();
    DBusFileRevealer revealer(revealerBus());
    // "#" would start a fragment and "%" an escape if left as they are: "100%" must arrive as
    // "100%25", and U+00E9 as its two UTF-8 bytes, %C3%A9.
    const QStringList paths = {QStringLiteral("/home/u/My Files/r\u00e9sum\u00e9 #1.pdf"), QStringLiteral("/tmp/100%")};
    EXPECT_TRUE(revealer.reveal(paths));
    EXPECT_EQ(manager.receivedUris(),
              QStringList({QStringLiteral("file:///home/u/My%20Files/r%C3%A9sum%C3%A9%20%231.pdf"),
                           QStringLiteral("file:///tmp/100%25")}));
    EXPECT_EQ(manager.receivedStartupId(), QString());

    // A name that is not valid UTF-8 (its bytes kept as the storage scan keeps them) and one with "?".
    EXPECT_TRUE(revealer.reveal({StoragePaths::fromNative("/data/what?\xff\xfe.bin")}));
    EXPECT_EQ(manager.receivedUris(), QStringList({QStringLiteral("file:///data/what%3F%FF%FE.bin")}));
}

TEST_F(PrivateBus, NoFileManagerOrNoAnswerInTimeIsFalse) {
    // No service is registered yet, and the bus configuration names no service folder from which
    // one could be started.
    EXPECT_FALSE(DBusFileRevealer(revealerBus()).reveal({QStringLiteral("/tmp")}));

    startFileManager().setSilent(true);
    QElapsedTimer timer;
    timer.start();
    EXPECT_FALSE(DBusFileRevealer(revealerBus(), 200).reveal({QStringLiteral("/tmp")}));
    // The bound is ten times the 200 passed above, which leaves room for a slow machine yet still
    // shows that the wait was cut short.
    EXPECT_LT(timer.elapsed(), 2000);
}

// A plain TEST without the fixture: it needs no daemon, so it also runs where the others are
// skipped.
TEST(DBusFileRevealer, NoBusIsFalse) {
    const auto bus =
        QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent/bus"), QStringLiteral("none"));
    EXPECT_FALSE(DBusFileRevealer(bus).reveal({QStringLiteral("/tmp")}));
    QDBusConnection::disconnectFromBus(QStringLiteral("none"));
}

#include "FileRevealerTest.moc"
