#include "platform/KeychainCredentialStore.h"

#include <QCoroTask>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>

#include <gtest/gtest.h>

namespace {

const QString account = QStringLiteral("tidewright-test-account");
const QString secret = QStringLiteral("sk-test-5f0c2e9a71d4");

bool secretServiceRunning() {
    const auto bus = QDBusConnection::sessionBus();
    return bus.isConnected() && bus.interface()->isServiceRegistered(QStringLiteral("org.freedesktop.secrets"));
}

// Every file under the test's own HOME and XDG folders, searched for the secret in the encodings a plaintext
// fallback would use.
bool secretLiesInAFile() {
    const QByteArray utf8 = secret.toUtf8();
    const QByteArray base64 = utf8.toBase64();
    for (const char* variable : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"}) {
        QDirIterator it(QFile::decodeName(qgetenv(variable)), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile file(it.next());
            if (!file.open(QIODevice::ReadOnly))
                continue;
            const QByteArray bytes = file.readAll();
            if (bytes.contains(utf8) || bytes.contains(base64))
                return true;
        }
    }
    return false;
}

} // namespace

TEST(KeychainCredentialStore, WithoutASecretServiceEverythingIsUnavailableAndNothingIsWritten) {
    if (secretServiceRunning())
        GTEST_SKIP() << "a Secret Service runs here";
    KeychainCredentialStore store;
    QElapsedTimer timer;
    timer.start();
    EXPECT_FALSE(QCoro::waitFor(store.write(account, secret)));
    const CredentialRead read = QCoro::waitFor(store.read(account));
    EXPECT_EQ(read.status, CredentialRead::Status::unavailable);
    EXPECT_TRUE(read.secret.isEmpty());
    EXPECT_FALSE(QCoro::waitFor(store.remove(account)));
    EXPECT_LT(timer.elapsed(), 3000);
    EXPECT_FALSE(secretLiesInAFile());
}

// Runs inside a session with a Secret Service: the suite runs it through tests/support/with-secret-service, which
// asks for the service, so there a missing one is a failure rather than a skip.
TEST(KeychainCredentialStore, RoundTripOnARealSecretService) {
    if (!secretServiceRunning()) {
        if (qEnvironmentVariableIsSet("TIDEWRIGHT_REQUIRE_SECRET_SERVICE"))
            FAIL() << "no Secret Service on the session bus";
        GTEST_SKIP() << "no Secret Service on the session bus";
    }
    KeychainCredentialStore store;
    ASSERT_TRUE(QCoro::waitFor(store.write(account, secret)));
    const CredentialRead found = QCoro::waitFor(store.read(account));
    EXPECT_EQ(found.status, CredentialRead::Status::found);
    EXPECT_EQ(found.secret, secret);
    EXPECT_TRUE(QCoro::waitFor(store.remove(account)));
    EXPECT_EQ(QCoro::waitFor(store.read(account)).status, CredentialRead::Status::notFound);
    EXPECT_TRUE(QCoro::waitFor(store.remove(account)));
    EXPECT_FALSE(secretLiesInAFile());
}
