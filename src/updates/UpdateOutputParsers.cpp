#include "updates/UpdateScanner.h"

#include "platform/TextBlanks.h"

#include <nlohmann/json.hpp>

#include <algorithm>

namespace {

QStringList splitIntoWords(const QString& text) {
    QStringList words;
    QString word;
    for (const QChar c : text) {
        if (TextBlanks::isBlank(c)) {
            if (!word.isEmpty())
                words.append(word);
            word.clear();
        } else {
            word.append(c);
        }
    }
    if (!word.isEmpty())
        words.append(word);
    return words;
}

const char* const msupdateMarkers[] = {"Applications", "Company Portal", "Microsoft"};

bool isAsciiLetterOrDigit(QChar c) {
    const char16_t u = c.unicode();
    return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9');
}

// The entry shape of the newer AutoUpdate listings: an application id of letters and digits, two or more blanks,
// then the update's title ("ONMC15  OneNote Update 16.12.0 (18041000)"), which names no marker word.
bool isApplicationIdEntry(const QString& trimmed) {
    qsizetype at = 0;
    while (at < trimmed.size() && isAsciiLetterOrDigit(trimmed.at(at)))
        ++at;
    if (at == 0)
        return false;
    const qsizetype idEnd = at;
    while (at < trimmed.size() && TextBlanks::isBlank(trimmed.at(at)))
        ++at;
    return at - idEnd >= 2 && at < trimmed.size();
}

UpdateCandidate makeCandidate(const QString& name, UpdatePlatform platform, const QString& currentVersion,
                              const QString& latestVersion, UpdatePriority priority) {
    UpdateCandidate candidate;
    candidate.name = name;
    candidate.platform = platform;
    candidate.currentVersion = currentVersion;
    candidate.latestVersion = latestVersion;
    candidate.needsUpdate = true;
    candidate.priority = priority;
    return candidate;
}

UpdateCandidate unversionedCandidate(const QString& name, UpdatePlatform platform, UpdatePriority priority) {
    return makeCandidate(name, platform, QStringLiteral("Installée"), QStringLiteral("Disponible"), priority);
}

std::optional<UpdateCandidate> parseHomebrewItem(const nlohmann::json& item, UpdatePriority priority) {
    const auto name = item.find("name");
    if (name == item.end() || !name->is_string())
        return std::nullopt;

    QString currentVersion = QStringLiteral("?");
    const auto installed = item.find("installed_versions");
    if (installed != item.end() && installed->is_array() && !installed->empty() &&
        std::all_of(installed->begin(), installed->end(), [](const auto& v) { return v.is_string(); }))
        currentVersion = QString::fromStdString(installed->front().get<std::string>());

    QString latestVersion = QStringLiteral("?");
    const auto current = item.find("current_version");
    if (current != item.end() && current->is_string())
        latestVersion = QString::fromStdString(current->get<std::string>());

    return makeCandidate(QString::fromStdString(name->get<std::string>()), UpdatePlatform::homebrew, currentVersion,
                         latestVersion, priority);
}

void appendHomebrewItems(const nlohmann::json& top, const char* key, UpdatePriority priority,
                         QList<UpdateCandidate>& candidates) {
    // Only an array made entirely of objects is a listing; one stray element discards the whole key.
    const auto list = top.find(key);
    if (list == top.end() || !list->is_array() ||
        !std::all_of(list->begin(), list->end(), [](const auto& item) { return item.is_object(); }))
        return;
    for (const auto& item : *list) {
        if (auto candidate = parseHomebrewItem(item, priority))
            candidates.append(*candidate);
    }
}

} // namespace

QList<UpdateCandidate> UpdateScanner::parseToolLines(const QString& text, const LineParser& lineParser) {
    QList<UpdateCandidate> candidates;
    for (const QString& line : text.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        if (auto candidate = lineParser(line))
            candidates.append(*candidate);
    }
    return candidates;
}

// "<app id> <name words...> (<installed> -> <available>)"
std::optional<UpdateCandidate> UpdateScanner::parseMasOutdatedLine(const QString& line) {
    const qsizetype open = line.indexOf(QLatin1Char('('));
    const qsizetype close = line.indexOf(QLatin1Char(')'));
    if (open < 0 || close < 0 || close < open)
        return std::nullopt;
    const QStringList versions = line.mid(open + 1, close - open - 1).split(QStringLiteral("->"));
    if (versions.size() != 2)
        return std::nullopt;
    const QStringList words = splitIntoWords(TextBlanks::trimBlanks(line.left(open)));
    if (words.size() < 2)
        return std::nullopt;
    return makeCandidate(words.mid(1).join(QLatin1Char(' ')), UpdatePlatform::appStore,
                         TextBlanks::trimBlanks(versions[0]), TextBlanks::trimBlanks(versions[1]),
                         UpdatePriority::medium);
}

std::optional<UpdateCandidate> UpdateScanner::parseSoftwareUpdateLine(const QString& line) {
    QString rest = TextBlanks::trimBlanks(line);
    if (!rest.contains(QStringLiteral("Label:")) && !rest.startsWith(QLatin1Char('*')))
        return std::nullopt;
    rest.remove(QLatin1Char('*'));
    rest.remove(QStringLiteral("Label:"));
    rest = TextBlanks::trimBlanks(rest);
    if (rest.isEmpty())
        return std::nullopt;
    return unversionedCandidate(rest, UpdatePlatform::macOS, UpdatePriority::high);
}

QList<UpdateCandidate> UpdateScanner::parseSoftwareUpdateList(const QString& text) {
    return parseToolLines(text, [](const QString& line) -> std::optional<UpdateCandidate> {
        if (!line.contains(QStringLiteral("Label:")) && !line.contains(QStringLiteral("* ")))
            return std::nullopt;
        return parseSoftwareUpdateLine(line);
    });
}

std::optional<UpdateCandidate> UpdateScanner::parseMsupdateLine(const QString& line) {
    const QString trimmed = TextBlanks::trimBlanks(line);
    const bool named = std::any_of(std::begin(msupdateMarkers), std::end(msupdateMarkers),
                                   [&trimmed](const char* marker) { return trimmed.contains(QLatin1String(marker)); });
    const bool listed = !line.isEmpty() && TextBlanks::isBlank(line.front()) && isApplicationIdEntry(trimmed);
    if (!named && !listed)
        return std::nullopt;
    return unversionedCandidate(trimmed, UpdatePlatform::microsoftAutoUpdate, UpdatePriority::medium);
}

std::optional<UpdateCandidate> UpdateScanner::parseRemoteUpdateManagerLine(const QString& line) {
    const QString trimmed = TextBlanks::trimBlanks(line);
    if (trimmed.isEmpty())
        return std::nullopt;
    for (const char* header : {"Following Updates are applicable", "No new updates are available", "Channel"}) {
        if (trimmed.contains(QLatin1String(header)))
            return std::nullopt;
    }
    // The tool's own banner, section headers and rulers.
    for (const char* banner : {"remoteupdatemanager", "updates are applicable", "no new"}) {
        if (trimmed.contains(QLatin1String(banner), Qt::CaseInsensitive))
            return std::nullopt;
    }
    if (std::all_of(trimmed.begin(), trimmed.end(), [](QChar c) { return c == QLatin1Char('*'); }))
        return std::nullopt;
    return unversionedCandidate(trimmed, UpdatePlatform::adobeCreativeCloud, UpdatePriority::high);
}

QList<UpdateCandidate> UpdateScanner::parseHomebrewOutdatedJSON(const QString& text) {
    const auto top = nlohmann::json::parse(text.toStdString(), nullptr, false);
    QList<UpdateCandidate> candidates;
    if (!top.is_object())
        return candidates;
    appendHomebrewItems(top, "formulae", UpdatePriority::medium, candidates);
    appendHomebrewItems(top, "casks", UpdatePriority::low, candidates);
    return candidates;
}
