/*
 * Builds the storage section's French lines, button labels and placeholders from the values passed
 * in, keeping no state of its own. The two placeholder functions test their cases in order of
 * precedence and return nothing when the real content should show. Sizes are worded by
 * ByteCountFormat and the bar is drawn by ContentView.
 */
#include "disk/StorageSectionTexts.h"

#include "app/ContentView.h"
#include "platform/ByteCountFormat.h"

#include <algorithm>
#include <cmath>

namespace StorageSectionTexts {

QString diskLine(const std::optional<StorageDisk>& disk) {
    return QStringLiteral("DISQUE CIBLÉ........: ") + (disk ? disk->name : QStringLiteral("Aucun"));
}

QString statusLine(const QString& status) {
    return QStringLiteral("STATUT..............: ") + status;
}

QString progressLine(double progress) {
    // NaN is caught first because clamp would let it through, and converting it to an integer is
    // undefined. Values outside the range are pinned: 1.2 reads 100%.
    const double p = std::isnan(progress) ? 0.0 : std::clamp(progress, 0.0, 1.0);
    // The nudge keeps a fraction such as 0.57, stored as 0.5699999..., from reading one percent short.
    const auto percent = static_cast<qint64>(std::trunc(p * 100.0 + 1e-9));
    return QStringLiteral("PROGRESSION.........: ") + QString::number(percent) + QLatin1Char('%');
}

QString pathLine(const QString& path) {
    return QStringLiteral("CHEMIN LU...........: ") + path;
}

// Without a spinner a blank takes its place, so the closing bracket does not shift when a one-cell
// glyph comes or goes.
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

// Scanning is tested first, so the notice also covers files left from an earlier scan. The 20 in
// the second text is fixed wording, not taken from the count a scan was asked for.
std::optional<QString> largestFilesPlaceholder(bool scanning, bool noFiles) {
    if (scanning)
        return QStringLiteral("- SCAN DU DISQUE EN COURS...");
    if (noFiles)
        return QStringLiteral("- LANCE UN SCAN POUR AFFICHER LES 20 PLUS GROS FICHIERS");
    return std::nullopt;
}

// The switched-off option wins over everything else, even a running scan or groups already found.
std::optional<QString> duplicatesPlaceholder(bool findDuplicates, bool scanning, bool noGroups) {
    if (!findDuplicates)
        return QStringLiteral("- OPTION DÉSACTIVÉE: ACTIVE \"[X] RECHERCHE DOUBLONS\" PUIS LANCE UN SCAN");
    if (scanning)
        return QStringLiteral("- RECHERCHE DES DOUBLONS EN COURS...");
    if (noGroups)
        return QStringLiteral("- AUCUN DOUBLON DÉTECTÉ");
    return std::nullopt;
}

// The size is that of one file, not the group's total.
QString duplicateGroupHeader(const StorageDuplicateGroup& group) {
    return QStringLiteral("- ") + QString::number(group.files.size()) + QStringLiteral("x ") +
           ByteCountFormat::file(group.sizeBytes);
}

QString duplicatePathRow(const QString& path) {
    return QStringLiteral("  • ") + path;
}

QString clusterLegend(const StorageCluster& cluster) {
    return cluster.name + QStringLiteral(" — Utilisé ") + ByteCountFormat::file(cluster.usedBytes) +
           QStringLiteral(" / Total ") + ByteCountFormat::file(cluster.totalBytes);
}

} // namespace StorageSectionTexts
