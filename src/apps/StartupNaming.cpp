// The two naming rules of the startup list: the item's name, and the application shown on its APP line.
#include "app/ContentView.h"
#include "apps/StartupScanner.h"

namespace {

QString lastPathComponent(const QString& path) {
    QString trimmed = path;
    while (trimmed.size() > 1 && trimmed.endsWith(QLatin1Char('/')))
        trimmed.chop(1);
    if (trimmed == QStringLiteral("/"))
        return trimmed;
    return trimmed.mid(trimmed.lastIndexOf(QLatin1Char('/')) + 1);
}

// "agent.sh" -> "agent"; a leading dot (".profile") is part of the name, not an extension.
QString withoutExtension(const QString& component) {
    const qsizetype dot = component.lastIndexOf(QLatin1Char('.'));
    return dot > 0 ? component.left(dot) : component;
}

QString programStem(const QString& program) {
    return withoutExtension(lastPathComponent(program));
}

QStringList labelPieces(const QString& label) {
    return label.split(QLatin1Char('.'), Qt::SkipEmptyParts);
}

// First letter of each blank-separated word upper case, every other letter lower case.
QString capitalized(const QString& text) {
    QString result;
    result.reserve(text.size());
    bool wordStart = true;
    for (const QChar character : text) {
        result.append(wordStart ? character.toUpper() : character.toLower());
        wordStart = character.isSpace();
    }
    return result;
}

} // namespace

QString StartupScanner::displayName(const QString& label, const QString& program, const QString& fileName) {
    if (!program.isEmpty()) {
        const QString stem = programStem(program);
        if (!stem.isEmpty())
            return stem;
    }
    if (!label.isEmpty()) {
        const QStringList pieces = labelPieces(label);
        return pieces.isEmpty() ? label : capitalized(pieces.last());
    }
    return fileName;
}

QString ContentView::startupAppName(const StartupItem& item) {
    const QString executable = item.executablePath.value_or(QString());
    if (!executable.isEmpty()) {
        const QStringList pieces = executable.split(QLatin1Char('/'), Qt::SkipEmptyParts);
        for (auto piece = pieces.crbegin(); piece != pieces.crend(); ++piece) {
            if (piece->endsWith(QStringLiteral(".app")))
                return piece->chopped(4);
        }
        const QString stem = programStem(executable);
        if (!stem.isEmpty())
            return stem;
    }
    const QStringList pieces = labelPieces(item.label);
    if (pieces.size() < 2)
        return item.name;
    return capitalized(pieces.last());
}
