#pragma once

#include "platform/SystemLayout.h"

#include <QString>

#include <optional>

class Trash;

// Why the administrator move did not happen: the tool's exit status (or -1 when it could not run or the move was
// refused before it) and the reason.
struct AdminSessionError {
    int code = 0;
    QString message;
};

// The administrator session: a flag that says the user has once given an administrator's name and password in the
// system's own dialog. It lives as long as the record and is never stored. The dialog and the administrator move
// run the AppleScript tool by absolute path with an argument list; both block the calling thread until the tool
// exits, however long the user takes.
struct AdminSessionManager {
    bool sessionActive = false;
    std::optional<QString> lastActivationError; // none after a successful activation

    // Raises the dialog through a harmless command run "with administrator privileges". True when the user gave
    // valid credentials. Sets lastActivationError; leaves sessionActive to the caller.
    bool activate(const QString& osascript);

    // Moves the item as administrator to a free name of the home trash, reserved first as this user (the trash
    // folders too are made as this user); the command replaces nothing. Before anything runs, the item must be an
    // absolute path that exists (a link is moved as the link) and may go to the Trash. Empty on success.
    static std::optional<AdminSessionError> moveItemToTrashAsAdmin(const QString& path, const SystemLayout& layout,
                                                                   Trash& trash);

    // The script pieces: the shell's single quoting, the escaping of an AppleScript string literal, and the two
    // scripts built from them.
    static QString shellQuoted(const QString& text);
    static QString appleScriptEscaped(const QString& text);
    static QString activationScript();
    static QString moveScript(const QString& item, const QString& destination);
};
