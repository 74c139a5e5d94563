#include "platform/RegularFile.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int readFlags = O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;

std::optional<QByteArray> readOpen(int fd, qint64 maxBytes) {
    if (fd < 0)
        return std::nullopt;
    std::optional<QByteArray> result;
    struct stat info {};
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size <= maxBytes) {
        QByteArray data;
        // Grown a piece at a time, the array would be copied at each step and held twice over at the last.
        data.reserve(qsizetype(info.st_size));
        char buffer[16384];
        bool failed = false;
        // The size may change while reading: the limit holds for what is read, not for what fstat said.
        while (data.size() <= maxBytes) {
            const ssize_t count = ::read(fd, buffer, sizeof buffer);
            if (count < 0 && errno == EINTR)
                continue;
            if (count < 0)
                failed = true;
            if (count <= 0)
                break;
            data.append(buffer, qsizetype(count));
        }
        if (!failed && data.size() <= maxBytes)
            result = data;
    }
    ::close(fd);
    return result;
}

} // namespace

namespace RegularFile {

std::optional<QByteArray> read(const QString& path, qint64 maxBytes) {
    return readOpen(::open(QFile::encodeName(path).constData(), readFlags), maxBytes);
}

std::optional<QByteArray> readAt(int folder, const QByteArray& name, qint64 maxBytes) {
    if (folder < 0)
        return std::nullopt;
    return readOpen(::openat(folder, name.constData(), readFlags), maxBytes);
}

} // namespace RegularFile
