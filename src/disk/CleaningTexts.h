#pragma once

#include "disk/CleaningState.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

// The texts and enabled states of the cleaning section, from the record's cleaning state. The section only lays
// them out.
namespace CleaningTexts {

inline constexpr int barWidth = 44;
inline constexpr int pathWidth = 62;
inline constexpr int logTailLines = 18;

// A byte count in decimal units, as files are counted: "Zéro Ko", "1 octet", "12 Ko", "1,5 Mo", "2,35 Go".
// Kilobytes carry no decimal, megabytes one and larger units two; trailing zeros go.
QString byteCount(quint64 bytes);

QString title();
QString statusLine(const QString& status);
QString gainLine(quint64 freedBytes);
QString percent(double progress); // rounded, halves away from zero
QString processingLine(const CleaningState& state, const QDateTime& now);
QString activePathLine(const QString& path, const QDateTime& now);
QString note();
QString emptyZonesLine();

QString queueGlyph(CleaningRunState state);
// The state of a queued zone: its entry of the run, pending when it has none.
CleaningRunState queuedState(const CleaningState& state, CleaningTargetKind kind);
QString queueLine(const CleaningTarget& target, CleaningRunState state);
// The zones of the queue: the selected ones, in inventory order.
QList<CleaningTarget> queuedZones(const CleaningState& state);
// The line of the deleted-files log for an item of a run (by its name); empty for a zone with nothing to remove.
QString logLine(const QString& name, CleaningItemOutcome outcome);
// The newest lines of the run's log, oldest first.
QStringList logTail(const QStringList& log);

QString cardTitle(const CleaningTarget& target);
QString cardSelection(const CleaningTarget& target, bool selected);
QString cardSize(const CleaningTarget& target);
QString cardPath(const CleaningTarget& target);
QString cardNote(const CleaningTarget& target);
QString toggleButton(bool selected);

// Which controls of the section may be used now.
struct Controls {
    bool analyse = false;    // "Analyser les zones"
    bool cleanAll = false;   // "Nettoyer tout"
    bool selectAll = false;  // "Tout cocher" and "Recommandé"
    bool toggleZone = false; // "Cocher" / "Décocher" of each card
    bool busy = false;       // an inventory or a run is active

    // "Nettoyer" of one card.
    bool cleanZone(const CleaningTarget& target) const { return !busy && target.sizeBytes != 0; }
};
Controls controls(const CleaningState& state);

} // namespace CleaningTexts
