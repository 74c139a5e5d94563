/*
 * Builds a column of text lines above one button. Most lines are given as functions over the
 * record or the program's version, so a text can be worked out again later. The button hands the
 * check over to the record.
 */
#include "updates/views/AppUpdateOptionsBlock.h"

#include "app/ContentView.h"
#include "app/views/BareLayout.h"
#include "app/views/OptionsControls.h"
#include "app/views/RetroButton.h"
#include "app/views/RetroText.h"

#include <QVBoxLayout>

AppUpdateOptionsBlock::AppUpdateOptionsBlock(ContentView& record, QWidget* parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    m_layout = bareColumn(this, 6);
    addLine(
        m_layout, record, [] { return QStringLiteral("=== MISES À JOUR APP ==="); }, 18.2, 0.9);
    addLine(
        m_layout, record, [] { return QStringLiteral("VERSION INSTALLÉE...: ") + ContentView::appVersionText(); }, 15.4,
        0.9);
    addLine(
        m_layout, record, [] { return QStringLiteral("CANAL...............: STABLE (Developer ID)"); }, 15.4, 0.9);
    RetroText* status = addLine(
        m_layout, record,
        [&record] { return QStringLiteral("ÉTAT................: ") + record.settingsState().settingsStatus; }, 15.4);
    // Caps the one line whose text comes from the record's state, so a long status cannot stretch
    // the block.
    status->setMaxLines(2);
    m_checkButton = optionsActionButton(
        record, QStringLiteral("[>]"), QStringLiteral("LANCER LA VÉRIFICATION"),
        [&record] { record.appUpdateCheckAction(); }, this);
    m_layout->addWidget(m_checkButton);
}

QStringList AppUpdateOptionsBlock::shownLines() const {
    QStringList lines;
    for (int i = 0; i < m_layout->count(); ++i) {
        QWidget* item = m_layout->itemAt(i)->widget();
        // The cast gives null for the button and for an item without a widget, so only text lines
        // are collected.
        if (const auto* text = qobject_cast<RetroText*>(item))
            lines.append(text->text());
    }
    return lines;
}
