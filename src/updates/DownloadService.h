#pragma once

#include "updates/UpdateError.h"

#include <QCoroTask>
#include <QString>
#include <QUrl>

#include <chrono>
#include <functional>
#include <memory>
#include <variant>

class NetworkAccess;

// Downloads one image of a newer version into a fresh private folder (mode 0700) of its own, reporting the
// fraction received. The image is asked for as sent, never compressed, and appears under its final name only once
// it has arrived whole and not empty from a 200 that announced its length (nothing else proves its end); a failed
// download leaves neither the file nor the folder behind. More bytes than announced, or than the size limit, stop the
// download. Folders of finished downloads stay: the user installs from them after quitting the program.
class DownloadService {
public:
    struct Options {
        QString root; // where the fresh folder is made
        std::chrono::milliseconds idleTimeout{30000};
        std::chrono::milliseconds timeLimit{1800000};
        qint64 sizeLimit = qint64(4) << 30; // besides the announced length, which also bounds the image
        bool allowLoopbackHttp = false;
    };
    using Outcome = std::variant<QString, UpdateFailure>; // the downloaded file's path, or why not

    DownloadService(std::shared_ptr<NetworkAccess> network, Options options);

    // The progress function gets fractions in 0...1, only while the total size is known and the answer is a 2xx.
    QCoro::Task<Outcome> start(QUrl url, std::function<void(double)> progress);

    // The last path component of the address, or "MiseAJour.dmg" when there is none to use.
    static QString fileNameFor(const QUrl& url);

private:
    std::shared_ptr<NetworkAccess> m_network;
    Options m_options;
};
