// The mini command line on the record: the submitted line, the dispatcher and the history.
#include "app/ContentView.h"

#include "console/ConsoleCommands.h"
#include "console/ElizaRules.h"

// An unchanged text returns early, so the console area is not marked as changed for nothing.
void ContentView::setCliInput(const QString& text) {
    if (m_console.cliInput == text)
        return;
    m_console.cliInput = text;
    markChanged(StateArea::console);
}

namespace {

// The callbacks hold the record by reference, so the services may be used only while it lives; the
// callers here build a fresh set for each command.
ConsoleServices recordServices(ContentView& record, std::function<void(RetroSound)> play) {
    ConsoleServices services;
    services.chatModelEnabled = [&record] { return record.setting(Settings::useChatGPTForEliza); };
    services.showCleaningSection = [&record] { record.selectSection(SidebarSection::cleaning); };
    services.startCleaning = [&record] { record.cleanSelectedZonesAction(); };
    services.startPing = [&record] { record.runPing(); };
    // The returned task is dropped, not awaited: the exchange runs on by itself and adds its lines
    // when the answer comes.
    services.startElizaExchange = [&record](const QString& line) { record.runElizaAIExchange(line); };
    services.triggerFormatPanic = [&record] { record.triggerFormatPanic(); };
    services.play = std::move(play);
    return services;
}

} // namespace

void ContentView::submitCLIInput() {
    // submit() returns false for a blank field, in which case there is no change to announce.
    if (ConsoleCommands::submit(m_console, recordServices(*this, [this](RetroSound sound) { play(sound); })))
        markChanged(StateArea::console);
}

void ContentView::appendCLILine(const QString& line) {
    ConsoleCommands::appendLine(m_console, line);
    markChanged(StateArea::console);
}

// Runs a command without the "> " echo and leaves the input field as it is, unlike
// submitCLIInput().
void ContentView::runCLICommand(const QString& command) {
    ConsoleCommands::run(m_console, recordServices(*this, [this](RetroSound sound) { play(sound); }), command);
    markChanged(StateArea::console);
}

QString ContentView::elizaLocalReply(const QString& input) {
    return ElizaRules::localReply(input);
}
