#include "disk/StorageSectionTexts.h"

#include "app/ContentView.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// The unit name the locale gives a whole number of 1000^power bytes ("ko", "MB"...).
QString unitName(int power, const QLocale& locale) {
    const auto unit = qint64(std::pow(1000.0, power));
    const QString one = locale.formattedDataSize(unit, 0, QLocale::DataSizeSIFormat);
    return one.mid(one.indexOf(QLatin1Char(' ')) + 1);
}

QString withoutTrailingZeros(QString number, const QLocale& locale) {
    const QString point = locale.decimalPoint();
    if (!number.contains(point))
        return number;
    while (number.endsWith(QLatin1Char('0')))
        number.chop(1);
    if (number.endsWith(point))
        number.chop(point.size());
    return number;
}

} // namespace

namespace StorageSectionTexts {

QString diskLine(const std::optional<StorageDisk>& disk) {
    return QStringLiteral("DISQUE CIBLÉ........: ") + (disk ? disk->name : QStringLiteral("Aucun"));
}

QString statusLine(const QString& status) {
    return QStringLiteral("STATUT..............: ") + status;
}

QString progressLine(double progress) {
    const double p = std::isnan(progress) ? 0.0 : std::clamp(progress, 0.0, 1.0);
    // The nudge keeps a fraction such as 0.57, stored as 0.5699999..., from reading one percent short.
    const auto percent = static_cast<qint64>(std::trunc(p * 100.0 + 1e-9));
    return QStringLiteral("PROGRESSION.........: ") + QString::number(percent) + QLatin1Char('%');
}

QString pathLine(const QString& path) {
    return QStringLiteral("CHEMIN LU...........: ") + path;
}

QString barLine(double progress, const std::optional<QString>& spinner) {
    return QStringLiteral("BAR................: [") + ContentView::asciiBar(barCells, progress) +
           spinner.value_or(QStringLiteral(" ")) + QLatin1Char(']');
}

QString scanButton(bool scanning) {
    return scanning ? QStringLiteral("Scan...") : QStringLiteral("Scanner disque");
}

QString duplicatesToggle(bool findDuplicates) {
    return (findDuplicates ? QStringLiteral("[X]") : QStringLiteral("[ ]")) + QStringLiteral(" Recherche doublons");
}

QString sortDirectionButton(bool ascending) {
    return ascending ? QStringLiteral("Asc") : QStringLiteral("Desc");
}

std::optional<QString> largestFilesPlaceholder(bool scanning, bool noFiles) {
    if (scanning)
        return QStringLiteral("- SCAN DU DISQUE EN COURS...");
    if (noFiles)
        return QStringLiteral("- LANCE UN SCAN POUR AFFICHER LES 20 PLUS GROS FICHIERS");
    return std::nullopt;
}

std::optional<QString> duplicatesPlaceholder(bool findDuplicates, bool scanning, bool noGroups) {
    if (!findDuplicates)
        return QStringLiteral("- OPTION DÉSACTIVÉE: ACTIVE \"[X] RECHERCHE DOUBLONS\" PUIS LANCE UN SCAN");
    if (scanning)
        return QStringLiteral("- RECHERCHE DES DOUBLONS EN COURS...");
    if (noGroups)
        return QStringLiteral("- AUCUN DOUBLON DÉTECTÉ");
    return std::nullopt;
}

QString duplicateGroupHeader(const StorageDuplicateGroup& group, const QLocale& locale) {
    return QStringLiteral("- ") + QString::number(group.files.size()) + QStringLiteral("x ") +
           fileSize(group.sizeBytes, locale);
}

QString duplicatePathRow(const QString& path) {
    return QStringLiteral("  • ") + path;
}

QString clusterLegend(const StorageCluster& cluster, const QLocale& locale) {
    return cluster.name + QStringLiteral(" — Utilisé ") + fileSize(cluster.usedBytes, locale) +
           QStringLiteral(" / Total ") + fileSize(cluster.totalBytes, locale);
}

QString fileSize(quint64 bytes, const QLocale& locale) {
    const auto count = qint64(std::min<quint64>(bytes, quint64(std::numeric_limits<qint64>::max())));
    if (count < 1000)
        return locale.formattedDataSize(count, 0, QLocale::DataSizeSIFormat);
    int power = 1;
    while (power < 6 && double(count) >= std::pow(1000.0, power + 1))
        ++power;
    const auto digitsFor = [](int p) { return p <= 1 ? 0 : p == 2 ? 1 : 2; };
    double value = double(count) / std::pow(1000.0, power);
    // 999 999 bytes round to 1000 kB: show them as 1 MB.
    const double scale = std::pow(10.0, digitsFor(power));
    if (power < 6 && std::round(value * scale) / scale >= 1000.0) {
        ++power;
        value = double(count) / std::pow(1000.0, power);
    }
    const QString number = locale.toString(value, 'f', digitsFor(power));
    return withoutTrailingZeros(number, locale) + QLatin1Char(' ') + unitName(power, locale);
}

} // namespace StorageSectionTexts
