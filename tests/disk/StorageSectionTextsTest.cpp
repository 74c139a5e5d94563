#include "disk/StorageSectionTexts.h"
#include "disk/QtPrinters.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace StorageSectionTexts;

TEST(StorageSectionTexts, ProgressLineCutsTheWholePercentTowardZero) {
    const struct {
        double progress;
        const char* percent;
    } cases[] = {
        {0.0, "0%"},   {0.03, "3%"},  {0.379, "37%"}, {0.57, "57%"},        {0.999, "99%"},
        {0.96, "96%"}, {1.0, "100%"}, {-0.2, "0%"},   {std::nan(""), "0%"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(progressLine(c.progress), QStringLiteral("PROGRESSION.........: ") + QString::fromUtf8(c.percent))
            << c.progress;
}

TEST(StorageSectionTexts, BarLineHasFortyFourCellsAndTheSpinnerInPlaceOfTheLastBlank) {
    const QString half = QString(22, QLatin1Char('#')) + QString(22, QLatin1Char('-'));
    EXPECT_EQ(barLine(0.5, std::nullopt), QStringLiteral("BAR................: [") + half + QStringLiteral(" ]"));
    EXPECT_EQ(barLine(0.5, QStringLiteral("/")),
              QStringLiteral("BAR................: [") + half + QStringLiteral("/]"));
    EXPECT_EQ(barLine(1.0, std::nullopt),
              QStringLiteral("BAR................: [") + QString(44, QLatin1Char('#')) + QStringLiteral(" ]"));
}

TEST(StorageSectionTexts, LinesControlsAndPlaceholders) {
    EXPECT_EQ(diskLine(std::nullopt), QStringLiteral("DISQUE CIBLÉ........: Aucun"));
    EXPECT_EQ(diskLine(StorageDisk{QStringLiteral("/"), QStringLiteral("Système"), QStringLiteral("/"), 1, 0}),
              QStringLiteral("DISQUE CIBLÉ........: Système"));
    EXPECT_EQ(pathLine(QStringLiteral("Terminé")), QStringLiteral("CHEMIN LU...........: Terminé"));
    EXPECT_EQ(scanButton(true), QStringLiteral("Scan..."));
    EXPECT_EQ(scanButton(false), QStringLiteral("Scanner disque"));
    EXPECT_EQ(duplicatesToggle(true), QStringLiteral("[X] Recherche doublons"));
    EXPECT_EQ(duplicatesToggle(false), QStringLiteral("[ ] Recherche doublons"));
    EXPECT_EQ(sortDirectionButton(false), QStringLiteral("Desc"));
    EXPECT_EQ(sortDirectionButton(true), QStringLiteral("Asc"));

    EXPECT_EQ(largestFilesPlaceholder(true, true), QStringLiteral("- SCAN DU DISQUE EN COURS..."));
    EXPECT_EQ(largestFilesPlaceholder(false, true),
              QStringLiteral("- LANCE UN SCAN POUR AFFICHER LES 20 PLUS GROS FICHIERS"));
    EXPECT_EQ(largestFilesPlaceholder(false, false), std::nullopt);

    // The option hint wins even while a scan runs; the searching text only shows with the option on.
    const QString hint = QStringLiteral("- OPTION DÉSACTIVÉE: ACTIVE \"[X] RECHERCHE DOUBLONS\" PUIS LANCE UN SCAN");
    EXPECT_EQ(duplicatesPlaceholder(false, true, true), hint);
    EXPECT_EQ(duplicatesPlaceholder(false, false, false), hint);
    EXPECT_EQ(duplicatesPlaceholder(true, true, false), QStringLiteral("- RECHERCHE DES DOUBLONS EN COURS..."));
    EXPECT_EQ(duplicatesPlaceholder(true, false, true), QStringLiteral("- AUCUN DOUBLON DÉTECTÉ"));
    EXPECT_EQ(duplicatesPlaceholder(true, false, false), std::nullopt);
}

TEST(StorageSectionTexts, FileSizesInDecimalUnitsWithAdaptiveDecimals) {
    const QLocale c = QLocale::c();
    const struct {
        quint64 bytes;
        const char* text;
    } cases[] = {
        {0, "0 bytes"},
        {999, "999 bytes"},
        {1000, "1 kB"},
        {1499, "1 kB"},
        {999'499, "999 kB"},
        {999'999, "1 MB"},
        {1'500'000, "1.5 MB"},
        {2'000'000, "2 MB"},
        {1'234'567'890, "1.23 GB"},
        {500'000'000'000, "500 GB"},
        {1'999'999'999'999, "2 TB"},
        {std::numeric_limits<quint64>::max(), "9.22 EB"},
    };
    for (const auto& each : cases)
        EXPECT_EQ(fileSize(each.bytes, c), QString::fromUtf8(each.text)) << each.bytes;
    const QLocale french(QLocale::French, QLocale::France);
    EXPECT_EQ(fileSize(1'500'000, french), QStringLiteral("1,5 Mo"));
    EXPECT_EQ(fileSize(500'000'000'000, french), QStringLiteral("500 Go"));
}

TEST(StorageSectionTexts, DuplicateGroupAndLegendLines) {
    const QLocale french(QLocale::French, QLocale::France);
    StorageDuplicateGroup group;
    group.sizeBytes = 1'500'000;
    group.files = QStringList{"/a", "/b", "/c", "/d", "/e", "/f"};
    EXPECT_EQ(duplicateGroupHeader(group, french), QStringLiteral("- 6x 1,5 Mo"));
    EXPECT_EQ(duplicatePathRow(QStringLiteral("/a")), QStringLiteral("  • /a"));

    StorageCluster cluster;
    cluster.name = QStringLiteral("Système");
    cluster.totalBytes = 500'000'000'000;
    cluster.usedBytes = 123'450'000'000;
    EXPECT_EQ(clusterLegend(cluster, french), QStringLiteral("Système — Utilisé 123,45 Go / Total 500 Go"));
}
