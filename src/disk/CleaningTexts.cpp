/*
 * Builds the French strings of a text-mode cleaning screen and works out which of its controls may
 * be used. The functions keep no changing state: each result depends on the arguments, so the
 * animated lines move only when the caller asks again with a later date. Two ContentView helpers
 * defined here turn that date into a frame, counted in eighths of a second, and the processing and
 * path lines use them. For the queue, queuedZones() picks the zones, queuedState() finds the state
 * of each, and queueLine() turns both into text.
 */
#include "disk/CleaningTexts.h"

#include "app/ContentView.h"
#include "platform/ByteCountFormat.h"

#include <QTimeZone>

#include <cmath>
#include <cstdlib>
#include <iterator>

namespace {

const QDateTime& referenceDate() {
    static const QDateTime reference(QDate(2001, 1, 1), QTime(0, 0), QTimeZone::utc());
    return reference;
}

// Whole eighths of a second since the reference date, as a magnitude.
qint64 eighths(const QDateTime& date) {
    // The multiplication comes first: 1500 ms gives 12000 / 1000 = 12, while dividing first would
    // lose the half second. The magnitude keeps dates before the reference from giving a negative
    // index to the callers, which take it modulo a length.
    return std::llabs(referenceDate().msecsTo(date) * 8 / 1000);
}

} // namespace

QString ContentView::quarterSpinnerGlyph(const QDateTime& date) {
    static const QString glyphs[] = {QStringLiteral("◴"), QStringLiteral("◷"), QStringLiteral("◶"),
                                     QStringLiteral("◵")};
    // One glyph per eighth of a second, so the four make a full turn in half a second; 6 eighths
    // show the glyph at index 2.
    return glyphs[eighths(date) % 4];
}

QString ContentView::marqueeText(const QString& text, qint64 width, const QDateTime& date) {
    // Too narrow to scroll: the text comes back whole, neither cut nor padded, so it may be longer
    // than the width.
    if (width < 5)
        return text;
    // Work in code points, so a character outside the basic plane counts as one and is never cut
    // between its two UTF-16 halves.
    const QList<uint> characters = text.toUcs4();
    if (characters.size() <= width)
        return text + QString(width - characters.size(), QLatin1Char(' '));
    QList<uint> loop = characters;
    // The gap separates the end of the text from its start when the loop comes round.
    loop << ' ' << ' ' << ' ';
    // With 70 characters and a width of 62 the loop holds 73; ten seconds after the reference date
    // the offset is 80 % 73 = 7, so the window starts at the eighth character. The modulo in the
    // copy below wraps past the gap to the beginning.
    const qint64 offset = eighths(date) % loop.size();
    QList<uint> window;
    window.reserve(width);
    for (qint64 i = 0; i < width; ++i)
        window.append(loop[(offset + i) % loop.size()]);
    return QString::fromUcs4(reinterpret_cast<const char32_t*>(window.constData()), window.size());
}

namespace CleaningTexts {

QString byteCount(quint64 bytes) {
    return ByteCountFormat::file(bytes);
}

QString title() {
    return QStringLiteral("=== NETTOYAGE / MODE TEXTE ===");
}

// The labels of the status, gain, processing and path lines are padded with dots so their values
// start in the same column.
QString statusLine(const QString& status) {
    return QStringLiteral("STATUT..............: ") + status;
}

QString gainLine(quint64 freedBytes) {
    return QStringLiteral("DERNIER GAIN........: ") + byteCount(freedBytes);
}

// The progress is a fraction and is not clamped: 0.125 gives 12.5, shown as 13%, and 1.2 would
// show 120%.
QString percent(double progress) {
    return QString::number(std::lround(progress * 100)) + QLatin1Char('%');
}

QString processingLine(const CleaningState& state, const QDateTime& now) {
    return QStringLiteral("TRAITEMENT..........: ") + ContentView::spinnerGlyph(now) + QLatin1Char(' ') +
           ContentView::quarterSpinnerGlyph(now) + QLatin1Char(' ') + state.cleaningCurrentTargetTitle +
           QStringLiteral(" [") + ContentView::asciiBar(barWidth, state.cleaningProgress) + QStringLiteral("] ") +
           percent(state.cleaningProgress);
}

QString activePathLine(const QString& path, const QDateTime& now) {
    return QStringLiteral("CHEMIN ACTIF........: ") + ContentView::marqueeText(path, pathWidth, now);
}

QString note() {
    return QStringLiteral(
        "MODE INTELLIGENT....: seules les zones cochées sont nettoyées (zones sensibles décochées par défaut)");
}

QString emptyZonesLine() {
    return QStringLiteral("- Lance un inventaire pour afficher les zones nettoyables.");
}

QString queueGlyph(CleaningRunState state) {
    // Without a default label, a compiler that warns about incomplete switches can point out a new
    // state; the empty string after it is for values outside the enumeration.
    switch (state) {
    case CleaningRunState::pending:
        return QStringLiteral("·");
    case CleaningRunState::running:
        return QStringLiteral(">");
    case CleaningRunState::done:
        return QStringLiteral("✓");
    case CleaningRunState::skipped:
        return QStringLiteral("-");
    }
    return {};
}

CleaningRunState queuedState(const CleaningState& state, CleaningTargetKind kind) {
    // A lookup that adds nothing: the state is read only here, and a missing kind is an ordinary
    // case.
    const auto found = state.cleaningRunStateByKind.find(kind);
    return found == state.cleaningRunStateByKind.end() ? CleaningRunState::pending : found->second;
}

QString queueLine(const CleaningTarget& target, CleaningRunState state) {
    return QStringLiteral("  ") + queueGlyph(state) + QLatin1Char(' ') + target.title + QStringLiteral(" [") +
           CleaningRunStates::label(state) + QLatin1Char(']');
}

QList<CleaningTarget> queuedZones(const CleaningState& state) {
    QList<CleaningTarget> zones;
    // Going through the targets rather than the selected kinds gives the inventory order, and a
    // selected kind without a target adds no line.
    for (const CleaningTarget& target : state.cleaningTargets) {
        if (state.cleaningSelectedKinds.contains(target.kind))
            zones.append(target);
    }
    return zones;
}

QString logLine(const QString& name, CleaningItemOutcome outcome) {
    // The reasons are UTF-8 literals with accents, hence the explicit decoding in this helper.
    const auto kept = [&name](const char* reason) {
        return QStringLiteral("  - ") + name + QStringLiteral(" (non supprimé: ") + QString::fromUtf8(reason) +
               QLatin1Char(')');
    };
    switch (outcome) {
    case CleaningItemOutcome::removed:
        return QStringLiteral("  ✓ ") + name;
    case CleaningItemOutcome::failed:
        return QStringLiteral("  ✗ ") + name;
    case CleaningItemOutcome::none:
        return {};
    case CleaningItemOutcome::keptInUse:
        return kept("en cours d'utilisation");
    case CleaningItemOutcome::keptUnverified:
        return kept("processus illisibles");
    case CleaningItemOutcome::keptSpecialFile:
        return kept("contient un tube, une socket ou un périphérique");
    case CleaningItemOutcome::keptOthersEntries:
        return kept("contient des fichiers d'un autre utilisateur");
    }
    return {};
}

QStringList logTail(const QStringList& log) {
    // A log of 20 lines starts at index 2 and keeps 18; for one of 5 lines the difference is -13,
    // raised to 0, so the whole log is kept.
    return log.mid(std::max<qsizetype>(0, log.size() - logTailLines));
}

QString cardTitle(const CleaningTarget& target) {
    return QStringLiteral("- ") + target.title.toUpper();
}

QString cardSelection(const CleaningTarget& target, bool selected) {
    const QString suffix = target.kind == CleaningTargetKind::xcodeArchives ? QStringLiteral("(SENSIBLE)") : QString();
    return QStringLiteral("  SÉLECTION: ") + (selected ? QStringLiteral("[X]") : QStringLiteral("[ ]")) +
           QLatin1Char(' ') + suffix;
}

QString cardSize(const CleaningTarget& target) {
    return QStringLiteral("  TAILLE: ") + byteCount(target.sizeBytes);
}

QString cardPath(const CleaningTarget& target) {
    return QStringLiteral("  CHEMIN: ") + target.path;
}

QString cardNote(const CleaningTarget& target) {
    return QStringLiteral("  NOTE..: ") + target.description;
}

QString toggleButton(bool selected) {
    return selected ? QStringLiteral("Décocher") : QStringLiteral("Cocher");
}

Controls controls(const CleaningState& state) {
    Controls controls;
    controls.busy = state.isScanningCleaning || state.isCleaningNow;
    const bool haveZones = !state.cleaningTargets.isEmpty();
    controls.analyse = !controls.busy;
    // Needs both a known zone and a selected kind, while selecting all needs only zones, since it
    // is useful when nothing is selected yet.
    controls.cleanAll = !controls.busy && haveZones && !state.cleaningSelectedKinds.empty();
    controls.selectAll = !controls.busy && haveZones;
    controls.toggleZone = !controls.busy;
    return controls;
}

} // namespace CleaningTexts
