#pragma once

#include <QString>

// Outcome of one update-tool run. Scanners read `missing` as "tool absent", `failed` as "present but the query
// did not work" and any `output` as a listing to parse, whatever the exit status was.
struct UpdateToolResult {
    enum class Kind { missing, failed, output };

    Kind kind = Kind::missing;
    QString text; // only for `output`

    static UpdateToolResult missing() { return {Kind::missing, {}}; }
    static UpdateToolResult failed() { return {Kind::failed, {}}; }
    static UpdateToolResult output(QString text) { return {Kind::output, std::move(text)}; }

    bool isMissing() const { return kind == Kind::missing; }
    bool isFailed() const { return kind == Kind::failed; }
    bool isOutput() const { return kind == Kind::output; }
    bool operator==(const UpdateToolResult&) const = default;
};
