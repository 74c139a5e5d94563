/*
 * Checks how typed console lines become history lines, service calls and sounds, with no record or
 * window behind them. Console puts the text into a ConsoleState and hands the dispatcher callbacks
 * that only write into FakeServices, so a test compares the state with the recorded lists. Modes
 * carry over from one submit to the next on the same Console, which the ELIZA and matrix tests
 * rely on. The local ELIZA answers are tested apart, as a plain function from line to reply.
 */
#include "console/ConsoleCommands.h"
#include "console/ElizaRules.h"

#include <gtest/gtest.h>

namespace {

// Services that count what the dispatcher asked for, in order.
struct FakeServices {
    bool chatModel = false;
    QStringList calls;
    QList<RetroSound> sounds;

    // The callbacks capture this, so the returned services work only while this object stays alive
    // at the same address. chatModel is read when the callback is asked, which lets a test switch
    // it halfway through.
    ConsoleServices services() {
        ConsoleServices s;
        s.chatModelEnabled = [this] { return chatModel; };
        s.showCleaningSection = [this] { calls << QStringLiteral("section"); };
        s.startCleaning = [this] { calls << QStringLiteral("clean"); };
        s.startPing = [this] { calls << QStringLiteral("ping"); };
        s.startElizaExchange = [this](const QString& line) { calls << QStringLiteral("eliza:") + line; };
        s.triggerFormatPanic = [this] { calls << QStringLiteral("format"); };
        s.play = [this](RetroSound sound) { sounds << sound; };
        return s;
    }
};

struct Console {
    ConsoleState state;
    FakeServices fake;

    bool submit(const QString& text) {
        state.cliInput = text;
        return ConsoleCommands::submit(state, fake.services());
    }
    // The lines the last command added.
    QStringList linesAfter(const QString& text) {
        // Counting from the old size works only below the 44-line cap. On a full history the
        // oldest lines drop out as new ones arrive, the size stays 44, and mid(44) gives an empty
        // list.
        const qsizetype before = state.cliHistory.size();
        submit(text);
        return state.cliHistory.mid(before);
    }
};

const QString greeting = QStringLiteral("CLI prête. Tape `help`.");

} // namespace

TEST(ConsoleCommands, BlankLinesAreIgnoredAndTheFieldKeepsThem) {
    Console console;
    for (const QString& blank : {QString(), QStringLiteral("   "), QStringLiteral("\t\n ")}) {
        EXPECT_FALSE(console.submit(blank));
        EXPECT_EQ(console.state.cliInput, blank);
    }
    EXPECT_EQ(console.state.cliHistory, QStringList{greeting});
    EXPECT_TRUE(console.fake.calls.isEmpty());
    EXPECT_TRUE(console.fake.sounds.isEmpty());
}

TEST(ConsoleCommands, HelpInMixedCaseIsEchoedTrimmedWithTheThreeHelpLines) {
    Console console;
    EXPECT_EQ(console.linesAfter(QStringLiteral(" HeLp ")),
              QStringList({QStringLiteral("> HeLp"), QStringLiteral("CMD: help | clean | ping | matrix | eliza"),
                           QStringLiteral("ELIZA IA: active dans Options + clé API OpenAI"),
                           QStringLiteral("RACCOURCIS: 1-9 sections, U scan MàJ, R action, S son")}));
    EXPECT_EQ(console.state.cliInput, QString());
    EXPECT_TRUE(console.fake.sounds.isEmpty());
}

TEST(ConsoleCommands, HistoryKeepsTheNewest44Lines) {
    Console console;
    // Each unknown command adds an echo and an answer, so with the greeting there are 1 + 100 =
    // 101 lines. The oldest 57 go, the greeting and the pairs of nope0 to nope27, which leaves 22
    // pairs: index 42 is the last echo and 43 its answer.
    for (int i = 0; i < 50; ++i)
        console.submit(QStringLiteral("nope%1").arg(i));
    ASSERT_EQ(console.state.cliHistory.size(), 44);
    EXPECT_FALSE(console.state.cliHistory.contains(greeting));
    EXPECT_EQ(console.state.cliHistory.last(), QStringLiteral("Commande inconnue. Tape `help`."));
    EXPECT_EQ(console.state.cliHistory.at(42), QStringLiteral("> nope49"));
    EXPECT_EQ(console.fake.sounds, QList<RetroSound>(50, RetroSound::error));
}

TEST(ConsoleCommands, EachCommandRunsItsOperationOnceWithItsLinesAndSound) {
    // The calls are compared in order, so clean has to show its section before it starts the work.
    // Empty lists are checks too: quit outside ELIZA mode answers with no call and no sound. The
    // last case shows that the whole line must match; a first word of ping is not enough.
    const struct {
        QString command;
        QStringList lines; // after the echo
        QStringList calls;
        QList<RetroSound> sounds;
    } cases[] = {
        {QStringLiteral("clean"), {QStringLiteral("NETTOYAGE: lancement...")}, {"section", "clean"}, {}},
        {QStringLiteral("PING"), {}, {"ping"}, {}},
        {QStringLiteral("format"), {QStringLiteral("FORMAT C:: erreur critique simulée...")}, {"format"}, {}},
        {QStringLiteral("matrix"), {QStringLiteral("MATRIX: FULLSCREEN ON")}, {}, {RetroSound::switchOn}},
        {QStringLiteral("eliza"), {QStringLiteral("ELIZA: mode actif. Parle-moi.")}, {}, {RetroSound::blip}},
        {QStringLiteral("quit"), {QStringLiteral("CLI: mode conversation terminé.")}, {}, {}},
        {QStringLiteral("exit"), {QStringLiteral("CLI: mode conversation terminé.")}, {}, {}},
        {QStringLiteral("ping 8.8.8.8"), {QStringLiteral("Commande inconnue. Tape `help`.")}, {}, {RetroSound::error}},
    };
    for (const auto& c : cases) {
        // A new Console per case keeps a mode switched on by one case out of the next; otherwise
        // quit would be tested with ELIZA mode still on.
        Console console;
        EXPECT_EQ(console.linesAfter(c.command), QStringList{QStringLiteral("> ") + c.command} + c.lines)
            << c.command.toStdString();
        EXPECT_EQ(console.fake.calls, c.calls) << c.command.toStdString();
        EXPECT_EQ(console.fake.sounds, c.sounds) << c.command.toStdString();
    }
}

TEST(ConsoleCommands, MatrixAndElizaToggle) {
    Console console;
    console.submit(QStringLiteral("matrix"));
    EXPECT_TRUE(console.state.cliMatrixFullscreen);
    EXPECT_EQ(console.linesAfter(QStringLiteral("matrix")).last(), QStringLiteral("MATRIX: FULLSCREEN OFF"));
    EXPECT_FALSE(console.state.cliMatrixFullscreen);
    EXPECT_EQ(console.fake.sounds, QList<RetroSound>({RetroSound::switchOn, RetroSound::switchOff}));

    console.fake.sounds.clear();
    console.fake.chatModel = true;
    EXPECT_EQ(console.linesAfter(QStringLiteral("eliza")).last(), QStringLiteral("ELIZA: mode IA actif (ChatGPT)."));
    EXPECT_TRUE(console.state.cliElizaMode);
    EXPECT_EQ(console.linesAfter(QStringLiteral("eliza")).last(), QStringLiteral("ELIZA: mode inactif."));
    EXPECT_FALSE(console.state.cliElizaMode);
    EXPECT_EQ(console.fake.sounds, QList<RetroSound>({RetroSound::blip, RetroSound::blip}));
}

TEST(ConsoleCommands, InElizaModeCommandsAreWordsForEliza) {
    Console console;
    console.submit(QStringLiteral("eliza"));
    console.fake.sounds.clear();
    EXPECT_EQ(console.linesAfter(QStringLiteral("ping")),
              QStringList({QStringLiteral("> ping"), QStringLiteral("ELIZA> Peux-tu développer un peu plus ?")}));
    console.submit(QStringLiteral("format"));
    EXPECT_TRUE(console.fake.calls.isEmpty());
    EXPECT_TRUE(console.fake.sounds.isEmpty());

    // With the chat model the trimmed line, its case kept, goes to one exchange.
    console.fake.chatModel = true;
    // With the chat model the dispatcher adds only the echo; the reply line is left to the
    // exchange it starts.
    EXPECT_EQ(console.linesAfter(QStringLiteral("  Je Suis là ")), QStringList{QStringLiteral("> Je Suis là")});
    EXPECT_EQ(console.fake.calls, QStringList{QStringLiteral("eliza:Je Suis là")});

    // help still answers, quit leaves the mode.
    EXPECT_EQ(console.linesAfter(QStringLiteral("help")).size(), 4);
    console.submit(QStringLiteral("QUIT"));
    EXPECT_FALSE(console.state.cliElizaMode);
    console.submit(QStringLiteral("ping"));
    EXPECT_EQ(console.fake.calls.last(), QStringLiteral("ping"));
}

TEST(ConsoleCommands, RemovingTheWaitingLineTakesTheNewestAndToleratesNone) {
    ConsoleState state;
    // The text stands at index 0 and 2. The one at 2 goes, so the older copy stays at the front.
    state.cliHistory = {QStringLiteral("w"), QStringLiteral("a"), QStringLiteral("w"), QStringLiteral("b")};
    ConsoleCommands::removeLastLine(state, QStringLiteral("w"));
    EXPECT_EQ(state.cliHistory, QStringList({QStringLiteral("w"), QStringLiteral("a"), QStringLiteral("b")}));
    state.cliHistory = {QStringLiteral("a")};
    ConsoleCommands::removeLastLine(state, QStringLiteral("w"));
    EXPECT_EQ(state.cliHistory, QStringList{QStringLiteral("a")});
}

TEST(ElizaRules, TheFirstMatchingRuleAnswers) {
    const QString feel = QStringLiteral("Pourquoi te sens-tu ainsi aujourd'hui ?");
    const QString problem = QStringLiteral("Depuis quand ce problème existe-t-il ?");
    // Order decides where several rules fit: `parce que` has only two words but gets the answer
    // about reasons, not the one for short lines. Lines without a keyword or question mark go by
    // their word count, with repeated spaces ignored: `  deux   mots  ` counts two and is asked
    // for more, `trois mots ici` counts three and gets the neutral reply.
    const struct {
        const char* line;
        QString reply;
    } cases[] = {
        {"Je me sens seul", feel},
        {"JE SUIS fatigué", feel},
        {"je suis là ?", feel}, // rule 2 before the question mark
        {"un gros PROBLÈME", problem},
        {"encore un BUG", problem},
        {"parce que", QStringLiteral("Cette raison te paraît-elle suffisante ?")},
        {"pourquoi?", QStringLiteral("Que penses-tu, toi, de cette question ?")},
        {"deux mots", QStringLiteral("Peux-tu développer un peu plus ?")},
        {"  deux   mots  ", QStringLiteral("Peux-tu développer un peu plus ?")},
        {"un\tdeux\ttrois", QStringLiteral("Peux-tu développer un peu plus ?")}, // a tab is no separator
        {"trois mots ici", QStringLiteral("Je vois. Continue...")},
        {"", QStringLiteral("Peux-tu développer un peu plus ?")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ElizaRules::localReply(QString::fromUtf8(c.line)), c.reply) << c.line;
}
