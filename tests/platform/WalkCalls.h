#pragma once

#include "platform/FileSystemCalls.h"

#include <atomic>
#include <cerrno>
#include <functional>

// The real system calls, with hooks to make one fail, to change what a status call reports, or to change the tree
// just before a call, and counters of what was called.
class WalkCalls : public FileSystemCalls {
public:
    std::function<int(const char* name)> failOpen; // an errno value to fail opening `name` with, or 0
    std::function<void(const char* name)> beforeOpen;
    std::function<void(const char* name, EntryStatus& status)> changeStatus;
    std::function<int(const char* name)> failRemove;
    std::function<void(const char* name)> beforeRemove;

    int openDirectory(int parentFd, const char* name, bool followLink) override {
        if (beforeOpen)
            beforeOpen(name);
        if (const int error = failOpen ? failOpen(name) : 0) {
            errno = error;
            return -1;
        }
        ++m_openCalls;
        const int fd = FileSystemCalls::openDirectory(parentFd, name, followLink);
        if (fd >= 0) {
            const int now = ++m_open;
            for (int most = m_mostOpen.load(); now > most && !m_mostOpen.compare_exchange_weak(most, now);) {
            }
        }
        return fd;
    }
    int status(int dirFd, const char* name, EntryStatus& out) override {
        ++m_statusCalls;
        const int result = FileSystemCalls::status(dirFd, name, out);
        if (result == 0 && changeStatus)
            changeStatus(name, out);
        return result;
    }
    int removeEntry(int dirFd, const char* name, bool folder) override {
        if (beforeRemove)
            beforeRemove(name);
        if (const int error = failRemove ? failRemove(name) : 0) {
            errno = error;
            return -1;
        }
        return FileSystemCalls::removeEntry(dirFd, name, folder);
    }
    int close(int fd) override {
        --m_open;
        return FileSystemCalls::close(fd);
    }

    int open() const { return m_open.load(); }
    int mostOpen() const { return m_mostOpen.load(); }
    int statusCalls() const { return m_statusCalls.load(); }
    int openCalls() const { return m_openCalls.load(); }

private:
    std::atomic<int> m_open{0};
    std::atomic<int> m_mostOpen{0};
    std::atomic<int> m_statusCalls{0};
    std::atomic<int> m_openCalls{0};
};
