#pragma once

#include <QString>

#include <array>
#include <optional>

// The nine sections of the window, in sidebar order (keys 1-9 select them in this order).
enum class SidebarSection {
    dashboard,
    updates,
    uninstaller,
    startup,
    storage,
    malware,
    cleaning,
    permissions,
    options
};

namespace SidebarSections {
inline constexpr std::array<SidebarSection, 9> all = {
    SidebarSection::dashboard, SidebarSection::updates,     SidebarSection::uninstaller,
    SidebarSection::startup,   SidebarSection::storage,     SidebarSection::malware,
    SidebarSection::cleaning,  SidebarSection::permissions, SidebarSection::options};

QString rawValue(SidebarSection section);
std::optional<SidebarSection> fromRawValue(const QString& raw); // exact, case-sensitive
QString title(SidebarSection section);                          // localized "sidebar.<raw>"
} // namespace SidebarSections
