#include "platform/FolderAllocatedSize.h"

#include "platform/TreeWalker.h"

#include <unordered_map>
#include <vector>

#include <sys/stat.h>

namespace {

struct FileIdentity {
    dev_t device;
    ino_t inode;
    bool operator==(const FileIdentity&) const = default;
};

struct FileIdentityHash {
    size_t operator()(const FileIdentity& id) const { return std::hash<quint64>()(quint64(id.inode) * 31 + id.device); }
};

class SizeVisitor final : public WalkVisitor {
public:
    explicit SizeVisitor(const FolderSizeOptions& options) : m_options(options) {}

    void begin(int workers) override { m_workers.resize(size_t(workers)); }

    void visit(int worker, const WalkFolder& folder, std::span<WalkEntry> entries) override {
        Worker& mine = m_workers[size_t(worker)];
        const bool topLevel = folder.tag == 0;
        for (WalkEntry& entry : entries) {
            entry.tag = 1;
            if (entry.name.front() == '.' || (topLevel && m_options.ownTopLevelEntriesOnly &&
                                              (!entry.hasStatus || entry.status.owner != m_options.owner))) {
                entry.enter = false;
                continue;
            }
            if (!entry.hasStatus || !S_ISREG(entry.status.mode) || entry.status.blocks == 0)
                continue;
            const quint64 bytes = entry.status.blocks * 512;
            if (entry.status.links > 1)
                mine.linked.emplace(FileIdentity{entry.status.device, entry.status.inode}, bytes);
            else
                mine.total += bytes;
        }
    }

    quint64 total() const {
        quint64 total = 0;
        std::unordered_map<FileIdentity, quint64, FileIdentityHash> linked;
        for (const Worker& worker : m_workers) {
            total += worker.total;
            linked.insert(worker.linked.begin(), worker.linked.end());
        }
        for (const auto& [identity, bytes] : linked)
            total += bytes;
        return total;
    }

private:
    struct Worker {
        quint64 total = 0;
        // Files with several names, each counted once whichever worker met them.
        std::unordered_map<FileIdentity, quint64, FileIdentityHash> linked;
    };

    const FolderSizeOptions& m_options;
    std::vector<Worker> m_workers;
};

} // namespace

namespace FolderAllocatedSize {

quint64 measure(const std::string& path, const FolderSizeOptions& options, FileSystemCalls& calls) {
    if (path.empty())
        return 0;
    SizeVisitor visitor(options);
    WalkOptions walkOptions;
    walkOptions.followRootLink = options.followRootLink;
    TreeWalker(calls).walk(path, visitor, walkOptions);
    return visitor.total();
}

} // namespace FolderAllocatedSize
