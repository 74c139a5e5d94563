// What the storage section does besides scanning: reveal a file, and the taps on its disk line.
#include "app/ContentView.h"

#include "platform/FileRevealer.h"
#include "platform/StoragePaths.h"
#include "platform/UrlOpener.h"

#include <QUrl>

namespace {

constexpr qint64 panicTapWindowMs = 850;
constexpr qsizetype panicTapsNeeded = 4;

// The folder that holds the entry at `path` (bytes), or nothing for a bare name.
std::optional<QByteArray> containingFolder(QByteArray path) {
    while (path.size() > 1 && path.endsWith('/'))
        path.chop(1);
    const qsizetype slash = path.lastIndexOf('/');
    if (slash < 0)
        return std::nullopt;
    return slash == 0 ? QByteArray("/") : path.left(slash);
}

// A file URL from the path's own bytes: blanks, "#", "?" and bytes that are not UTF-8 all stay what they are.
QUrl fileUrl(const QByteArray& nativePath) {
    return QUrl::fromEncoded(QByteArray("file://") + nativePath.toPercentEncoding("/"));
}

} // namespace

void ContentView::revealInFinder(const QString& path) {
    if (m_platform.fileRevealer && m_platform.fileRevealer->reveal({path}))
        return;
    // No file manager answered: open the folder that holds the file instead.
    const std::optional<QByteArray> folder = containingFolder(StoragePaths::toNative(path));
    if (folder && m_platform.urlOpener)
        m_platform.urlOpener->open(fileUrl(*folder));
}

bool ContentView::isSystemDiskSelected() const {
    const std::optional<StorageDisk> disk = selectedStorageDisk();
    return disk &&
           (disk->path == QStringLiteral("/") || disk->name.contains(QStringLiteral("Macintosh"), Qt::CaseInsensitive));
}

bool ContentView::handleStoragePanelTap() {
    if (m_shell.selectedSection != SidebarSection::storage || !isSystemDiskSelected() || m_console.isFormatPanicActive)
        return false;
    const QDateTime now = m_platform.now();
    QList<QDateTime>& taps = m_storage.storagePanicTapTimestamps;
    taps.append(now);
    taps.removeIf([&](const QDateTime& tap) { return tap.msecsTo(now) > panicTapWindowMs; });
    markChanged(StateArea::storage);
    if (taps.size() < panicTapsNeeded)
        return false;
    taps.clear();
    triggerFormatPanic();
    return true;
}
