#pragma once

#include <QString>

// What the chat's key scrub answers, computed the plain way, to hold the program's scrub to.
namespace KeyScrubReference {

QString withoutKey(const QString& text, const QString& key);
QString displayableError(const QString& text, const QString& key);

} // namespace KeyScrubReference
