#pragma once

#include <QString>

// Kinds of the telemetry's background jobs: a newer job of a kind drops the older one's result.
namespace TelemetryJobKinds {
inline const QString health = QStringLiteral("telemetry.health");
} // namespace TelemetryJobKinds
