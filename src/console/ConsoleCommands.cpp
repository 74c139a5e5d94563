/*
 * Interprets the lines typed in the mini console and keeps its bounded history. submit() takes the
 * text from the input field, echoes it and passes it to run(), which either hands it to ELIZA or
 * matches it against the known commands. The functions change only the ConsoleState they are given
 * and reach the rest of the program through the ConsoleServices callbacks. Announcing the change
 * is left to the caller.
 */
#include "console/ConsoleCommands.h"

#include "console/ElizaRules.h"

namespace {

// These words stay commands in chat mode, so the user can still get help or leave; anything else,
// "clean" included, is then conversation.
bool isElizaControl(const QString& key) {
    return key == QLatin1String("eliza") || key == QLatin1String("help") || key == QLatin1String("quit") ||
           key == QLatin1String("exit");
}

// With the chat model on, nothing is appended here, because the exchange writes its own lines;
// otherwise the local rules answer at once.
void talkToEliza(ConsoleState& state, const ConsoleServices& services, const QString& text) {
    if (services.chatModelEnabled()) {
        services.startElizaExchange(text);
        return;
    }
    ConsoleCommands::appendLine(state, QStringLiteral("ELIZA> ") + ElizaRules::localReply(text));
}

void toggleMatrix(ConsoleState& state, const ConsoleServices& services) {
    state.cliMatrixFullscreen = !state.cliMatrixFullscreen;
    ConsoleCommands::appendLine(state, state.cliMatrixFullscreen ? QStringLiteral("MATRIX: FULLSCREEN ON")
                                                                 : QStringLiteral("MATRIX: FULLSCREEN OFF"));
    services.play(state.cliMatrixFullscreen ? RetroSound::switchOn : RetroSound::switchOff);
}

void toggleEliza(ConsoleState& state, const ConsoleServices& services) {
    state.cliElizaMode = !state.cliElizaMode;
    if (!state.cliElizaMode)
        ConsoleCommands::appendLine(state, QStringLiteral("ELIZA: mode inactif."));
    else if (services.chatModelEnabled())
        ConsoleCommands::appendLine(state, QStringLiteral("ELIZA: mode IA actif (ChatGPT)."));
    else
        ConsoleCommands::appendLine(state, QStringLiteral("ELIZA: mode actif. Parle-moi."));
    services.play(RetroSound::blip);
}

} // namespace

void ConsoleCommands::appendLine(ConsoleState& state, const QString& line) {
    state.cliHistory.append(line);
    // Drops the oldest lines once the limit is passed: with 44 lines kept, appending a 45th
    // removes the first.
    if (state.cliHistory.size() > historyLimit)
        state.cliHistory.remove(0, state.cliHistory.size() - historyLimit);
}

void ConsoleCommands::removeLastLine(ConsoleState& state, const QString& line) {
    // The line may already have been pushed out by the history limit; the index is then -1 and
    // nothing is removed.
    const qsizetype index = state.cliHistory.lastIndexOf(line);
    if (index >= 0)
        state.cliHistory.removeAt(index);
}

QStringList ConsoleCommands::helpLines() {
    return {QStringLiteral("CMD: help | clean | ping | matrix | eliza"),
            QStringLiteral("ELIZA IA: active dans Options + clé API OpenAI"),
            QStringLiteral("RACCOURCIS: 1-9 sections, U scan MàJ, R action, S son")};
}

bool ConsoleCommands::submit(ConsoleState& state, const ConsoleServices& services) {
    const QString command = state.cliInput.trimmed();
    if (command.isEmpty())
        return false;
    appendLine(state, QStringLiteral("> ") + command);
    // The command was copied above, so the field can be emptied before it runs.
    state.cliInput.clear();
    run(state, services, command);
    return true;
}

void ConsoleCommands::run(ConsoleState& state, const ConsoleServices& services, const QString& command) {
    // Trimmed here too, because runCLICommand() calls run() without going through submit().
    const QString text = command.trimmed();
    const QString key = text.toLower();
    // The lower-cased key is used only for matching, so " Help " works as "help", while ELIZA
    // receives the text with its capitals.
    if (state.cliElizaMode && !isElizaControl(key)) {
        talkToEliza(state, services, text);
        return;
    }
    if (key == QLatin1String("help")) {
        for (const QString& line : helpLines())
            appendLine(state, line);
    } else if (key == QLatin1String("clean")) {
        services.showCleaningSection();
        // Written before the cleaning starts, so it comes ahead of any line the cleaning may add.
        appendLine(state, QStringLiteral("NETTOYAGE: lancement..."));
        services.startCleaning();
    } else if (key == QLatin1String("ping")) {
        services.startPing();
    } else if (key == QLatin1String("matrix")) {
        toggleMatrix(state, services);
    } else if (key == QLatin1String("eliza")) {
        toggleEliza(state, services);
    } else if (key == QLatin1String("format")) {
        services.triggerFormatPanic();
        appendLine(state, QStringLiteral("FORMAT C:: erreur critique simulée..."));
    } else if (key == QLatin1String("quit") || key == QLatin1String("exit")) {
        // Also accepted outside chat mode, where the flag is already false and only the closing
        // line is added.
        state.cliElizaMode = false;
        appendLine(state, QStringLiteral("CLI: mode conversation terminé."));
    } else {
        appendLine(state, QStringLiteral("Commande inconnue. Tape `help`."));
        services.play(RetroSound::error);
    }
}
