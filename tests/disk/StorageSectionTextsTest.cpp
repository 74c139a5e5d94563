#include "disk/StorageSectionTexts.h"
#include "support/QtPrinters.h"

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

// Sizes read in French as in every other section, whatever locale the process runs under.
TEST(StorageSectionTexts, DuplicateGroupAndLegendLinesInFrenchUnderAnyLocale) {
    const QLocale before;
    QLocale::setDefault(QLocale::c());
    StorageDuplicateGroup group;
    group.sizeBytes = 1'500'000;
    group.files = QStringList{"/a", "/b", "/c", "/d", "/e", "/f"};
    EXPECT_EQ(duplicateGroupHeader(group), QStringLiteral("- 6x 1,5 Mo"));
    EXPECT_EQ(duplicatePathRow(QStringLiteral("/a")), QStringLiteral("  • /a"));

    StorageCluster cluster;
    cluster.name = QStringLiteral("Système");
    cluster.totalBytes = 500'000'000'000;
    cluster.usedBytes = 123'450'000'000;
    EXPECT_EQ(clusterLegend(cluster), QStringLiteral("Système — Utilisé 123,45 Go / Total 500 Go"));
    cluster.usedBytes = 0;
    cluster.totalBytes = 999'999;
    EXPECT_EQ(clusterLegend(cluster), QStringLiteral("Système — Utilisé Zéro Ko / Total 1 Mo"));
    QLocale::setDefault(before);
}
