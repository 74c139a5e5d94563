#include "apps/FakeOsascript.h"

#include "support/TestFiles.h"

#include <QDir>
#include <QFile>

namespace {

// The AppleScript string literal is decoded one character at a time: a backslash takes the next character as it
// is. `?` matches any byte, line feeds included, so names survive whole.
const QByteArray script = R"sh(here=${0%/*}
printf '%s\0' "$#" "$@" >> "$here/runs"
case "$2" in
*'" with prompt "'*)
    if [ -f "$here/activation-stderr" ]; then cat "$here/activation-stderr" >&2; fi
    exit "$(cat "$here/activation-status" 2>/dev/null || echo 0)" ;;
esac
if [ -f "$here/move-status" ]; then exit "$(cat "$here/move-status")"; fi
s=${2#'do shell script "'}
s=${s%'" with administrator privileges'}
command=
while [ -n "$s" ]; do
    rest=${s#?}; c=${s%"$rest"}; s=$rest
    if [ "$c" = '\' ]; then rest=${s#?}; c=${s%"$rest"}; s=$rest; fi
    command=$command$c
done
mkdir -p "$here/sandbox-home"
if [ -f "$here/before" ]; then HOME="$here/sandbox-home" /bin/sh "$here/before"; fi
cd "$here/sandbox-home" && HOME="$here/sandbox-home" exec /bin/sh -c "$command"
)sh";

} // namespace

FakeOsascript::FakeOsascript(const QString& folder) : m_folder(folder) {
    QDir().mkpath(folder);
    writeShellScript(path(), script);
}

void FakeOsascript::write(const QString& name, const QByteArray& contents) const {
    QFile file(m_folder + QLatin1Char('/') + name);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(contents);
}

void FakeOsascript::answerActivation(int status, const QByteArray& errorOutput) const {
    write(QStringLiteral("activation-status"), QByteArray::number(status));
    write(QStringLiteral("activation-stderr"), errorOutput);
}

void FakeOsascript::failMoves(int status) const {
    write(QStringLiteral("move-status"), QByteArray::number(status));
}

void FakeOsascript::runBeforeCommand(const QByteArray& shell) const {
    write(QStringLiteral("before"), shell);
}

QList<QStringList> FakeOsascript::runs() const {
    QFile file(m_folder + QStringLiteral("/runs"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QList<QByteArray> fields = file.readAll().split('\0');
    QList<QStringList> runs;
    for (qsizetype i = 0; i + 1 < fields.size();) {
        const int count = fields[i++].toInt();
        QStringList arguments;
        for (int k = 0; k < count && i < fields.size(); ++k)
            arguments.append(QString::fromUtf8(fields[i++]));
        runs.append(arguments);
    }
    return runs;
}
