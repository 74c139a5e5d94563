/*
 * Builds the lines and buttons of one permission check. The title and note are copied into their
 * lambdas when the row is built, while the state line calls state(), which looks the check up in
 * the record again, so a recheck shows without a new row. The buttons pass settings addresses to
 * the record.
 */
#include "apps/views/PermissionRow.h"

#include "app/ContentView.h"
#include "app/views/BareLayout.h"
#include "app/views/RetroButton.h"
#include "app/views/RetroText.h"

#include <QVBoxLayout>

PermissionRow::PermissionRow(ContentView& record, const PermissionCheck& check, QWidget* parent)
    : SeparatedRow(record, parent), m_check(check) {
    QString title = QStringLiteral("- ") + check.title.toUpper();
    addLine(
        lines(), record, [title] { return title; }, 16.8, 0.9);
    addLine(
        lines(), record,
        [this] { return QStringLiteral("  ETAT.: ") + ContentView::permissionStateLabel(state()).toUpper(); }, 15.4,
        0.9);
    QString note = QStringLiteral("  NOTE.: ") + check.description;
    addLine(
        lines(), record, [note] { return note; }, 15.4, 0.78);

    m_settings = new RetroButton(
        record, [] { return QStringLiteral("Ouvrir Réglages"); }, RetroButton::Style::bordered, this);
    connect(m_settings, &QAbstractButton::clicked, this,
            [this] { m_record.openFirstURL(PermissionCheck::privacyPaneAddresses()); });
    // For another kind m_fullDiskAccess keeps its null default, which picks the one-button layout
    // below.
    if (check.kind == PermissionKind::fullDiskAccess) {
        m_fullDiskAccess = new RetroButton(
            record, [] { return QStringLiteral("Ouvrir Accès complet au disque"); }, RetroButton::Style::bordered,
            this);
        connect(m_fullDiskAccess, &QAbstractButton::clicked, this,
                [this] { m_record.openFirstURL(PermissionCheck::fullDiskAccessPaneAddresses()); });
    }
    lines()->addLayout(m_fullDiskAccess ? buttonRow({m_settings, m_fullDiskAccess}, lineSpacing)
                                        : buttonRow({m_settings}, lineSpacing));
}

// Matches by identifier because m_check is a copy taken at construction; its state serves only
// when the record no longer lists the check.
PermissionState PermissionRow::state() const {
    for (const PermissionCheck& current : m_record.startup().permissionChecks) {
        if (current.id == m_check.id)
            return current.state;
    }
    return m_check.state;
}
