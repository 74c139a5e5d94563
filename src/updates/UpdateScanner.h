#pragma once

#include "platform/SystemLayout.h"
#include "updates/UpdateRecords.h"
#include "updates/UpdateToolResult.h"

#include <QStringList>

#include <chrono>
#include <functional>
#include <optional>
#include <utility>

// The update scan engine: walks the platforms in catalog order, runs their tools (blocking, one after the other)
// and turns what they print into candidates and status lines. Call it from a background pool; it touches no
// shared state and always returns one line per platform scanned.
class UpdateScanner {
public:
    explicit UpdateScanner(SystemLayout layout);

    UpdateScanResult scan(std::optional<UpdatePlatform> platform = std::nullopt) const;

    // The tool runner (UpdateToolRunner.cpp).
    static UpdateToolResult runTool(const QString& path, const QStringList& arguments,
                                    std::chrono::milliseconds timeout,
                                    std::chrono::milliseconds killGrace = std::chrono::milliseconds(500));
    static UpdateToolResult combineTwoPaths(const UpdateToolResult& first, const UpdateToolResult& second);

    // Parsers (UpdateOutputParsers.cpp): pure functions over the tools' text.
    using LineParser = std::function<std::optional<UpdateCandidate>(const QString&)>;
    static QList<UpdateCandidate> parseToolLines(const QString& text, const LineParser& lineParser);
    static std::optional<UpdateCandidate> parseMasOutdatedLine(const QString& line);
    static std::optional<UpdateCandidate> parseSoftwareUpdateLine(const QString& line);
    static std::optional<UpdateCandidate> parseMsupdateLine(const QString& line);
    static std::optional<UpdateCandidate> parseRemoteUpdateManagerLine(const QString& line);
    static QList<UpdateCandidate> parseHomebrewOutdatedJSON(const QString& text);
    static QList<UpdateCandidate> parseSoftwareUpdateList(const QString& text);

    // Per-platform steps (UpdateScanner.cpp).
    std::optional<QString> locateHomebrew() const;
    std::pair<UpdateToolResult, QString> runMasOutdated() const;

private:
    using Sources = QList<UpdateSource>;
    using Candidates = QList<UpdateCandidate>;

    static bool isExecutableFile(const QString& path);
    UpdateToolResult runOnTwoPaths(const QString& first, const QString& second, const QStringList& arguments) const;
    void scanPlatform(UpdatePlatform platform, Sources& sources, Candidates& candidates) const;
    void scanAppStore(Sources& sources, Candidates& candidates) const;
    void scanHomebrew(Sources& sources, Candidates& candidates) const;
    void scanMicrosoftAutoUpdate(Sources& sources, Candidates& candidates) const;
    void scanAdobeCreativeCloud(Sources& sources, Candidates& candidates) const;
    void scanMacOS(Sources& sources, Candidates& candidates) const;
    static void detectPresence(const QString& path, UpdatePlatform platform, const QString& presentDetail,
                               const QString& absentDetail, Sources& sources);
    static void markPlatformDetection(const QString& path, UpdatePlatform platform, Sources& sources);

    SystemLayout m_layout;
};
