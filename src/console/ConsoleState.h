#pragma once

#include <QString>
#include <QStringList>

// The mini command line, its chat mode and the screen pranks it starts.
struct ConsoleState {
    QString cliInput;
    QStringList cliHistory = {QStringLiteral("CLI prête. Tape `help`.")};
    bool cliElizaMode = false;
    bool cliMatrixFullscreen = false;
    bool isFormatPanicActive = false;
    bool isFormatPanicRevealSafe = false;
    qint64 formatPanicCountdown = 5;
    bool formatPanicFlashOn = false;
};

// How one request to the chat model ended: the reply, or the failure's text as it may be shown.
struct ElizaChatOutcome {
    bool succeeded = false;
    QString text;
};
