#include "app/SidebarSection.h"

#include "app/RawValues.h"

#include "platform/Localized.h"

namespace SidebarSections {

QString rawValue(SidebarSection section) {
    switch (section) {
    case SidebarSection::dashboard:
        return QStringLiteral("dashboard");
    case SidebarSection::updates:
        return QStringLiteral("updates");
    case SidebarSection::uninstaller:
        return QStringLiteral("uninstaller");
    case SidebarSection::startup:
        return QStringLiteral("startup");
    case SidebarSection::storage:
        return QStringLiteral("storage");
    case SidebarSection::malware:
        return QStringLiteral("malware");
    case SidebarSection::cleaning:
        return QStringLiteral("cleaning");
    case SidebarSection::permissions:
        return QStringLiteral("permissions");
    case SidebarSection::options:
        return QStringLiteral("options");
    }
    return {};
}

std::optional<SidebarSection> fromRawValue(const QString& raw) {
    return caseForRawValue(all, raw, rawValue);
}

QString title(SidebarSection section) {
    return Localized::text(QStringLiteral("sidebar.") + rawValue(section));
}

} // namespace SidebarSections
