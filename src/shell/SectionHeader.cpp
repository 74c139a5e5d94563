/*
 * Lays out the header: a heading naming the selected section and a picker for the theme. A pick
 * travels to the record as a raw theme name, and the selected row comes back from the record
 * through refresh(), which also runs when the settings change.
 */
#include "shell/SectionHeader.h"

#include "app/ContentView.h"
#include "app/views/RecordWatch.h"
#include "app/views/RetroText.h"

#include <QHBoxLayout>

namespace {
// Matched to ControlThemes::all by position; the check below catches a different count, not a
// different order.
const char* const rowLabels[] = {"Vert", "Jaune", "Bleu", "Rouge", "Orange", "Cyan", "Blanc", "Gris"};
static_assert(std::size(rowLabels) == ControlThemes::all.size());
} // namespace

ThemePicker::ThemePicker(ContentView& record, QWidget* parent) : RetroPicker(record, 100, parent) {
    QList<std::pair<QString, QString>> rows;
    for (std::size_t i = 0; i < ControlThemes::all.size(); ++i)
        rows.append({rowLabel(int(i)), ControlThemes::rawValue(ControlThemes::all[i])});
    setRows(rows);
    connect(this, &RetroPicker::tagPicked, this,
            [&record](const QString& theme) { record.setSelectedThemeRaw(theme); });
    // The header stands outside the sections, so it follows the settings itself.
    onAreasChanged(record, this, StateArea::settings, [this] { refresh(); });
    refresh();
}

// The index must be within rowLabels, 0 to 7; it is not checked here.
QString ThemePicker::rowLabel(int index) {
    return QString::fromUtf8(rowLabels[index]);
}

void ThemePicker::refresh() {
    selectTag(record().selectedThemeRaw()); // none for a name that is no theme
    RetroPicker::refresh();
}

SectionHeader::SectionHeader(ContentView& record, QWidget* parent) : FramedBox(record, 0.75, 1.2, parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(10, 10, 10, 10);
    // The heading is passed as a function, not a finished string, so its text can be worked out
    // again from the record.
    RetroText* heading = addLine(
        row, record, [&record] { return title(record); }, 18.2);
    // Spare width goes to the heading, which keeps the picker at the right edge.
    row->setStretchFactor(heading, 1);
    m_picker = new ThemePicker(record, this);
    row->addWidget(m_picker);
}

QString SectionHeader::title(ContentView& record) {
    return QStringLiteral("[ RUBRIQUE : ") + SidebarSections::title(record.selectedSection()).toUpper() +
           QStringLiteral(" ]");
}
