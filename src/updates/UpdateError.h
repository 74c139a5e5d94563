#pragma once

#include <QString>

#include <optional>

// The failures of the self-update that have a text of their own.
enum class UpdateError {
    invalidVersionFile,
    serverError,
    cannotOpenDownload,
};

namespace UpdateErrors {
QString description(UpdateError error);
} // namespace UpdateErrors

// Why a check or a download failed: one of the update errors, or another failure (network, files) with its own
// description.
struct UpdateFailure {
    std::optional<UpdateError> error;
    QString description;

    static UpdateFailure of(UpdateError error) { return {error, UpdateErrors::description(error)}; }
    static UpdateFailure other(QString description) { return {std::nullopt, std::move(description)}; }
    bool operator==(const UpdateFailure&) const = default;
};
