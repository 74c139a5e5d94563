#pragma once

#include <QString>

#include <array>
#include <optional>

// The case whose raw value equals the text exactly (case-sensitive, no trimming); none for any other text.
template <typename Enum, std::size_t N, typename RawValue>
std::optional<Enum> caseForRawValue(const std::array<Enum, N>& cases, const QString& raw, RawValue rawValue) {
    for (Enum value : cases) {
        if (rawValue(value) == raw)
            return value;
    }
    return std::nullopt;
}
