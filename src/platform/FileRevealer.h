#pragma once

#include <QStringList>

// Shows items selected in the file manager.
class FileRevealer {
public:
    virtual ~FileRevealer() = default;
    // True when the file manager took the request.
    virtual bool reveal(const QStringList& paths) = 0;
};
