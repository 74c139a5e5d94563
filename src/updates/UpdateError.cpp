#include "updates/UpdateError.h"

QString UpdateErrors::description(UpdateError error) {
    switch (error) {
    case UpdateError::invalidVersionFile:
        return QStringLiteral("Le fichier de version est invalide. Format attendu : 1.4(45).");
    case UpdateError::serverError:
        return QStringLiteral("Le serveur de mise à jour ne répond pas correctement.");
    case UpdateError::cannotOpenDownload:
        return QStringLiteral("Le fichier téléchargé ne peut pas être ouvert.");
    }
    return {};
}
