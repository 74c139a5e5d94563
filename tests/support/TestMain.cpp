// Every test runs offscreen with its own fresh HOME and XDG folders, so no test touches the real ones or another
// test's.
#include "disk/CleaningZoneRoot.h"
#include "platform/BackgroundPools.h"
#include "platform/Resources.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <memory>

namespace {

class TemporaryHomePerTest final : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override {
        m_home = std::make_unique<QTemporaryDir>();
        for (const char* variable : {"HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME"}) {
            const QString path = m_home->path() + QLatin1Char('/') + QString::fromLatin1(variable).toLower();
            QDir().mkpath(path);
            qputenv(variable, path.toLocal8Bit());
        }
        // No test reaches a real cleaning zone: every zone outside this test's own folder is refused.
        CleaningZoneRoots::confineTo(m_home->path().toStdString());
    }
    void OnTestEnd(const ::testing::TestInfo&) override {
        // A job that finishes after its record went away resumes through a posted event, sees it is no longer
        // current and ends: let the work end and its job resume here rather than leave a frame behind when the
        // test program exits.
        for (QThreadPool* pool : {&BackgroundPools::utility(), &BackgroundPools::userInitiated()})
            pool->waitForDone(30000);
        for (int round = 0; round < 3; ++round) {
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        m_home.reset();
    }

    std::unique_ptr<QTemporaryDir> m_home;
};

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    if (qgetenv("SDL_AUDIODRIVER").isEmpty())
        qputenv("SDL_AUDIODRIVER", "dummy");
    // Folders for what runs before the first test starts (the application object itself).
    QTemporaryDir processHome;
    for (const char* variable : {"HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME"}) {
        const QString path = processHome.path() + QLatin1Char('/') + QString::fromLatin1(variable).toLower();
        QDir().mkpath(path);
        qputenv(variable, path.toLocal8Bit());
    }
    CleaningZoneRoots::confineTo(processHome.path().toStdString());
    QApplication application(argc, argv);
    initTidewrightResources();
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new TemporaryHomePerTest);
    return RUN_ALL_TESTS();
}
