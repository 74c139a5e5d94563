#include "disk/StorageScanEngine.h"

#include "disk/StoragePathStore.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <deque>
#include <numeric>
#include <string>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Folders down to this depth keep their descriptor open while their subfolders are walked; deeper ones are
// opened by a path relative to the last kept folder, so a very deep tree cannot use up the descriptor table.
constexpr int keptDescriptorDepth = 64;
constexpr qint64 progressInterval = 100;

struct SizedFile {
    quint64 sizeBytes; // logical size: the key of the same-size groups
    quint64 nameOffset;
};

struct Candidate {
    quint64 sizeBytes;
    std::string path;
};

struct Subfolder {
    std::string name;
    dev_t device;
    ino_t inode;
};

void appendName(std::string& path, std::string_view name) {
    if (path.empty() || path.back() != '/')
        path.push_back('/');
    path.append(name);
}

class Walk {
public:
    Walk(const StorageScanEngine::DirectoryOpener& opener, int topFileCount, bool findDuplicates,
         const StorageScanEngine::Progress& progress)
        : m_opener(opener), m_topFileCount(topFileCount), m_findDuplicates(findDuplicates), m_progress(progress) {}

    StorageScanResult run(const QString& rootPath);

private:
    void walkFolder(int fd, quint32 folder, int depth, int anchorFd, const std::string& anchorRelative);
    void countFile(const char* name, const struct stat& info, quint32 folder);
    void offerCandidate(quint64 sizeBytes, const char* name);
    int openSubfolder(int fd, int depth, int anchorFd, const std::string& childRelative, const Subfolder& child);
    QList<StorageDuplicateGroup> duplicateGroups();
    std::vector<quint64> sortedByPath(std::vector<quint64> entries) const;
    QList<StorageFileHit> largestFiles();

    const StorageScanEngine::DirectoryOpener& m_opener;
    const int m_topFileCount;
    const bool m_findDuplicates;
    const StorageScanEngine::Progress& m_progress;

    dev_t m_rootDevice = 0;
    std::string m_rootPath;
    std::string m_currentPath; // bytes of the folder being listed
    qint64 m_countedFiles = 0;
    qint64 m_inaccessible = 0;
    std::vector<Candidate> m_candidates;
    std::optional<quint64> m_candidateFloor;   // a file no larger than this can no longer reach the top N
    std::shared_ptr<StoragePathStore> m_store; // every counted path, kept only for the same-size groups
    std::deque<SizedFile> m_files;             // grows in blocks, never copying what it holds
};

StorageScanResult Walk::run(const QString& rootPath) {
    StorageScanResult result;
    m_rootPath = StoragePaths::toNative(rootPath).toStdString();
    while (m_rootPath.size() > 1 && m_rootPath.back() == '/')
        m_rootPath.pop_back();
    struct stat rootInfo {};
    if (m_rootPath.empty() || ::stat(m_rootPath.c_str(), &rootInfo) != 0 || !S_ISDIR(rootInfo.st_mode))
        return result;
    m_rootDevice = rootInfo.st_dev;
    if (m_findDuplicates)
        m_store = std::make_shared<StoragePathStore>(m_rootPath);
    m_currentPath = m_rootPath;
    const int rootFd = ::open(m_rootPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (rootFd < 0)
        ++m_inaccessible;
    else
        walkFolder(rootFd, 0, 0, rootFd, std::string());

    result.largestFiles = largestFiles();
    if (m_findDuplicates)
        result.duplicateGroups = duplicateGroups();
    result.scannedFilesCount = m_countedFiles;
    result.inaccessibleItemsCount = m_inaccessible;
    return result;
}

// Lists one folder, counting its files, then walks its subfolders on the same device. Takes ownership of fd.
void Walk::walkFolder(int fd, quint32 folder, int depth, int anchorFd, const std::string& anchorRelative) {
    DIR* stream = ::fdopendir(fd);
    if (!stream) {
        ::close(fd);
        ++m_inaccessible;
        return;
    }
    std::vector<Subfolder> subfolders;
    while (true) {
        errno = 0;
        const dirent* entry = ::readdir(stream);
        if (!entry) {
            if (errno != 0)
                ++m_inaccessible;
            break;
        }
        const char* name = entry->d_name;
        if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0')))
            continue;
        // Links, devices, pipes and sockets are never counted, so they need no stat call at all.
        if (entry->d_type != DT_REG && entry->d_type != DT_DIR && entry->d_type != DT_UNKNOWN)
            continue;
        struct stat info {};
        if (::fstatat(fd, name, &info, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT) != 0)
            continue; // gone or unreadable metadata: counted nowhere
        if (S_ISREG(info.st_mode))
            countFile(name, info, folder);
        else if (S_ISDIR(info.st_mode) && info.st_dev == m_rootDevice)
            subfolders.push_back({name, info.st_dev, info.st_ino});
    }

    const bool keepOpen = depth < keptDescriptorDepth;
    if (!keepOpen)
        ::closedir(stream);
    const size_t pathLength = m_currentPath.size();
    for (const Subfolder& child : subfolders) {
        const std::string childRelative =
            keepOpen ? child.name : (anchorRelative.empty() ? child.name : anchorRelative + '/' + child.name);
        appendName(m_currentPath, child.name);
        const int childFd = openSubfolder(fd, depth, anchorFd, childRelative, child);
        if (childFd < 0) {
            ++m_inaccessible;
        } else {
            quint32 childFolder = 0;
            if (m_findDuplicates)
                childFolder = m_store->addFolder(folder, child.name);
            walkFolder(childFd, childFolder, depth + 1, keepOpen ? fd : anchorFd, childRelative);
        }
        m_currentPath.resize(pathLength);
    }
    if (keepOpen)
        ::closedir(stream);
}

int Walk::openSubfolder(int fd, int depth, int anchorFd, const std::string& childRelative, const Subfolder& child) {
    if (depth < keptDescriptorDepth)
        return m_opener(fd, child.name.c_str());
    // A path of several components can meet a folder swapped for a link since it was listed: the folder opened
    // must be the one listed.
    const int childFd = m_opener(anchorFd, childRelative.c_str());
    struct stat opened {};
    if (childFd >= 0 &&
        (::fstat(childFd, &opened) != 0 || opened.st_dev != child.device || opened.st_ino != child.inode)) {
        ::close(childFd);
        return -1;
    }
    return childFd;
}

void Walk::countFile(const char* name, const struct stat& info, quint32 folder) {
    const auto logical = info.st_size > 0 ? quint64(info.st_size) : 0;
    const auto allocated = info.st_blocks > 0 ? quint64(info.st_blocks) * 512 : 0;
    ++m_countedFiles;
    offerCandidate(std::max(logical, allocated), name);
    if (m_findDuplicates)
        m_files.push_back({logical, m_store->addEntry(folder, name)});
    if (m_progress && m_countedFiles % progressInterval == 0) {
        std::string path = m_currentPath;
        appendName(path, name);
        m_progress(StorageScanEngine::progressFraction(m_countedFiles), StoragePaths::fromNative(path));
    }
}

// Keeps the N largest files met so far, ties in the order met. The buffer is cut back to N whenever it passes
// 4N; after a cut a file no larger than the N-th kept one can never enter the final list, so it is not copied.
void Walk::offerCandidate(quint64 sizeBytes, const char* name) {
    if (m_topFileCount <= 0 || (m_candidateFloor && sizeBytes <= *m_candidateFloor))
        return;
    std::string path = m_currentPath;
    appendName(path, name);
    m_candidates.push_back({sizeBytes, std::move(path)});
    if (m_candidates.size() > size_t(4) * size_t(m_topFileCount)) {
        std::stable_sort(m_candidates.begin(), m_candidates.end(),
                         [](const Candidate& a, const Candidate& b) { return a.sizeBytes > b.sizeBytes; });
        m_candidates.resize(size_t(m_topFileCount));
        m_candidateFloor = m_candidates.back().sizeBytes;
    }
}

QList<StorageFileHit> Walk::largestFiles() {
    std::stable_sort(m_candidates.begin(), m_candidates.end(),
                     [](const Candidate& a, const Candidate& b) { return a.sizeBytes > b.sizeBytes; });
    QList<StorageFileHit> hits;
    const size_t kept = std::min(m_candidates.size(), size_t(std::max(m_topFileCount, 1)));
    for (size_t i = 0; i < kept; ++i)
        hits.append(StorageFileHit{QUuid::createUuid(), m_candidates[i].sizeBytes,
                                   StoragePaths::fromNative(m_candidates[i].path)});
    return hits;
}

QList<StorageDuplicateGroup> Walk::duplicateGroups() {
    // Sorted where it lies: a contiguous copy would hold every record twice at the peak.
    std::deque<SizedFile>& files = m_files;
    // Sorting by (size, entry) keeps each size's files in the order they were met.
    std::sort(files.begin(), files.end(), [](const SizedFile& a, const SizedFile& b) {
        return a.sizeBytes != b.sizeBytes ? a.sizeBytes < b.sizeBytes : a.nameOffset < b.nameOffset;
    });
    m_store->shrinkToFit();
    QList<StorageDuplicateGroup> groups;
    for (size_t start = 0; start < files.size();) {
        size_t end = start + 1;
        while (end < files.size() && files[end].sizeBytes == files[start].sizeBytes)
            ++end;
        if (files[start].sizeBytes != 0 && end - start >= 2) {
            std::vector<quint64> entries;
            entries.reserve(end - start);
            for (size_t i = start; i < end; ++i)
                entries.push_back(files[i].nameOffset);
            StorageDuplicateGroup group;
            group.sizeBytes = files[start].sizeBytes;
            group.files = StoragePathList(m_store, sortedByPath(std::move(entries)));
            groups.append(std::move(group));
        }
        start = end;
    }
    m_files = {};
    std::sort(groups.begin(), groups.end(), [](const StorageDuplicateGroup& a, const StorageDuplicateGroup& b) {
        return a.sizeBytes != b.sizeBytes ? a.sizeBytes > b.sizeBytes : a.files.size() > b.files.size();
    });
    return groups;
}

// UTF-8 bytes already sort in code-point order, so a group of plain ASCII paths is sorted on its bytes; any other
// group is sorted on the composed text of its paths.
std::vector<quint64> Walk::sortedByPath(std::vector<quint64> entries) const {
    std::vector<std::string> paths;
    paths.reserve(entries.size());
    bool ascii = true;
    for (quint64 entry : entries) {
        paths.push_back(m_store->path(entry));
        ascii = ascii && std::all_of(paths.back().begin(), paths.back().end(),
                                     [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    }
    std::vector<size_t> order(entries.size());
    std::iota(order.begin(), order.end(), 0);
    if (ascii) {
        std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return paths[a] < paths[b]; });
    } else {
        std::vector<QString> keys;
        keys.reserve(paths.size());
        for (const std::string& path : paths)
            keys.push_back(StoragePaths::fromNative(path).normalized(QString::NormalizationForm_C));
        std::stable_sort(order.begin(), order.end(),
                         [&](size_t a, size_t b) { return StoragePaths::codePointLess(keys[a], keys[b]); });
    }
    std::vector<quint64> sorted;
    sorted.reserve(entries.size());
    for (size_t index : order)
        sorted.push_back(entries[index]);
    return sorted;
}

bool needsComposition(const QString& text) {
    return std::any_of(text.begin(), text.end(), [](QChar c) { return c.unicode() >= 0x300; });
}

} // namespace

StorageScanEngine::StorageScanEngine() : m_opener(&StorageScanEngine::openDirectory) {}

StorageScanEngine::StorageScanEngine(DirectoryOpener opener) : m_opener(std::move(opener)) {}

StorageScanResult StorageScanEngine::scan(const QString& rootPath, int topFileCount, bool findDuplicates,
                                          const Progress& progress) const {
    Walk walk(m_opener, topFileCount, findDuplicates, progress);
    return walk.run(rootPath);
}

double StorageScanEngine::progressFraction(qint64 countedFiles) {
    const double count = double(std::max<qint64>(countedFiles, 10));
    return std::min(std::log10(count) / 7.0 + 0.05, 0.95);
}

int StorageScanEngine::openDirectory(int parentFd, const char* relativePath) {
    return ::openat(parentFd, relativePath, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

StorageDuplicateGroup StorageScanEngine::makeDuplicateGroup(quint64 sizeBytes, QStringList files) {
    std::vector<QString> keys;
    keys.reserve(size_t(files.size()));
    for (const QString& file : files)
        keys.push_back(needsComposition(file) ? file.normalized(QString::NormalizationForm_C) : file);
    std::vector<qsizetype> order(keys.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(),
                     [&](qsizetype a, qsizetype b) { return StoragePaths::codePointLess(keys[a], keys[b]); });
    StorageDuplicateGroup group;
    group.sizeBytes = sizeBytes;
    QStringList sorted;
    sorted.reserve(files.size());
    for (qsizetype index : order)
        sorted.append(std::move(files[index]));
    group.files = StoragePathList(std::move(sorted));
    return group;
}
