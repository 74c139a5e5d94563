#include "FakeToolTree.h"
#include "support/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace std::chrono_literals;

FakeToolTree::FakeToolTree() {
    const QString base = m_dir.path();
    for (QString* path : {&m_layout.brewAppleSilicon, &m_layout.brewIntel, &m_layout.masAppleSilicon,
                          &m_layout.masIntel, &m_layout.softwareupdate, &m_layout.msupdate,
                          &m_layout.msupdateInAutoUpdateApp, &m_layout.remoteUpdateManager, &m_layout.rum,
                          &m_layout.microsoftAutoUpdateFolder, &m_layout.adobeCreativeCloudFolder, &m_layout.setappApp,
                          &m_layout.jetBrainsToolboxApp, &m_layout.steamApp, &m_layout.epicGamesLauncherApp})
        *path = base + *path;
    m_layout.updateToolTimeout = 3s;
    m_layout.softwareupdateTimeout = 3s;
    m_layout.masInstallTimeout = 3s;
    m_layout.updateToolKillGrace = 200ms;
}

void FakeToolTree::writeTool(const QString& path, const QString& body) const {
    writeShellScript(path, (body + QLatin1Char('\n')).toUtf8());
}

void FakeToolTree::writeFixtureTool(const QString& path, const QString& fixture) const {
    writeTool(path, QStringLiteral("cat ") + quoted(fixturePath(fixture)));
}

void FakeToolTree::makeFolder(const QString& path) const {
    QDir().mkpath(path);
}

QString FakeToolTree::fixturePath(const QString& relative) {
    return QStringLiteral(TIDEWRIGHT_FIXTURES) + QLatin1Char('/') + relative;
}

QString FakeToolTree::readFixture(const QString& relative) {
    QFile file(fixturePath(relative));
    file.open(QIODevice::ReadOnly);
    return QString::fromUtf8(file.readAll());
}

QString FakeToolTree::quoted(const QString& text) {
    QString escaped = text;
    escaped.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
    return QLatin1Char('\'') + escaped + QLatin1Char('\'');
}

void PrintTo(const UpdateToolResult& result, std::ostream* out) {
    static const char* const kinds[] = {"missing", "failed", "output"};
    *out << kinds[int(result.kind)];
    if (result.isOutput())
        *out << "(\"" << result.text.left(200).toStdString() << "\")";
}
