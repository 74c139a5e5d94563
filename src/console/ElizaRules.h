#pragma once

#include <QString>

// ELIZA's local answers: a few keyword rules on the lower-cased line, the first match wins.
namespace ElizaRules {
QString localReply(const QString& input);
}
