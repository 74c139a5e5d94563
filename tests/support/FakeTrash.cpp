#include "support/FakeTrash.h"

#include <QFileInfo>

TrashOutcome FakeTrash::moveToTrash(const QString& path) {
    TrashOutcome outcome;
    if (failAll || failing.contains(path)) {
        outcome.error = QStringLiteral("refused by the test");
        return outcome;
    }
    trashed.append(path);
    outcome.moved = true;
    outcome.trashedPath = QStringLiteral("/trash/files/") + QFileInfo(path).fileName();
    return outcome;
}
