#pragma once

#include <QUrl>

// Opens an address with the desktop's default handler (browser, mail client, file manager).
class UrlOpener {
public:
    virtual ~UrlOpener() = default;
    // True when the desktop accepted the address; says nothing about what the handler then did.
    virtual bool open(const QUrl& url) = 0;
};
