/*
 * Runs a dbus-daemon as a child process on a generated configuration whose socket lies in a
 * temporary folder. The constructor stops at the first step that fails, which leaves the address
 * empty; otherwise the first line the daemon prints becomes the address connect() uses.
 */
#include "support/PrivateBus.h"

#include <QFile>

PrivateBus::PrivateBus() {
    const QString config = m_folder.filePath(QStringLiteral("bus.conf"));
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly))
        return;
    file.write("<busconfig><type>session</type><listen>unix:dir=" + QFile::encodeName(m_folder.path()) +
               "</listen><auth>EXTERNAL</auth><policy context=\"default\"><allow send_destination=\"*\"/>"
               "<allow receive_sender=\"*\"/><allow own=\"*\"/></policy></busconfig>");
    file.close();
    m_daemon.setStandardInputFile(QProcess::nullDevice());
    m_daemon.setStandardErrorFile(QProcess::nullDevice());
    // With --nofork the daemon stays the direct child of this QProcess, so the destructor can end
    // it. --print-address writes to standard output, the one channel not sent to the null device.
    m_daemon.start(
        QStringLiteral("/usr/bin/dbus-daemon"),
        {QStringLiteral("--config-file=") + config, QStringLiteral("--print-address"), QStringLiteral("--nofork")});
    if (!m_daemon.waitForStarted(2000) || !m_daemon.waitForReadyRead(2000))
        return;
    m_address = QString::fromUtf8(m_daemon.readLine().trimmed());
}

PrivateBus::~PrivateBus() {
    for (const QString& name : m_connections)
        QDBusConnection::disconnectFromBus(name);
    if (m_daemon.state() == QProcess::NotRunning)
        return;
    // Ask first, then kill after two seconds; the last wait lets the process be reaped before
    // QProcess is destroyed.
    m_daemon.terminate();
    if (!m_daemon.waitForFinished(2000))
        m_daemon.kill();
    m_daemon.waitForFinished(2000);
}

QDBusConnection PrivateBus::connect(const QString& name) {
    if (!m_connections.contains(name))
        m_connections.append(name);
    return QDBusConnection::connectToBus(m_address, name);
}
