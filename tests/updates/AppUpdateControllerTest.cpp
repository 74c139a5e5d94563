/*
 * Runs AppUpdateController against a local HTTP or TLS server and checks its status, the offered
 * version, the files on disk and what it asks of the desktop. The usual path is to route an
 * answer, build a controller with make(), run check() and then download(), which needs the check
 * to have found a newer version. Each make() replaces the controller, while the server, the
 * download folder and the platform stay for the whole test, so leftovers of one case would show in
 * the next. Many answers are written byte by byte, because the cases turn on lengths, chunks and
 * encodings that a well-behaved server would not get wrong.
 */
#include "updates/AppUpdateController.h"
#include "app/ContentView.h"
#include "support/LocalHttpServer.h"
#include "support/QtPrinters.h"
#include "support/TestPlatform.h"
#include "support/TestUpdateServices.h"

#include <QCoroTask>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSslConfiguration>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace std::chrono_literals;
using State = AppUpdateController::State;

namespace {

// Paths the local server answers on; make() turns them into full addresses of the server it is
// given.
const QString versionPath = QStringLiteral("/versionTidewright.txt");
const QString imagePath = QStringLiteral("/Tidewright.dmg");

// The prefix is shared by failed checks and failed downloads. The messages for an invalid version
// file, a server error and a file that cannot be opened stand without it.
QString failedCheck(const char* description) {
    return QStringLiteral("La vérification a échoué : ") + QString::fromUtf8(description);
}

// The bytes run 0, 31, 62 and so on, modulo 251. The pattern repeats every 251 bytes, which
// divides none of the piece sizes used here, so a lost or swapped piece changes the content.
QByteArray imageBytes(qsizetype size) {
    QByteArray bytes(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i)
        bytes[i] = char(i * 31 % 251);
    return bytes;
}

// `body` framed in chunks of `step` bytes, without the last chunk.
QByteArray inHttpChunks(const QByteArray& body, qsizetype step) {
    QByteArray framed;
    // mid() shortens the last piece by itself: 65536 bytes in steps of 10000 give six full chunks
    // and one of 5536.
    for (qsizetype at = 0; at < body.size(); at += step) {
        const QByteArray piece = body.mid(at, step);
        // Chunk sizes are written in hexadecimal, so 10000 bytes are announced as "2710". A caller
        // that wants a complete body adds "0\r\n\r\n".
        framed += QByteArray::number(piece.size(), 16) + "\r\n" + piece + "\r\n";
    }
    return framed;
}

// Bytes that deflate to about half their size, so that a cut stream still inflates to a good part of them.
QByteArray compressibleImage(qsizetype size) {
    // The fixed seed gives the same bytes on each run. Sixteen equally likely letters carry four
    // bits in each byte of eight, hence the halving.
    QRandomGenerator letters(7);
    QByteArray bytes(size, Qt::Uninitialized);
    for (char& byte : bytes)
        byte = char('a' + letters.bounded(16));
    return bytes;
}

// The body as HTTP's "deflate" (a zlib stream) and "gzip" encodings send it.
QByteArray deflated(const QByteArray& body) {
    return qCompress(body).mid(4); // past Qt's own length prefix
}

quint32 crc32Of(const QByteArray& bytes) {
    // CRC-32 as gzip uses it: it starts from all ones, takes the low bit first and is inverted at
    // the end.
    quint32 crc = 0xffffffffu;
    for (const char byte : bytes) {
        crc ^= quint8(byte);
        // For each bit the value moves right, and the polynomial is mixed in when the bit shifted
        // out was 1: 0 - 1 gives a mask of all ones, 0 - 0 a mask of zeros.
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

QByteArray gzipped(const QByteArray& body) {
    const QByteArray zlib = deflated(body);
    // The gzip trailer holds the checksum and then the length of the uncompressed body, four bytes
    // each, little-endian whatever the machine.
    QByteArray trailer(8, Qt::Uninitialized);
    qToLittleEndian(crc32Of(body), trailer.data());
    qToLittleEndian(quint32(body.size()), trailer.data() + 4);
    // The length 10 is spelled out because the header contains zero bytes, at which a plain C
    // string would end. A zlib stream wraps the same deflate data in a two-byte header and a
    // four-byte checksum, and mid() cuts both away: size - 6 bytes from offset 2.
    return QByteArray("\x1f\x8b\x08\0\0\0\0\0\0\xff", 10) + zlib.mid(2, zlib.size() - 6) + trailer;
}

// A 200 with these header lines and this body as they are on the wire.
ServerExchange okOnTheWire(const QByteArray& headers, const QByteArray& body) {
    // Each line in the headers must bring its own "\r\n". No length is added, so a body whose
    // length should be known needs Content-Length among the headers.
    return ServerExchange::raw("HTTP/1.1 200 OK\r\n" + headers + "Connection: close\r\n\r\n" + body);
}

class AppUpdateControllerTest : public ::testing::Test {
protected:
    AppUpdateServices services() {
        // The last argument counts quit requests instead of ending the test process.
        AppUpdateServices services = testUpdateServices(test, downloads.path(), [this] { ++quits; });
        // Two seconds without data end a request, so a broken case fails soon; tests about time
        // limits set their own values on the returned copy.
        services.versionFileIdleTimeout = 2s;
        services.downloadIdleTimeout = 2s;
        return services;
    }

    AppUpdateController& make(AppUpdateServices withServices, LocalHttpServer& on) {
        // Assigning here destroys the controller of the previous case, and its status and version
        // go with it.
        controller = std::make_unique<AppUpdateController>(
            AppUpdateConfiguration{on.url(versionPath), on.url(imagePath), QStringLiteral("Tidewright")},
            std::move(withServices));
        // The signal also fires for changes other than progress, so a value equal to the last one
        // is skipped: 0, 0, 0.5, 0.5, 1 is kept as 0, 0.5, 1.
        QObject::connect(controller.get(), &AppUpdateController::changed, [this] {
            if (progressSeen.isEmpty() || progressSeen.last() != controller->downloadProgress())
                progressSeen.append(controller->downloadProgress());
        });
        return *controller;
    }
    AppUpdateController& make() { return make(services(), server); }

    // waitFor runs an event loop until the task ends, so network answers and timers are handled
    // while the test waits.
    void check() { QCoro::waitFor(controller->checkForUpdates()); }
    void download() { QCoro::waitFor(controller->downloadUpdate()); }

    // A controller that has found 1.5(50) and may download the image.
    AppUpdateController& readyToDownload(const ServerExchange& image) {
        // Newer than the installed 1.4(45), so the check leads to updateAvailable, the state a
        // download has to start from.
        server.route(versionPath, ServerExchange::respond(200, "1.5(50)\n"));
        server.route(imagePath, image);
        make();
        check();
        // An EXPECT and not an ASSERT, since ASSERT returns without a value and this function has
        // to return a reference.
        EXPECT_EQ(controller->status().state, State::updateAvailable);
        return *controller;
    }

    QStringList filesUnder(const QString& root) const {
        QStringList files;
        // Folders and hidden entries are listed as well, so a partial file or an empty folder left
        // behind shows up. A finished download counts as two entries.
        QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext())
            files.append(it.next());
        return files;
    }

    TestPlatform test;
    LocalHttpServer server;
    QTemporaryDir downloads;
    // Declared after the server and the download folder, so it is destroyed before them.
    std::unique_ptr<AppUpdateController> controller;
    QList<double> progressSeen;
    int quits = 0;
};

} // namespace

TEST_F(AppUpdateControllerTest, CheckOutcomesFollowTheVersionFileAndTheStatus) {
    // Begins with a valid newer version, so it can be refused for its size alone: 8 + 71680 bytes.
    const QByteArray huge = "1.5(50) " + QByteArray(70 * 1024, ' ');
    // The installed version is 1.4(45). The build decides when the versions are equal, so 1.4(46)
    // is newer, while 1.3(99) stays older despite its larger build. 1.4.0 counts as 1.4. The error
    // pages carry text that looks like a version, or far too much of it, to show that the HTTP
    // status is judged before the body.
    const struct {
        const char* name;
        ServerExchange answer;
        State state;
        std::optional<QString> version;
        QString failure;
    } cases[] = {
        {"same version, notes after it",
         ServerExchange::respond(200, "1.4(45)\nNotes : corrections"),
         State::upToDate,
         std::nullopt,
         {}},
        {"newer", ServerExchange::respond(200, "1.5(50)\n"), State::updateAvailable, QStringLiteral("1.5(50)"), {}},
        {"equal with a larger build",
         ServerExchange::respond(200, "1.4(46)"),
         State::updateAvailable,
         QStringLiteral("1.4(46)"),
         {}},
        {"equal with an extra zero", ServerExchange::respond(200, "1.4.0(45)"), State::upToDate, std::nullopt, {}},
        {"older", ServerExchange::respond(200, "1.3(99)"), State::upToDate, std::nullopt, {}},
        {"empty", ServerExchange::respond(200, ""), State::failed, std::nullopt,
         QStringLiteral("Le fichier de version est invalide. Format attendu : 1.4(45).")},
        {"not a version", ServerExchange::respond(200, "v1.5(50)"), State::failed, std::nullopt,
         QStringLiteral("Le fichier de version est invalide. Format attendu : 1.4(45).")},
        {"blank before the build", ServerExchange::respond(200, "1.5 (50)"), State::failed, std::nullopt,
         QStringLiteral("Le fichier de version est invalide. Format attendu : 1.4(45).")},
        {"not UTF-8", ServerExchange::respond(200, "1.5(50)\n\xFF\xFE"), State::failed, std::nullopt,
         QStringLiteral("Le fichier de version est invalide. Format attendu : 1.4(45).")},
        {"larger than a version file can be", ServerExchange::respond(200, huge), State::failed, std::nullopt,
         QStringLiteral("Le fichier de version est invalide. Format attendu : 1.4(45).")},
        {"404 with a page", ServerExchange::respond(404, "<html>1.5(50)</html>"), State::failed, std::nullopt,
         QStringLiteral("Le serveur de mise à jour ne répond pas correctement.")},
        {"500 with a valid body", ServerExchange::respond(500, "1.5(50)"), State::failed, std::nullopt,
         QStringLiteral("Le serveur de mise à jour ne répond pas correctement.")},
        {"404 with a huge page", ServerExchange::respond(404, huge), State::failed, std::nullopt,
         QStringLiteral("Le serveur de mise à jour ne répond pas correctement.")},
    };
    // Each case starts from a new controller, so a state left by the previous case cannot satisfy
    // the next one.
    for (const auto& c : cases) {
        server.route(versionPath, c.answer);
        make();
        check();
        // The whole status is compared, so a successful check must also leave the failure text
        // empty.
        EXPECT_EQ(controller->status(), (AppUpdateController::Status{c.state, c.failure})) << c.name;
        EXPECT_EQ(controller->availableVersion(), c.version) << c.name;
    }
    ASSERT_FALSE(server.heads.isEmpty());
    EXPECT_TRUE(server.heads.first().startsWith("GET /versionTidewright.txt HTTP/1.1"));
    // Asks caches on the way not to answer with a stored version file without checking it with the
    // server.
    EXPECT_TRUE(server.heads.first().contains("Cache-Control: no-cache"));
}

TEST_F(AppUpdateControllerTest, AnInstalledVersionThatDoesNotParseFailsTheCheck) {
    server.route(versionPath, ServerExchange::respond(200, "1.5(50)"));
    AppUpdateServices withServices = services();
    // The server's answer is valid here, so the failure can only come from the installed side, and
    // it is reported with the same text as a bad version file.
    withServices.bundle = BundleInfo{QStringLiteral("dev"), QStringLiteral("1")};
    make(withServices, server);
    check();
    EXPECT_EQ(controller->status().failureText,
              QStringLiteral("Le fichier de version est invalide. Format attendu : 1.4(45)."));
}

TEST_F(AppUpdateControllerTest, AStartedCheckClearsTheLastOutcomeAtOnce) {
    server.route(versionPath, ServerExchange::respond(200, "1.5(50)"));
    make();
    check();
    ASSERT_EQ(controller->availableVersion(), QStringLiteral("1.5(50)"));
    // The second answer is not newer, so a version still offered afterwards would have to be left
    // over from the first check.
    server.route(versionPath, ServerExchange::respond(200, "1.4(45)"));
    // The call runs up to its first wait before it returns the task, so the next two lines see the
    // state with no event loop turn in between.
    auto task = controller->checkForUpdates();
    EXPECT_EQ(controller->status().state, State::checking);
    EXPECT_FALSE(controller->availableVersion().has_value());
    // The task is moved because it cannot be copied; waiting for it also keeps it from outliving
    // the test.
    QCoro::waitFor(std::move(task));
    EXPECT_EQ(controller->status().state, State::upToDate);
}

TEST_F(AppUpdateControllerTest, AStalledServerTimesOutWhileIdle) {
    server.route(versionPath, ServerExchange::stall());
    AppUpdateServices withServices = services();
    // Far below the usual two seconds, to keep the test short.
    withServices.versionFileIdleTimeout = 200ms;
    make(withServices, server);
    QElapsedTimer timer;
    timer.start();
    check();
    // A generous bound, so that a slow machine does not fail the test; the message below tells
    // which limit ended the check.
    EXPECT_LT(timer.elapsed(), 10000); // the server never answers: any end comes from the limit
    EXPECT_EQ(controller->status().failureText, failedCheck("le serveur ne répond plus (délai dépassé)."));
}

TEST_F(AppUpdateControllerTest, AServerThatNeverFinishesEndsTheCheck) {
    const QByteArray piece(4096, ' ');
    // The first two send data fast and must be ended by what they sent, since their messages
    // differ from the timeout one. The drip sends a byte at a time, so the two-second idle limit
    // keeps starting over and the limit on the whole check has to end it.
    const struct {
        const char* name;
        ServerExchange exchange;
        QString failure;
    } cases[] = {
        {"a version file without end", ServerExchange::endless(200, {}, piece, 1),
         AppUpdateController::errorMessage(UpdateFailure::of(UpdateError::invalidVersionFile))},
        {"an error page without end", ServerExchange::endless(404, {}, piece, 1),
         AppUpdateController::errorMessage(UpdateFailure::of(UpdateError::serverError))},
        {"a drip", ServerExchange::endless(200, {}, " ", 20),
         failedCheck("le serveur ne répond plus (délai dépassé).")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server.route(versionPath, c.exchange);
        AppUpdateServices withServices = services();
        // The limit covers the whole request, however steadily data arrives.
        withServices.versionFileTimeLimit = 400ms;
        make(withServices, server);
        check();
        EXPECT_EQ(controller->status(), (AppUpdateController::Status{State::failed, c.failure}));
    }
}

TEST_F(AppUpdateControllerTest, OnlyHttpsUnlessATestAllowsLoopbackHttp) {
    server.route(versionPath, ServerExchange::respond(200, "1.5(50)"));
    AppUpdateServices withServices = services();
    withServices.allowLoopbackHttp = false;
    make(withServices, server);
    check();
    EXPECT_EQ(controller->status().failureText, failedCheck("le serveur de mise à jour doit être joint en https."));
    // The address was refused before anything was sent, so the server saw no request.
    EXPECT_TRUE(server.heads.isEmpty());

    // Built by hand because make() always takes a valid address from the server; this one has
    // neither a scheme nor a host.
    controller = std::make_unique<AppUpdateController>(
        AppUpdateConfiguration{QUrl(QStringLiteral("not an address")), {}, {}}, services());
    check();
    EXPECT_EQ(controller->status().failureText, failedCheck("adresse du serveur de mise à jour invalide."));

    withServices = services();
    // Drops the network access from this copy of the services, so the check has nothing to send a
    // request with.
    withServices.network.reset();
    make(withServices, server);
    check();
    EXPECT_EQ(controller->status().failureText, failedCheck("aucun accès réseau."));
}

namespace {

// Trusts the loopback certificate for the test's lifetime, as a machine would trust its update server's CA.
class TrustedLoopbackCertificate {
public:
    // The previous configuration is saved first and the certificate is added to a copy, so the
    // destructor can put back exactly what was there.
    TrustedLoopbackCertificate() : m_saved(QSslConfiguration::defaultConfiguration()) {
        QSslConfiguration trusting = m_saved;
        trusting.addCaCertificate(LocalHttpServer::certificate());
        // The default is shared by the whole process. Left in place, it would make
        // AnUntrustedCertificateIsNeverAccepted fail when run afterwards.
        QSslConfiguration::setDefaultConfiguration(trusting);
    }
    ~TrustedLoopbackCertificate() { QSslConfiguration::setDefaultConfiguration(m_saved); }

private:
    QSslConfiguration m_saved;
};

} // namespace

TEST_F(AppUpdateControllerTest, HttpsWorksAndNeverStepsDownToHttpOnARedirect) {
    if (!LocalHttpServer::tlsAvailable())
        GTEST_SKIP() << "no TLS backend";
    // Must exist before the first request and stay until the last one; its destructor restores the
    // default at the end of the test.
    const TrustedLoopbackCertificate trust;
    LocalHttpServer secure(LocalHttpServer::Transport::tls);
    secure.route(versionPath, ServerExchange::respond(200, "1.5(50)"));
    AppUpdateServices withServices = services();
    // Turns off the exception that the other tests rely on, so https is required even on the
    // loopback address.
    withServices.allowLoopbackHttp = false;
    make(withServices, secure);
    check();
    EXPECT_EQ(controller->status().state, State::updateAvailable);

    // Redirects are followed between https addresses...
    secure.route(QStringLiteral("/moved"), ServerExchange::respond(200, "1.6(60)"));
    // Replaces the answer on the same path; the controller is kept and simply checks again.
    secure.route(versionPath, ServerExchange::respond(
                                  302, {}, "Location: " + secure.url(QStringLiteral("/moved")).toEncoded() + "\r\n"));
    check();
    EXPECT_EQ(controller->availableVersion(), QStringLiteral("1.6(60)"));

    // ...but never down to plain http.
    server.route(versionPath, ServerExchange::respond(200, "9.9(99)"));
    secure.route(versionPath,
                 ServerExchange::respond(302, {}, "Location: " + server.url(versionPath).toEncoded() + "\r\n"));
    check();
    EXPECT_EQ(controller->status().state, State::failed);
    // The 1.6(60) found by the previous check must be gone too: a failed check offers nothing.
    EXPECT_FALSE(controller->availableVersion().has_value());
    EXPECT_TRUE(server.heads.isEmpty()) << "the plain http server was never asked";
}

TEST_F(AppUpdateControllerTest, AnUntrustedCertificateIsNeverAccepted) {
    if (!LocalHttpServer::tlsAvailable())
        GTEST_SKIP() << "no TLS backend";
    LocalHttpServer secure(LocalHttpServer::Transport::tls);
    secure.route(versionPath, ServerExchange::respond(200, "1.5(50)"));
    // No TrustedLoopbackCertificate is in place here, so the server's certificate comes from an
    // issuer nobody vouches for.
    make(services(), secure);
    check();
    EXPECT_EQ(controller->status().failureText, failedCheck("la connexion sécurisée a échoué (certificat refusé)."));
    // The handshake fails before any HTTP is sent, so not even the request line reaches the
    // server.
    EXPECT_TRUE(secure.heads.isEmpty());
}

TEST_F(AppUpdateControllerTest, DownloadReportsProgressToOneAndShowsTheImage) {
    const QByteArray image = imageBytes(256 * 1024);
    // Sent in eight pieces spread over time, so that there is progress to report between the start
    // and the end.
    readyToDownload(ServerExchange::inChunks(image, 8, 40));
    // Drops the values recorded during the check, so the list starts with the download.
    progressSeen.clear();
    download();

    EXPECT_EQ(controller->status().state, State::downloaded);
    // 0 at the start, fractions on the way (the network layer reports at most ten a second), 1 at the end.
    ASSERT_GE(progressSeen.size(), 3);
    // Progress may stand still but must not go back.
    EXPECT_TRUE(std::is_sorted(progressSeen.begin(), progressSeen.end()));
    EXPECT_GT(progressSeen[1], 0.0);
    EXPECT_LT(progressSeen[1], 1.0);
    EXPECT_EQ(progressSeen.last(), 1.0);

    const QFileInfo file(controller->downloadedFile());
    EXPECT_EQ(file.fileName(), QStringLiteral("Tidewright.dmg"));
    // The parent of the file's folder is the download folder, so the image lies exactly one level
    // down, in a folder made for it.
    EXPECT_EQ(QFileInfo(file.absolutePath()).absolutePath(), QFileInfo(downloads.path()).absoluteFilePath());
    struct stat folder {};
    ASSERT_EQ(::stat(QFile::encodeName(file.absolutePath()).constData(), &folder), 0);
    // The mask keeps the nine permission bits and drops the file type. 0700 gives the owner full
    // access and nobody else any.
    EXPECT_EQ(folder.st_mode & 0777, 0700u) << "a private folder";
    QFile stored(file.absoluteFilePath());
    ASSERT_TRUE(stored.open(QIODevice::ReadOnly));
    EXPECT_EQ(stored.readAll(), image);
    EXPECT_EQ(filesUnder(downloads.path()).size(), 2) << "the folder and the image, no partial file";
    // The image is shown in the file manager once; the URL opener is the fallback and stays
    // unused.
    ASSERT_EQ(test.fileRevealer->revealed.size(), 1);
    EXPECT_EQ(test.fileRevealer->revealed.first(), QStringList{file.absoluteFilePath()});
    EXPECT_TRUE(test.urlOpener->opened.isEmpty());
}

// Qt can take a close it meets while reading a body for the body's end, whatever the framing, and on a busy machine
// it does so for a chunked body cut anywhere: only an announced length proves that the whole image arrived. Each
// shape is tried many times, so a cut that Qt sometimes reports and sometimes takes for the end is seen both ways.
TEST_F(AppUpdateControllerTest, AnImageWithoutAnAnnouncedLengthIsNeverSaved) {
    const QByteArray image = imageBytes(64 * 1024);
    const QByteArray chunked = "Transfer-Encoding: chunked\r\n";
    const QString refused =
        failedCheck("taille de l'image non annoncée par le serveur, téléchargement abandonné.");
    // The first two bodies are complete and refused all the same, since nothing in them proves it
    // to the receiver. Among the cuts, "a\r\nimag" announces ten bytes and brings four, while "cut
    // after a size line" ends where five more bytes were due.
    const struct {
        const char* name;
        ServerExchange image;
    } cases[] = {
        {"whole, ended by the close", ServerExchange::inChunks(image, 4, 10, false)},
        {"whole, in chunks", okOnTheWire(chunked, inHttpChunks(image, 10000) + "0\r\n\r\n")},
        {"cut after a whole chunk", okOnTheWire(chunked, "5\r\nimage\r\n")},
        {"cut inside a chunk", okOnTheWire(chunked, "a\r\nimag")},
        {"cut after a size line", okOnTheWire(chunked, "5\r\nimage\r\n5\r\n")},
        {"cut after chunks", okOnTheWire(chunked, inHttpChunks(image, 10000))},
        {"ended by the close, without end", ServerExchange::endless(200, {}, QByteArray(4096, 'i'), 1)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (int attempt = 0; attempt < 10; ++attempt) {
            // Builds a new controller and checks again, because a failed download has left the
            // state that allows one.
            readyToDownload(c.image);
            download();
            // An ASSERT, so the first wrong attempt ends the test and its number is printed
            // instead of up to ten similar failures.
            ASSERT_EQ(controller->status(), (AppUpdateController::Status{State::failed, refused})) << attempt;
            // Progress 1 means a finished image, so a refused download must not report it even
            // when all bytes came.
            EXPECT_LT(controller->downloadProgress(), 1.0);
            ASSERT_EQ(filesUnder(downloads.path()), QStringList());
        }
    }
    EXPECT_TRUE(test.fileRevealer->revealed.isEmpty());
}

TEST_F(AppUpdateControllerTest, FailedDownloadsLeaveNothingBehind) {
    // Four pieces of 16 KiB, of which two are removed below: 32 KiB arrive although 64 KiB were
    // announced.
    ServerExchange halfway = ServerExchange::inChunks(imageBytes(64 * 1024), 4, 10);
    halfway.chunks.removeLast();
    halfway.chunks.removeLast();
    const QByteArray image = imageBytes(64 * 1024);
    const QByteArray announced = "Content-Length: " + QByteArray::number(image.size()) + "\r\n";
    // With both headers the chunks frame the body, while the length still says how much there
    // should be.
    const QByteArray announcedInChunks = announced + "Transfer-Encoding: chunked\r\n";
    const QString cut = failedCheck("le serveur a coupé la connexion.");
    const QString empty = failedCheck("téléchargement vide, abandonné.");
    // In the short case the chunks add up to 40000 bytes and end properly, so the framing alone
    // looks complete; the announced 65536 gives the cut away. The empty answers cover a length of
    // zero, no length at all, no chunks and a 204, and must end in the same message.
    const struct {
        const char* name;
        ServerExchange image;
        QString failure;
    } cases[] = {
        {"cut halfway", halfway, cut},
        {"chunks that end short of the length",
         okOnTheWire(announcedInChunks, inHttpChunks(image.left(40000), 10000) + "0\r\n\r\n"), cut},
        {"a malformed chunk size",
         okOnTheWire(announcedInChunks, inHttpChunks(image.left(40000), 10000) + "zz\r\n" +
                                            inHttpChunks(image.mid(40000), 10000) + "0\r\n\r\n"),
         cut},
        {"two different lengths", okOnTheWire(announced + "Content-Length: 10\r\n", image),
         failedCheck("réponse du serveur mal formée.")},
        {"404 with a page", ServerExchange::respond(404, "<html>introuvable</html>"),
         QStringLiteral("Le serveur de mise à jour ne répond pas correctement.")},
        {"500", ServerExchange::respond(500, imageBytes(1024)),
         QStringLiteral("Le serveur de mise à jour ne répond pas correctement.")},
        {"an empty image", ServerExchange::respond(200, {}), empty},
        {"an empty image ended by the close", okOnTheWire({}, {}), empty},
        {"an empty image in chunks", okOnTheWire("Transfer-Encoding: chunked\r\n", "0\r\n\r\n"), empty},
        {"no content", ServerExchange::raw("HTTP/1.1 204 No Content\r\nConnection: close\r\n\r\n"), empty},
        // No range is asked for: a part of the image, even its whole length sent as a part, is not the image.
        {"a part of the image",
         ServerExchange::raw("HTTP/1.1 206 Partial Content\r\nContent-Range: bytes 0-99/" +
                             QByteArray::number(image.size()) + "\r\nContent-Length: 100\r\nConnection: close\r\n\r\n" +
                             image.left(100)),
         failedCheck("le serveur a répondu HTTP 206 au lieu de l'image entière.")},
        {"the whole image as a part",
         ServerExchange::raw("HTTP/1.1 206 Partial Content\r\nContent-Range: bytes 0-" +
                             QByteArray::number(image.size() - 1) + "/" + QByteArray::number(image.size()) + "\r\n" +
                             announced + "Connection: close\r\n\r\n" + image),
         failedCheck("le serveur a répondu HTTP 206 au lieu de l'image entière.")},
        {"another success", ServerExchange::respond(203, image),
         failedCheck("le serveur a répondu HTTP 203 au lieu de l'image entière.")},
        // Qt undoes no transfer coding but chunked: the saved bytes would be the coded ones.
        {"a transfer coding",
         okOnTheWire("Transfer-Encoding: gzip, chunked\r\n", inHttpChunks(gzipped(image), 10000) + "0\r\n\r\n"),
         failedCheck("réponse du serveur mal formée.")},
    };
    // The download folder is shared by the cases, so the check for an empty folder after each one
    // also keeps them apart.
    for (const auto& c : cases) {
        readyToDownload(c.image);
        download();
        EXPECT_EQ(controller->status(), (AppUpdateController::Status{State::failed, c.failure})) << c.name;
        EXPECT_LT(controller->downloadProgress(), 1.0) << c.name;
        EXPECT_EQ(filesUnder(downloads.path()), QStringList()) << c.name;
    }
    EXPECT_TRUE(test.fileRevealer->revealed.isEmpty());
}

// The image is asked for as sent, so that its length can be checked; a server that compresses it all the same gets
// its answer refused, whole or cut, since the saved file must be the bytes announced.
TEST_F(AppUpdateControllerTest, AnImageIsTakenOnlyAsSent) {
    const QByteArray image = compressibleImage(100 * 1024);
    // The announced length is that of the encoded body, as HTTP counts it, not that of the image
    // inside.
    const auto lengthOf = [](const QByteArray& body) { return "Content-Length: " + QByteArray::number(body.size()); };
    // Announces the full encoded length but sends half, so the answer is wrong in two ways; the
    // expected message is the one for the encoding, not the one for a cut.
    const auto cutHalfway = [&](const QByteArray& encoding, const QByteArray& body) {
        return okOnTheWire("Content-Encoding: " + encoding + "\r\n" + lengthOf(body) + "\r\n",
                           body.left(body.size() / 2));
    };
    const auto whole = [&](const QByteArray& encoding, const QByteArray& body) {
        return okOnTheWire("Content-Encoding: " + encoding + "\r\n" + lengthOf(body) + "\r\n", body);
    };
    const QString movedPath = QStringLiteral("/moved.dmg");
    const struct {
        const char* name;
        ServerExchange image;
        std::optional<ServerExchange> movedTo; // the image answers with a redirect to this
    } cases[] = {
        {"gzip, cut", cutHalfway("gzip", gzipped(image)), {}},
        {"deflate, cut", cutHalfway("deflate", deflated(image)), {}},
        {"gzip, cut, without a length",
         okOnTheWire("Content-Encoding: gzip\r\n", gzipped(image).left(gzipped(image).size() / 2)),
         {}},
        {"gzip, cut, behind a redirect", {}, cutHalfway("gzip", gzipped(image))},
        {"gzip, whole", whole("gzip", gzipped(image)), {}},
        {"deflate, whole", whole("deflate", deflated(image)), {}},
        {"gzip, whole, behind a redirect", {}, whole("gzip", gzipped(image))},
        {"an encoding Qt does not know", whole("x-unknown", image), {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        readyToDownload(
            c.movedTo ? ServerExchange::respond(302, {}, "Location: " + server.url(movedPath).toEncoded() + "\r\n")
                      : c.image);
        // Routed after readyToDownload, whose image route then holds the redirect; the server can
        // change its answers until the download starts.
        if (c.movedTo)
            server.route(movedPath, *c.movedTo);
        // Forgets the version check, so the heads looked at below belong to the download.
        server.heads.clear();
        download();
        EXPECT_EQ(controller->status().state, State::failed);
        EXPECT_EQ(controller->status().failureText, failedCheck("réponse du serveur mal formée."));
        EXPECT_LT(controller->downloadProgress(), 1.0);
        EXPECT_EQ(filesUnder(downloads.path()), QStringList());
        // Qt may send a request again on a new connection: each one asks for the image as sent.
        ASSERT_FALSE(server.heads.isEmpty());
        if (c.movedTo) {
            EXPECT_TRUE(server.heads.last().startsWith("GET " + movedPath.toUtf8() + ' '));
        }
        // Splitting at '\r' leaves each header line with its leading '\n', so contains() compares
        // a whole line: "accept-encoding: identity, gzip" would not match.
        for (const QByteArray& head : server.heads)
            EXPECT_TRUE(head.toLower().split('\r').contains("\naccept-encoding: identity")) << head.toStdString();
    }
    EXPECT_TRUE(test.fileRevealer->revealed.isEmpty());

    // An answer that names the identity encoding is the image as sent.
    readyToDownload(whole("identity", image));
    download();
    EXPECT_EQ(controller->status().state, State::downloaded);
    QFile stored(controller->downloadedFile());
    ASSERT_TRUE(stored.open(QIODevice::ReadOnly));
    EXPECT_EQ(stored.readAll(), image);
}

TEST_F(AppUpdateControllerTest, ADownloadStopsAtItsTimeLimit) {
    server.route(versionPath, ServerExchange::respond(200, "1.5(50)"));
    // Twenty pieces with pauses between them take longer than the limit below, yet no pause comes
    // near the two-second idle limit.
    server.route(imagePath, ServerExchange::inChunks(imageBytes(64 * 1024), 20, 50));
    AppUpdateServices withServices = services();
    withServices.downloadTimeLimit = 150ms;
    make(withServices, server);
    check();
    download();
    EXPECT_EQ(controller->status().failureText, failedCheck("téléchargement trop long, abandonné."));
    // The part already received has to be removed together with its folder.
    EXPECT_EQ(filesUnder(downloads.path()), QStringList());
}

TEST_F(AppUpdateControllerTest, ADownloadStopsPastItsAnnouncedLengthOrItsSizeLimit) {
    const QByteArray piece(4096, 'i');
    const QString tooLarge = failedCheck("téléchargement plus grand que prévu, abandonné.");
    // The first case announces 1 MiB against a limit of 256 KiB. The second stays far under the
    // limit but announces 100 bytes, and its first chunk alone brings 4096 (hexadecimal 1000).
    const struct {
        const char* name;
        ServerExchange image;
    } cases[] = {
        {"announced past the limit", ServerExchange::endless(200, "Content-Length: 1048576\r\n", piece, 1)},
        {"more than announced", ServerExchange::endless(200, "Content-Length: 100\r\nTransfer-Encoding: chunked\r\n",
                                                        "1000\r\n" + piece + "\r\n", 1)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server.route(versionPath, ServerExchange::respond(200, "1.5(50)"));
        server.route(imagePath, c.image);
        AppUpdateServices withServices = services();
        withServices.downloadSizeLimit = 256 * 1024;
        make(withServices, server);
        check();
        download();
        EXPECT_EQ(controller->status().failureText, tooLarge);
        EXPECT_EQ(filesUnder(downloads.path()), QStringList());
    }
    // An image of exactly the limit still arrives.
    readyToDownload(ServerExchange::inChunks(imageBytes(256 * 1024), 4, 5));
    AppUpdateServices atTheLimit = services();
    // 262144 bytes are both the limit and the size of the image, so the limit itself is still
    // allowed.
    atTheLimit.downloadSizeLimit = 256 * 1024;
    make(atTheLimit, server);
    check();
    download();
    EXPECT_EQ(controller->status().state, State::downloaded);
}

TEST_F(AppUpdateControllerTest, EveryDownloadGetsAFolderOfItsOwn) {
    readyToDownload(ServerExchange::respond(200, imageBytes(1024)));
    download();
    const QString first = controller->downloadedFile();
    // A finished download has to be followed by a new check before another one can start, so this
    // line brings the update back.
    check();
    download();
    const QString second = controller->downloadedFile();
    EXPECT_EQ(controller->status().state, State::downloaded);
    EXPECT_NE(QFileInfo(first).absolutePath(), QFileInfo(second).absolutePath());
    // The earlier image must survive the second download, since the user may still have it open.
    EXPECT_TRUE(QFileInfo::exists(first));
    EXPECT_TRUE(QFileInfo::exists(second));
}

TEST_F(AppUpdateControllerTest, WithoutAFileManagerTheFolderOpensElseTheDownloadFails) {
    // Makes the revealer report failure, which sends the controller to its fallback of opening a
    // folder.
    test.fileRevealer->answer = false;
    readyToDownload(ServerExchange::respond(200, imageBytes(1024)));
    download();
    EXPECT_EQ(controller->status().state, State::downloaded);
    ASSERT_EQ(test.urlOpener->opened.size(), 1);
    // The fallback opens the folder that holds the image, not the image itself.
    EXPECT_EQ(test.urlOpener->opened.first(),
              QUrl::fromLocalFile(QFileInfo(controller->downloadedFile()).absolutePath()));

    // With both ways of showing the file failing, the download counts as failed even though the
    // bytes arrived.
    test.urlOpener->answer = false;
    check();
    download();
    EXPECT_EQ(
        controller->status(),
        (AppUpdateController::Status{State::failed, QStringLiteral("Le fichier téléchargé ne peut pas être ouvert.")}));
}

TEST_F(AppUpdateControllerTest, ADownloadStartsOnlyFromAnAvailableUpdate) {
    server.route(versionPath, ServerExchange::respond(200, "1.4(45)"));
    server.route(imagePath, ServerExchange::inChunks(imageBytes(32 * 1024), 4, 20));
    make();
    download(); // idle
    check();
    download(); // up to date
    EXPECT_EQ(controller->status().state, State::upToDate);
    // The single request is the check: neither the download from idle nor the one when up to date
    // asked the server for anything.
    EXPECT_EQ(server.heads.size(), 1);

    server.route(versionPath, ServerExchange::respond(200, "1.5(50)"));
    check();
    // Held without waiting, so the download is still running when the second press comes.
    auto first = controller->downloadUpdate();
    EXPECT_EQ(controller->status().state, State::downloading);
    download(); // a second press while downloading does nothing
    // The first task has to be waited for on its own, because the ignored press returns without
    // waiting for it.
    QCoro::waitFor(std::move(first));
    EXPECT_EQ(controller->status().state, State::downloaded);
    // The heads count from the start of the test: the check that found nothing, the check that
    // found 1.5(50) and one image request. A second download would make it four.
    EXPECT_EQ(server.heads.size(), 3) << "two checks and one download";
}

TEST_F(AppUpdateControllerTest, QuitClosesTheWindowThenLeavesOnTheNextTurn) {
    make();
    // No route is set for the version file; the outcome of this check plays no part in the test.
    controller->presentAndCheck();
    EXPECT_TRUE(controller->isPresented());
    controller->quitApplication();
    EXPECT_FALSE(controller->isPresented());
    // The quit callback must not run inside quitApplication(), so that the window is closed first;
    // the wait below turns the event loop and lets it run once.
    EXPECT_EQ(quits, 0);
    EXPECT_TRUE(waitUntil([this] { return quits == 1; }));
}

TEST(AppUpdateCheckAction, OpensTheWindowStartsACheckAndSaysSo) {
    TestPlatform test;
    // Built without the fixture: a check needs the network and the permission for loopback http,
    // and nothing is downloaded, so the image address stays empty too.
    AppUpdateServices services;
    services.network = test.network;
    services.allowLoopbackHttp = true;
    LocalHttpServer server;
    server.route(versionPath, ServerExchange::respond(200, "9.9(9)"));
    AppUpdateController updater(AppUpdateConfiguration{server.url(versionPath), {}, {}}, services);
    // The record gets a pointer to the updater, which is declared first and so outlives it.
    ContentView record(test.platform(), &updater);
    record.appUpdateCheckAction();
    EXPECT_TRUE(updater.isPresented());
    // Seen right after the action returns, so the check has started but cannot have its answer
    // yet.
    EXPECT_EQ(updater.status().state, State::checking);
    EXPECT_EQ(record.settingsState().settingsStatus, QStringLiteral("Vérification des mises à jour en cours…"));
    // Waits for the real outcome, so the text compared below is the one left after the check
    // ended, not during it.
    ASSERT_TRUE(waitUntil([&] { return updater.status().state == State::updateAvailable; }));
    // The outcome shows in the update window only.
    EXPECT_EQ(record.settingsState().settingsStatus, QStringLiteral("Vérification des mises à jour en cours…"));

    ContentView alone(test.platform());
    alone.appUpdateCheckAction(); // no controller: nothing to open, nothing said
    // The status still reads as it does on a new record, so the action returned without touching
    // it.
    EXPECT_EQ(alone.settingsState().settingsStatus, QStringLiteral("Prêt."));
}
