#include "platform/TreeWalker.h"

#include "platform/NativePaths.h"
#include "platform/WorkerTeam.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>

namespace {

// One listing call fills this much; a folder with more entries is listed in several batches.
constexpr size_t walkerListingBufferSize = 16 * 1024;
constexpr int largestDescriptorBudget = 256;

// A folder that has been met: what its subfolders need to open themselves relative to it. A folder keeps its
// descriptor open until its last subfolder is open, unless the budget of kept descriptors is spent; subfolders of
// a closed folder reopen it from the root, one verified name at a time.
struct Node {
    std::shared_ptr<Node> parent;
    std::string name;
    ino_t inode = 0;
    std::atomic<int> fd{-1};
    std::atomic<int> unopenedChildren{0};
};

struct Task {
    std::shared_ptr<Node> node;
    std::string path;
    quint64 tag = 0;
};

struct Subfolder {
    std::string name;
    ino_t inode;
    quint64 tag;
};

struct Scratch {
    std::unique_ptr<char[]> buffer{new char[walkerListingBufferSize]};
    std::vector<WalkEntry> entries;
    std::vector<Subfolder> subfolders;
};

int defaultDescriptorBudget() {
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return largestDescriptorBudget;
    return int(std::clamp<rlim_t>(limit.rlim_cur / 4, 8, largestDescriptorBudget));
}

class Walk {
public:
    Walk(FileSystemCalls& calls, WalkVisitor& visitor, const WalkOptions& options)
        : m_calls(calls), m_visitor(visitor), m_options(options),
          m_budget(options.descriptorBudget > 0 ? options.descriptorBudget : defaultDescriptorBudget()) {}

    WalkSummary run(const std::string& rootPath);

private:
    void work(int worker);
    bool next(Task& task, bool finishedOne);
    void push(std::vector<Task>& tasks);
    bool process(int worker, Task& task, Scratch& scratch, Task& own);
    void list(int worker, int fd, const Task& task, Scratch& scratch);
    void fillEntries(int fd, const char* records, long length, Scratch& scratch);
    void keepOrClose(Node& node, int fd, int subfolderCount);
    void queueSubfolders(const Task& task, Scratch& scratch, Task* own);
    int open(const Node& node);
    int reopenFromRoot(const Node& node);
    bool isExpected(int fd, ino_t inode);
    void release(Node& parent);
    void markUnreadable(int worker, const Task& task, int error);
    bool onRootMount(const EntryStatus& status) const {
        return status.device == m_device && status.mountId == m_mountId;
    }

    FileSystemCalls& m_calls;
    WalkVisitor& m_visitor;
    const WalkOptions& m_options;
    const int m_budget;

    std::shared_ptr<Node> m_root;
    int m_rootFd = -1; // open for the whole walk
    dev_t m_device = 0;
    quint64 m_mountId = 0;
    std::atomic<int> m_kept{0};
    std::atomic<qint64> m_unreadable{0};

    std::mutex m_lock;
    std::condition_variable m_wake;
    std::vector<Task> m_pending; // taken from the back, so the walk goes depth first and keeps few folders open
    int m_active = 0;
    int m_waiting = 0;
};

WalkSummary Walk::run(const std::string& rootPath) {
    WalkSummary summary;
    const int rootFd = m_calls.openDirectory(AT_FDCWD, rootPath.c_str(), m_options.followRootLink);
    if (rootFd < 0) {
        const int error = errno;
        if (error == ENOENT || error == ENOTDIR || error == ELOOP)
            return summary;
        summary.rootFound = true;
        summary.unreadableFolders = 1;
        m_visitor.begin(1);
        m_visitor.unreadable(0, WalkFolder{rootPath, 0}, error);
        return summary;
    }
    summary.rootFound = true;
    const int workers = m_options.workers > 0 ? m_options.workers : WorkerTeam::defaultSize();
    m_visitor.begin(workers);
    EntryStatus rootStatus;
    if (m_calls.status(rootFd, "", rootStatus) != 0) {
        summary.unreadableFolders = 1;
        m_visitor.unreadable(0, WalkFolder{rootPath, 0}, errno);
        m_calls.close(rootFd);
        return summary;
    }
    m_device = rootStatus.device;
    m_mountId = rootStatus.mountId;
    m_root = std::make_shared<Node>();
    m_root->inode = rootStatus.inode;
    m_root->fd = rootFd;
    m_rootFd = rootFd;
    Task rootTask{m_root, rootPath, 0};
    Scratch scratch;
    list(0, rootFd, rootTask, scratch);
    if (!scratch.subfolders.empty()) {
        queueSubfolders(rootTask, scratch, nullptr);
        scratch = {};
        WorkerTeam::run(workers, [this](int worker) { work(worker); });
    }
    m_calls.close(rootFd);
    summary.unreadableFolders = m_unreadable.load();
    summary.stopped = m_options.stop.stop_requested();
    return summary;
}

void Walk::work(int worker) {
    Scratch scratch;
    Task task;
    Task own;
    bool finishedOne = false;
    while (next(task, finishedOne)) {
        // A worker goes on with one subfolder of the folder it listed: a chain of single folders then never
        // passes through the shared queue.
        while (process(worker, task, scratch, own))
            task = std::move(own);
        task = {};
        finishedOne = true;
    }
}

// Takes the next folder to list, waiting while other workers may still queue some; false once the walk is over.
bool Walk::next(Task& task, bool finishedOne) {
    std::unique_lock guard(m_lock);
    if (finishedOne)
        --m_active;
    while (m_pending.empty()) {
        if (m_active == 0) {
            m_wake.notify_all();
            return false;
        }
        ++m_waiting;
        m_wake.wait(guard);
        --m_waiting;
    }
    task = std::move(m_pending.back());
    m_pending.pop_back();
    ++m_active;
    return true;
}

void Walk::push(std::vector<Task>& tasks) {
    if (tasks.empty())
        return;
    const std::lock_guard guard(m_lock);
    for (Task& task : tasks)
        m_pending.push_back(std::move(task));
    for (size_t woken = 0; woken < tasks.size() && woken < size_t(m_waiting); ++woken)
        m_wake.notify_one();
}

// Lists one folder and queues its subfolders but one, which it hands back in `own`; false when there is none.
bool Walk::process(int worker, Task& task, Scratch& scratch, Task& own) {
    Node& node = *task.node;
    if (m_options.stop.stop_requested()) {
        release(*node.parent);
        return false;
    }
    const int fd = open(node);
    const int error = errno;
    release(*node.parent);
    if (fd < 0) {
        markUnreadable(worker, task, error);
        return false;
    }
    list(worker, fd, task, scratch);
    keepOrClose(node, fd, int(scratch.subfolders.size()));
    if (scratch.subfolders.empty())
        return false;
    queueSubfolders(task, scratch, &own);
    return true;
}

void Walk::list(int worker, int fd, const Task& task, Scratch& scratch) {
    scratch.subfolders.clear();
    const WalkFolder folder{task.path, task.tag};
    while (!m_options.stop.stop_requested()) {
        const long length = m_calls.readEntries(fd, scratch.buffer.get(), walkerListingBufferSize);
        if (length < 0) {
            markUnreadable(worker, task, errno);
            return;
        }
        if (length == 0)
            return;
        fillEntries(fd, scratch.buffer.get(), length, scratch);
        m_visitor.visit(worker, folder, scratch.entries);
        for (const WalkEntry& entry : scratch.entries) {
            if (entry.enter)
                scratch.subfolders.push_back({std::string(entry.name), entry.status.inode, entry.tag});
        }
    }
}

void Walk::fillEntries(int fd, const char* records, long length, Scratch& scratch) {
    scratch.entries.clear();
    for (long offset = 0; offset < length;) {
        const auto* record = reinterpret_cast<const dirent64*>(records + offset);
        offset += record->d_reclen;
        if (NativePaths::isDotOrDotDot(record->d_name))
            continue;
        WalkEntry entry;
        entry.name = record->d_name;
        entry.type = record->d_type;
        const bool open = entry.type == DT_DIR || entry.type == DT_UNKNOWN;
        // Links, devices, pipes and sockets need no status call: their type is all a visitor can use of them.
        if ((open || (!m_options.namesOnly && entry.type == DT_REG)) &&
            m_calls.status(fd, record->d_name, entry.status) == 0) {
            entry.hasStatus = true;
            entry.type = static_cast<unsigned char>(IFTODT(entry.status.mode));
            entry.enter = S_ISDIR(entry.status.mode) && onRootMount(entry.status);
        }
        scratch.entries.push_back(entry);
    }
}

void Walk::keepOrClose(Node& node, int fd, int subfolderCount) {
    node.unopenedChildren.store(subfolderCount);
    if (subfolderCount > 0 && m_kept.fetch_add(1) < m_budget) {
        node.fd.store(fd);
        return;
    }
    if (subfolderCount > 0)
        m_kept.fetch_sub(1);
    m_calls.close(fd);
}

void Walk::queueSubfolders(const Task& task, Scratch& scratch, Task* own) {
    // Last first: the worker goes on with the last one, and the others are taken from the back of the queue.
    if (m_options.subfoldersInNameOrder)
        std::sort(scratch.subfolders.begin(), scratch.subfolders.end(),
                  [](const Subfolder& a, const Subfolder& b) { return a.name > b.name; });
    std::vector<Task> tasks;
    tasks.reserve(scratch.subfolders.size());
    for (Subfolder& subfolder : scratch.subfolders) {
        auto child = std::make_shared<Node>();
        child->parent = task.node;
        child->inode = subfolder.inode;
        std::string path = NativePaths::childPath(task.path, subfolder.name);
        child->name = std::move(subfolder.name);
        tasks.push_back({std::move(child), std::move(path), subfolder.tag});
    }
    scratch.subfolders.clear();
    if (own) {
        *own = std::move(tasks.back());
        tasks.pop_back();
    }
    push(tasks);
}

// Opens a listed folder and checks that it is still the folder that was listed, on the root's mount: between the
// listing and now it may have been replaced (a link is refused by the open itself).
int Walk::open(const Node& node) {
    const int parentFd = node.parent->fd.load();
    const int fd = parentFd >= 0 ? m_calls.openDirectory(parentFd, node.name.c_str(), false) : reopenFromRoot(node);
    if (fd < 0)
        return -1;
    if (!isExpected(fd, node.inode)) {
        m_calls.close(fd);
        errno = ESTALE;
        return -1;
    }
    return fd;
}

bool Walk::isExpected(int fd, ino_t inode) {
    EntryStatus opened;
    return m_calls.status(fd, "", opened) == 0 && S_ISDIR(opened.mode) && opened.inode == inode && onRootMount(opened);
}

// The parent's descriptor was given up to the budget: open every folder from the root down again, checking each.
int Walk::reopenFromRoot(const Node& node) {
    std::vector<const Node*> chain;
    for (const Node* at = node.parent.get(); at != m_root.get(); at = at->parent.get())
        chain.push_back(at);
    int fd = m_rootFd;
    for (auto at = chain.rbegin(); at != chain.rend() && fd >= 0; ++at) {
        int opened = m_calls.openDirectory(fd, (*at)->name.c_str(), false);
        if (opened >= 0 && !isExpected(opened, (*at)->inode)) {
            m_calls.close(opened);
            opened = -1;
            errno = ESTALE;
        }
        const int error = errno;
        if (fd != m_rootFd)
            m_calls.close(fd);
        errno = error;
        fd = opened;
    }
    if (fd < 0)
        return -1;
    const int result = m_calls.openDirectory(fd, node.name.c_str(), false);
    const int error = errno;
    if (fd != m_rootFd)
        m_calls.close(fd);
    errno = error;
    return result;
}

// One subfolder of `parent` is open (or given up): the last one lets the parent's descriptor go.
void Walk::release(Node& parent) {
    if (&parent == m_root.get() || parent.unopenedChildren.fetch_sub(1) != 1)
        return;
    const int fd = parent.fd.exchange(-1);
    if (fd >= 0) {
        m_calls.close(fd);
        m_kept.fetch_sub(1);
    }
}

void Walk::markUnreadable(int worker, const Task& task, int error) {
    m_unreadable.fetch_add(1);
    m_visitor.unreadable(worker, WalkFolder{task.path, task.tag}, error);
}

} // namespace

WalkSummary TreeWalker::walk(const std::string& rootPath, WalkVisitor& visitor, const WalkOptions& options) const {
    Walk walk(m_calls, visitor, options);
    return walk.run(rootPath);
}
