#pragma once

#include "app/RetroSound.h"
#include "console/ConsoleState.h"

#include <QString>
#include <QStringList>

#include <functional>

// What the command line asks of the rest of the program. The record hands its own operations; tests hand
// counters.
struct ConsoleServices {
    std::function<bool()> chatModelEnabled; // ELIZA answers through the chat model
    std::function<void()> showCleaningSection;
    std::function<void()> startCleaning; // the selected zones
    std::function<void()> startPing;
    std::function<void(const QString&)> startElizaExchange; // one line for the chat model
    std::function<void()> triggerFormatPanic;
    std::function<void(RetroSound)> play;
};

// The mini command line: its history, the submitted line and the dispatcher.
namespace ConsoleCommands {

inline constexpr qsizetype historyLimit = 44;

void appendLine(ConsoleState& state, const QString& line);
// Echoes the command field's text and runs it; false, and nothing changed, when the text is blank.
bool submit(ConsoleState& state, const ConsoleServices& services);
void run(ConsoleState& state, const ConsoleServices& services, const QString& command);
// Removes the newest line equal to `line`, if one is left.
void removeLastLine(ConsoleState& state, const QString& line);

QStringList helpLines();

} // namespace ConsoleCommands
