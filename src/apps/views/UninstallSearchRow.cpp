/*
 * Keeps a labelled text field and the record's uninstall search text in step: typing writes to the
 * record, and refresh() copies the record's text back into the field.
 */
#include "apps/views/UninstallSearchRow.h"

#include "app/ContentView.h"
#include "app/views/BareLayout.h"
#include "app/views/RetroField.h"
#include "app/views/RetroStyle.h"
#include "app/views/RetroText.h"

#include <QHBoxLayout>
#include <QLineEdit>

UninstallSearchRow::UninstallSearchRow(ContentView& record, QWidget* parent) : QWidget(parent), m_record(record) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    QHBoxLayout* row = bareRow(this, 6);
    RetroText* label = addLine(row, record, [] { return QStringLiteral("RECHERCHE:"); });
    label->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed); // the field gives way, never the label
    row->setAlignment(label, Qt::AlignVCenter);

    m_box = new RetroField(record, RetroStyle::windowFontSize, QStringLiteral("Nom d'app"), this);
    m_box->setPadding(6, 4);
    m_box->setOutlineOpacity(0.6);
    m_field = m_box->lineEdit();
    row->addWidget(m_box, 1, Qt::AlignVCenter);

    // textEdited fires for the user's edits but not for setText(), so filling the field from the
    // record does not write back to it.
    connect(m_field, &QLineEdit::textEdited, this, [this](const QString& text) { m_record.setUninstallSearch(text); });
    m_field->setText(record.apps().uninstallSearch);
}

void UninstallSearchRow::refresh() {
    // setText() moves the cursor to the end, so setting an equal text would disturb someone typing
    // in the middle of the word.
    if (m_field->text() != m_record.apps().uninstallSearch)
        m_field->setText(m_record.apps().uninstallSearch);
}
