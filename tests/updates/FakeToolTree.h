#pragma once

#include "platform/SystemLayout.h"
#include "updates/UpdateToolResult.h"

#include <QString>
#include <QTemporaryDir>

#include <ostream>

// A temporary tree standing in for the machine: every update tool and presence-check path of the layout points
// inside it (mirroring the real absolute path), and nothing exists there until a test puts it there.
class FakeToolTree {
public:
    FakeToolTree();

    const SystemLayout& layout() const { return m_layout; }
    SystemLayout& layout() { return m_layout; }
    QString root() const { return m_dir.path(); }

    // Writes an executable /bin/sh script at `path` (a path of the layout) with the given body.
    void writeTool(const QString& path, const QString& body) const;
    // A tool that prints a fixture on standard output and exits 0.
    void writeFixtureTool(const QString& path, const QString& fixture) const;
    void makeFolder(const QString& path) const;

    static QString fixturePath(const QString& relative);
    static QString readFixture(const QString& relative);
    static QString quoted(const QString& text);

private:
    QTemporaryDir m_dir;
    SystemLayout m_layout;
};

void PrintTo(const UpdateToolResult& result, std::ostream* out);
