#pragma once

#include "platform/UrlOpener.h"

#include <QList>

// Records the addresses instead of opening them.
class FakeUrlOpener final : public UrlOpener {
public:
    bool open(const QUrl& url) override;

    bool answer = true;
    QList<QUrl> opened;
};
