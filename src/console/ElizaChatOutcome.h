#pragma once

#include <QString>

// How one request to the chat model ended: the reply, or the failure's text as it may be shown.
struct ElizaChatOutcome {
    bool succeeded = false;
    QString text;
};
