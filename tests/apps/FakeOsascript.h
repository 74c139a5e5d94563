#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// A stand-in for the AppleScript tool, written into a folder of its own. Every run appends its arguments to a
// log. An activation script (one "with prompt") answers with the status and error output the test set (0 and
// nothing at first). A "do shell script" script has its string literal decoded and its command run by /bin/sh
// in a sandbox home, after the optional hook; a move status set by the test replaces the command.
class FakeOsascript {
public:
    explicit FakeOsascript(const QString& folder);

    QString path() const { return m_folder + QStringLiteral("/osascript"); }
    QString sandboxHome() const { return m_folder + QStringLiteral("/sandbox-home"); }

    void answerActivation(int status, const QByteArray& errorOutput = {}) const;
    void failMoves(int status) const;                     // exits with it, silently, before running anything
    void runBeforeCommand(const QByteArray& shell) const; // a hook run by /bin/sh just before the command

    QList<QStringList> runs() const; // each run's arguments, in order

private:
    void write(const QString& name, const QByteArray& contents) const;

    QString m_folder;
};
