/*
 * Judges by path text alone whether something may be moved to the Trash; the disk is not
 * consulted, so symbolic links are not followed.
 */
#include "apps/UninstallPaths.h"

#include <QDir>

namespace {

bool isSameOrInside(const QString& path, const QString& folder) {
    const QString clean = QDir::cleanPath(folder);
    if (clean == QStringLiteral("/"))
        return true;
    // The added slash keeps siblings apart: "/a/bc" is not inside "/a/b", though it starts with
    // it.
    return path == clean || path.startsWith(clean + QLatin1Char('/'));
}

} // namespace

namespace UninstallPaths {

bool isProtected(const QString& path, const SystemLayout& layout) {
    return !layout.protectedSystemFolder.isEmpty() &&
           isSameOrInside(QDir::cleanPath(path), layout.protectedSystemFolder);
}

QString trashRefusal(const QString& path, const SystemLayout& layout) {
    if (!path.startsWith(QLatin1Char('/')))
        return QStringLiteral("Chemin non absolu");
    // Looked at before cleaning, since cleanPath folds ".." away.
    const QStringList steps = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (steps.contains(QStringLiteral(".")) || steps.contains(QStringLiteral("..")))
        return QStringLiteral("Chemin ambigu");
    const QString clean = QDir::cleanPath(path);
    // Home is the inner path here: for "/u/ana", both "/u/ana" and "/u" are refused, "/u/ana/x" is
    // not.
    const bool homeOrAbove = !layout.home.isEmpty() && isSameOrInside(QDir::cleanPath(layout.home), clean);
    if (clean == QStringLiteral("/") || homeOrAbove || isProtected(clean, layout))
        return QStringLiteral("Emplacement protégé");
    return {};
}

} // namespace UninstallPaths
