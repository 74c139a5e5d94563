/*
 * Answers a line from a fixed keyword table and, when no keyword occurs in it, from its number of
 * words.
 */
#include "console/ElizaRules.h"

#include <QStringList>

#include <array>
#include <utility>

QString ElizaRules::localReply(const QString& input) {
    // Order decides between several matches: "Pourquoi je suis triste ?" meets "je suis" before
    // "?". Keywords must be lower case, as they are sought in lower-cased text, and match inside
    // words: "probl" finds "problème".
    static const std::array<std::pair<QLatin1String, const char*>, 6> rules = {{
        {QLatin1String("je me sens"), "Pourquoi te sens-tu ainsi aujourd'hui ?"},
        {QLatin1String("je suis"), "Pourquoi te sens-tu ainsi aujourd'hui ?"},
        {QLatin1String("probl"), "Depuis quand ce problème existe-t-il ?"},
        {QLatin1String("bug"), "Depuis quand ce problème existe-t-il ?"},
        {QLatin1String("parce"), "Cette raison te paraît-elle suffisante ?"},
        {QLatin1String("?"), "Que penses-tu, toi, de cette question ?"},
    }};
    const QString text = input.toLower();
    for (const auto& [keyword, reply] : rules) {
        if (text.contains(keyword))
            return QString::fromUtf8(reply);
    }
    // Only the blank separates words: a tab stays inside its word.
    const qsizetype words = text.split(QLatin1Char(' '), Qt::SkipEmptyParts).size();
    // "Bonjour toi" has two words and is asked for more; "il pleut encore" has three and gets the
    // neutral reply.
    return words < 3 ? QStringLiteral("Peux-tu développer un peu plus ?") : QStringLiteral("Je vois. Continue...");
}
