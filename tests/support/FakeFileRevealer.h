#pragma once

#include "platform/FileRevealer.h"

#include <QList>

// Records each request instead of showing it.
class FakeFileRevealer final : public FileRevealer {
public:
    bool reveal(const QStringList& paths) override;

    bool answer = true;
    QList<QStringList> revealed;
};
