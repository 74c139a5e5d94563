#pragma once

#include "disk/StorageRecords.h"

#include <QString>

#include <optional>

// The texts of the storage section, from the record's storage state. The section only lays them out.
namespace StorageSectionTexts {

inline constexpr int barCells = 44;

QString diskLine(const std::optional<StorageDisk>& disk);
QString statusLine(const QString& status);
// The whole percent, cut toward zero: 0.379 reads 37%.
QString progressLine(double progress);
QString pathLine(const QString& path);
// The spinner glyph stands in the last blank while a scan runs.
QString barLine(double progress, const std::optional<QString>& spinner);

QString scanButton(bool scanning);
QString duplicatesToggle(bool findDuplicates);
QString sortDirectionButton(bool ascending);

// What stands in place of the treemap, or nothing when the treemap shows.
std::optional<QString> largestFilesPlaceholder(bool scanning, bool noFiles);
// What stands in place of the same-size groups, or nothing when the groups show.
std::optional<QString> duplicatesPlaceholder(bool findDuplicates, bool scanning, bool noGroups);
QString duplicateGroupHeader(const StorageDuplicateGroup& group);
QString duplicatePathRow(const QString& path);

QString clusterLegend(const StorageCluster& cluster);

} // namespace StorageSectionTexts
