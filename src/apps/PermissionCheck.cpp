#include "apps/PermissionCheck.h"

namespace {

PermissionCheck makeCheck(PermissionKind kind, const char* title, const char* description) {
    return {QUuid::createUuid(), kind, QString::fromUtf8(title), QString::fromUtf8(description),
            PermissionState::unknown};
}

} // namespace

QList<PermissionCheck> PermissionCheck::initialChecks() {
    static const QList<PermissionCheck> catalog = {
        makeCheck(PermissionKind::fullDiskAccess, "Accès complet au disque",
                  "Nécessaire pour détecter/supprimer des résiduels dans Library et dossiers protégés."),
        makeCheck(PermissionKind::filesAndFolders, "Fichiers et dossiers",
                  "Nécessaire pour lire et déplacer les apps installées vers la corbeille."),
        makeCheck(PermissionKind::accessibility, "Accessibilité (optionnel)",
                  "Utile pour automatisations système avancées (non obligatoire pour la corbeille)."),
    };
    return catalog;
}

QStringList PermissionCheck::privacyPaneAddresses() {
    return {QStringLiteral("x-apple.systempreferences:com.apple.preference.security?Privacy"),
            QStringLiteral("x-apple.systempreferences:com.apple.settings.PrivacySecurity")};
}

QStringList PermissionCheck::fullDiskAccessPaneAddresses() {
    return {QStringLiteral("x-apple.systempreferences:com.apple.preference.security?Privacy_AllFiles"),
            QStringLiteral("x-apple.systempreferences:com.apple.settings.PrivacySecurity.extension?Privacy_AllFiles")};
}
