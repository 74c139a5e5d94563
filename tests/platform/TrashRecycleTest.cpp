/*
 * Drives FreedesktopTrash::recycle over a private bus against a fake file manager and compares the
 * outcome with what is left on disk. The test thread blocks inside recycle while TrashURIs runs on
 * a second thread and acts as the test chose beforehand. That choice and the list of received URIs
 * are shared between the two threads under one mutex. The fake must be registered before a test
 * can expect an answer from it.
 */
#include "platform/FreedesktopTrash.h"
#include "support/PrivateBus.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMutex>
#include <QTemporaryDir>
#include <QThread>
#include <QUrl>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

// Stands in for the desktop's file manager, on its own thread: the recycle blocks the main thread while it waits.
class FakeFiles : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.gnome.Nautilus.FileOperations2")

public:
    enum class Behaviour { moves, answersButKeeps, failsWithError, staysSilent };

    explicit FakeFiles(QDBusConnection bus) : m_bus(std::move(bus)) {}

    void behave(Behaviour behaviour) {
        QMutexLocker lock(&m_mutex);
        m_behaviour = behaviour;
    }
    // Returns a copy made under the lock, since the slot replaces the list on the other thread.
    QStringList receivedUris() const {
        QMutexLocker lock(&m_mutex);
        return m_uris;
    }

public Q_SLOTS:
    // Qt fills in the trailing QDBusMessage with the call itself; it is no argument of the D-Bus
    // method. Unless a delayed reply is set, Qt answers with an empty success when the slot
    // returns, which is how the first two behaviours reply.
    void TrashURIs(const QStringList& uris, const QVariantMap&, const QDBusMessage& message) {
        QMutexLocker lock(&m_mutex);
        m_uris = uris;
        switch (m_behaviour) {
        case Behaviour::moves:
            for (const QString& uri : uris)
                QFile::rename(QUrl(uri).toLocalFile(), QUrl(uri).toLocalFile() + QStringLiteral(".moved-away"));
            break;
        case Behaviour::answersButKeeps:
            break;
        case Behaviour::failsWithError:
            message.setDelayedReply(true);
            m_bus.send(message.createErrorReply(QStringLiteral("org.gnome.Nautilus.Error.Failed"),
                                                QStringLiteral("cannot trash that")));
            break;
        case Behaviour::staysSilent:
            message.setDelayedReply(true); // and never answers
            break;
        }
    }

private:
    QDBusConnection m_bus;
    mutable QMutex m_mutex;
    Behaviour m_behaviour = Behaviour::moves;
    QStringList m_uris;
};

struct Recycle : ::testing::Test {
    PrivateBus bus;
    QThread thread;
    FakeFiles* files = nullptr;
    QTemporaryDir root;

    void SetUp() override {
        if (bus.address().isEmpty())
            GTEST_SKIP() << "no dbus-daemon to run a private bus";
    }
    // Also runs after a skipped SetUp, where files is still null. A QObject that lives in another
    // thread may be deleted from here only once that thread has finished, hence quit and wait
    // first.
    void TearDown() override {
        if (files) {
            bus.connect(QStringLiteral("files")).unregisterService(QStringLiteral("org.gnome.Nautilus"));
            thread.quit();
            thread.wait();
            delete files;
        }
    }

    // The object moves to its thread before it is registered, so that Qt delivers calls there; on
    // the test's thread the slot could not run while recycle blocks. The bus name comes last, when
    // the object can already answer.
    FakeFiles& startFiles() {
        QDBusConnection connection = bus.connect(QStringLiteral("files"));
        files = new FakeFiles(connection);
        files->moveToThread(&thread);
        thread.start();
        EXPECT_TRUE(connection.registerObject(QStringLiteral("/org/gnome/Nautilus/FileOperations2"), files,
                                              QDBusConnection::ExportAllSlots));
        EXPECT_TRUE(connection.registerService(QStringLiteral("org.gnome.Nautilus")));
        return *files;
    }

    QString item(const QString& name) const {
        const QString path = root.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        return path;
    }
};

} // namespace

TEST_F(Recycle, TheFileManagerMovesTheItem) {
    FakeFiles& manager = startFiles();
    FreedesktopTrash trash(bus.connect(QStringLiteral("program")));
    // The accents, the space and the # all need percent-encoding: a bare # would start a URL
    // fragment and cut the path short, so it must arrive as %23.
    const QString path = item(QStringLiteral("r\u00e9sum\u00e9 #1.txt"));

    const TrashOutcome outcome = trash.recycle(path, 2000ms);

    EXPECT_TRUE(outcome.moved) << outcome.error.toStdString();
    EXPECT_EQ(manager.receivedUris(), QStringList({QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded)}));
    EXPECT_FALSE(QFileInfo::exists(path));
}

TEST_F(Recycle, AnAnswerThatLeavesTheItemOrAnErrorIsAFailure) {
    FakeFiles& manager = startFiles();
    FreedesktopTrash trash(bus.connect(QStringLiteral("program")));
    const QString path = item(QStringLiteral("kept.txt"));

    manager.behave(FakeFiles::Behaviour::answersButKeeps);
    // A success reply is not enough: the file is still there, so this must be a failure, though
    // not a time-out.
    TrashOutcome outcome = trash.recycle(path, 2000ms);
    EXPECT_FALSE(outcome.moved);
    EXPECT_FALSE(outcome.timedOut);
    EXPECT_FALSE(outcome.error.isEmpty());

    manager.behave(FakeFiles::Behaviour::failsWithError);
    outcome = trash.recycle(path, 2000ms);
    EXPECT_FALSE(outcome.moved);
    EXPECT_FALSE(outcome.timedOut);
    EXPECT_EQ(outcome.error, QStringLiteral("cannot trash that"));
    EXPECT_TRUE(QFileInfo::exists(path));
}

TEST_F(Recycle, NoAnswerWithinTheWaitIsATimeOut) {
    startFiles().behave(FakeFiles::Behaviour::staysSilent);
    FreedesktopTrash trash(bus.connect(QStringLiteral("program")));
    QElapsedTimer timer;
    timer.start();

    const TrashOutcome outcome = trash.recycle(item(QStringLiteral("slow.txt")), 200ms);

    EXPECT_FALSE(outcome.moved);
    EXPECT_TRUE(outcome.timedOut);
    // With a wait of 200 ms, the lower bound leaves 50 ms of slack and the upper one rules out a
    // much longer wait.
    EXPECT_GE(timer.elapsed(), 150);
    EXPECT_LT(timer.elapsed(), 2000);
}

TEST_F(Recycle, WithNoFileManagerOrNoBusItFailsAtOnce) {
    FreedesktopTrash trash(bus.connect(QStringLiteral("program")));
    const QString path = item(QStringLiteral("alone.txt"));
    QElapsedTimer timer;
    timer.start();
    // Nobody owns the file manager's name here, so the call must fail without using up its 5000
    // ms; one timer covers both attempts.
    TrashOutcome outcome = trash.recycle(path, 5000ms);
    EXPECT_FALSE(outcome.moved);
    EXPECT_FALSE(outcome.timedOut);
    EXPECT_FALSE(outcome.error.isEmpty());

    const auto none =
        QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent/bus"), QStringLiteral("none"));
    outcome = FreedesktopTrash(none).recycle(path, 5000ms);
    EXPECT_FALSE(outcome.moved);
    EXPECT_FALSE(outcome.error.isEmpty());
    QDBusConnection::disconnectFromBus(QStringLiteral("none"));
    EXPECT_LT(timer.elapsed(), 2000);
    EXPECT_TRUE(QFileInfo::exists(path));
}

#include "TrashRecycleTest.moc"
