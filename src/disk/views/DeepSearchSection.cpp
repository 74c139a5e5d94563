/*
 * Builds the deep search page and passes the record's scan state on to its widgets. The
 * constructor makes the panels, the radar and the list of findings once; most texts are functions
 * that read the record again when they are called, so the record must outlive the section. The
 * picker and the radar are different: refresh() hands them their values. Clicks on the buttons and
 * picks in the disk list go to the record, which owns the scan and the chosen disk. Finding rows
 * are made on demand by findingRow(), from identifiers taken from the same list.
 */
#include "disk/views/DeepSearchSection.h"

#include "app/ContentView.h"
#include "app/views/BareLayout.h"
#include "app/views/FramedBox.h"
#include "app/views/RetroPicker.h"
#include "app/views/RetroRule.h"
#include "app/views/RetroStyle.h"
#include "app/views/RowStack.h"
#include "app/views/WidgetConditions.h"
#include "disk/views/DeepSearchWidgets.h"
#include "disk/views/MalwareRadarView.h"
#include "disk/views/StorageDiskPicker.h"
#include "disk/views/StorageWidgets.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include <cmath>

namespace {

constexpr double deepSearchTitleSize = 16.8;
constexpr double deepSearchLineSize = 15.4;
constexpr double deepSearchSmallSize = 14;
constexpr double deepSearchListSize = 18.2;
constexpr qint64 deepSearchBarWidth = 28;
const QColor deepSearchModeYellow(255, 204, 0);

// Cuts the fraction off instead of rounding: 0.996 gives 99.6 and shows as 99%, so 100% appears
// only once the progress has reached 1.
QString deepSearchPercent(double progress) {
    return QString::number(qint64(std::trunc(progress * 100))) + QLatin1Char('%');
}

// A panel of the section: a framed box whose lines stack 6 apart.
FramedBox* deepSearchPanel(ContentView& record, QWidget& parent, QVBoxLayout*& lines) {
    auto* box = new FramedBox(record, 0.55, 1, &parent);
    box->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // Handed back through the reference parameter, so the caller can add its lines to the layout.
    // The box owns the layout.
    lines = new QVBoxLayout(box);
    lines->setContentsMargins(10, 10, 10, 10);
    lines->setSpacing(6);
    return box;
}

} // namespace

// Both state areas are named because the control panel shows disks as well as the scan. panels()
// and the lines after it set m_bar, m_picker and m_radar, which refresh() and spin() use without a
// null check, so they must be made here.
DeepSearchSection::DeepSearchSection(ContentView& record, QWidget* parent)
    : SectionView(record, StateArea::deepSearch | StateArea::storage, parent) {
    const DeepSearchState& state = record.deepSearch();
    QVBoxLayout* items = this->items();
    items->setSpacing(12);
    auto* banner = new DeepSearchBanner(record, this);
    banner->setObjectName(QStringLiteral("deepSearchBanner"));
    items->addWidget(banner);
    items->addWidget(panels());
    m_radar = new MalwareRadarView(record, this);
    m_radar->setObjectName(QStringLiteral("deepSearchRadar"));
    items->addWidget(m_radar);
    items->addWidget(new RetroRule(record, 0.6, this));
    addLine([] { return QStringLiteral("=== FICHIERS SUSPECTS ==="); }, deepSearchListSize)
        ->setObjectName(QStringLiteral("deepSearchFindingsTitle"));
    // Stands in for the rows while there are no findings. A running scan gets its own wording, as
    // an empty list is not yet a result then.
    RetroText* placeholder = addLine(
        [&state] {
            return state.isScanningMalware && state.malwareFindings.isEmpty()
                       ? QStringLiteral("- ANALYSE EN COURS... AUCUN FICHIER SUSPECT POUR L'INSTANT")
                       : QStringLiteral("- AUCUN FICHIER SUSPECT DÉTECTÉ");
        },
        deepSearchListSize);
    placeholder->setObjectName(QStringLiteral("deepSearchFindingsPlaceholder"));
    showWhen(placeholder, [&state] { return state.malwareFindings.isEmpty(); });
    // The stack works on identifiers rather than on the findings themselves; findingRow() turns an
    // identifier back into its finding when a row has to be built.
    auto listed = [&state] {
        QList<QUuid> ids;
        ids.reserve(state.malwareFindings.size());
        for (const MalwareFinding& finding : state.malwareFindings)
            ids.append(finding.id);
        return ids;
    };
    auto* findings = new RowStack(
        listed, [this](const QUuid& id, QWidget* parent) { return findingRow(id, parent); }, this);
    findings->setRowSpacing(12); // as far apart as the section's items
    items->addWidget(findings);
}

QWidget* DeepSearchSection::panels() {
    auto* row = new QWidget(this);
    QHBoxLayout* layout = bareRow(row, 12);
    // Equal stretch factors split the width evenly between the panels. Aligned to the top, each
    // keeps its own height instead of being pulled to that of the taller one.
    layout->addWidget(controlPanel(*row), 1, Qt::AlignTop);
    layout->addWidget(methodPanel(*row), 1, Qt::AlignTop);
    return row;
}

QWidget* DeepSearchSection::controlPanel(QWidget& parent) {
    ContentView& record = this->record();
    const DeepSearchState& state = record.deepSearch();
    QVBoxLayout* lines = nullptr;
    FramedBox* box = deepSearchPanel(record, parent, lines);
    box->setObjectName(QStringLiteral("deepSearchPanel"));
    addLine([] { return QStringLiteral("=== RECHERCHE APPROFONDIE ==="); }, deepSearchTitleSize, 0.9, lines);
    RetroText* status = addLine([&state] { return QStringLiteral("STATUT........: ") + state.malwareStatus; },
                                deepSearchLineSize, 0.9, lines);
    status->setObjectName(QStringLiteral("deepSearchStatus"));
    status->setMaxLines(0); // the result count comes last: it must always show
    addLine([&state] { return QStringLiteral("PROGRESSION...: ") + deepSearchPercent(state.malwareScanProgress); },
            deepSearchLineSize, 0.9, lines)
        ->setObjectName(QStringLiteral("deepSearchProgress"));
    // The disk is looked up on each call and may be missing, so this line and the mount line below
    // each have a text for that case.
    addLine(
        [&record] {
            const std::optional<StorageDisk> disk = record.selectedMalwareDisk();
            return QStringLiteral("DISQUE CIBLÉ..: ") + (disk ? disk->name : QStringLiteral("Aucun"));
        },
        deepSearchLineSize, 0.9, lines)
        ->setObjectName(QStringLiteral("deepSearchDisk"));
    RetroText* mount = addLine(
        [&record] {
            const std::optional<StorageDisk> disk = record.selectedMalwareDisk();
            return QStringLiteral("POINT MONTAGE.: ") + (disk ? disk->path : QStringLiteral("-"));
        },
        deepSearchSmallSize, 0.9, lines);
    mount->setObjectName(QStringLiteral("deepSearchMount"));
    // A long path loses its middle, so that both the volume at its start and the last folder stay
    // readable. The path line below is cut the same way.
    mount->setElideMode(Qt::ElideMiddle);
    RetroText* path = addLine([&state] { return QStringLiteral("CHEMIN LU.....: ") + state.malwareCurrentPath; },
                              deepSearchLineSize, 0.9, lines);
    path->setObjectName(QStringLiteral("deepSearchPath"));
    path->setElideMode(Qt::ElideMiddle);
    addLine([&state] { return QStringLiteral("FICHIERS TROUVÉS: ") + QString::number(state.malwareFindings.size()); },
            deepSearchLineSize, 0.9, lines)
        ->setObjectName(QStringLiteral("deepSearchCount"));
    // Kept in a member because spin() refreshes this one line between full refreshes, to turn the
    // spinner.
    m_bar = addLine([this] { return barText(); }, deepSearchLineSize, 0.9, lines);
    m_bar->setObjectName(QStringLiteral("deepSearchBar"));
    lines->addWidget(diskControls(*box));
    lines->addWidget(new DeepSearchTextRow(record, box));
    lines->addSpacing(4);
    lines->addWidget(startRow(*box));
    return box;
}

QWidget* DeepSearchSection::diskControls(QWidget& parent) {
    ContentView& record = this->record();
    auto* row = new QWidget(&parent);
    QHBoxLayout* layout = bareRow(row, 8);
    m_picker = new RetroPicker(record, 260, row);
    m_picker->setObjectName(QStringLiteral("deepSearchDiskPicker"));
    m_picker->setAccessibleName(QStringLiteral("Disque"));
    m_picker->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_picker->setNarrowest(80);
    // Lifts the upper limit on the width. Together with the expanding policy and the stretch
    // factor of 1, the picker then takes all the width that the refresh button leaves.
    m_picker->setMaximumWidth(QWIDGETSIZE_MAX);
    connect(m_picker, &RetroPicker::tagPicked, this, [&record](const QString& id) { record.selectMalwareDisk(id); });
    // The disk can't be changed from here during a scan, and the refresh button beside it is
    // locked by the same condition, so the list is not reloaded from here either.
    enableWhen(m_picker, [&record] { return !record.deepSearch().isScanningMalware; });
    layout->addWidget(m_picker, 1, Qt::AlignVCenter);
    auto* refreshDisks = storageButton(
        record, [] { return QStringLiteral("Rafraîchir disques"); }, RetroButton::Style::bordered,
        RetroStyle::windowFontSize, row, QStringLiteral("deepSearchRefreshDisks"));
    connect(refreshDisks, &QAbstractButton::clicked, this, [&record] { record.refreshStorageDisks(); });
    enableWhen(refreshDisks, [&record] { return !record.deepSearch().isScanningMalware; });
    layout->addWidget(refreshDisks, 0, Qt::AlignVCenter);
    return row;
}

QWidget* DeepSearchSection::startRow(QWidget& parent) {
    ContentView& record = this->record();
    const DeepSearchState& state = record.deepSearch();
    auto* row = new QWidget(&parent);
    auto* start = storageButton(
        record,
        [&state] {
            return state.isScanningMalware ? QStringLiteral("SCAN EN COURS...") : QStringLiteral("▶ LANCER RECHERCHE");
        },
        RetroButton::Style::prominent, RetroStyle::windowFontSize, row, QStringLiteral("deepSearchStartButton"));
    connect(start, &QAbstractButton::clicked, this, [&record] { record.refreshMalwareDataAction(); });
    // Needs an idle scanner and a disk that the record can find. The second test asks for the disk
    // itself, not for a stored identifier, so a selection that leads to no disk leaves the button
    // disabled.
    enableWhen(start, [&record] {
        return !record.deepSearch().isScanningMalware && record.selectedMalwareDisk().has_value();
    });
    // The button was already created as a child of this row, and the layout becomes the row's own,
    // so both are deleted with it.
    row->setLayout(buttonRow({start}));
    return row;
}

QWidget* DeepSearchSection::methodPanel(QWidget& parent) {
    ContentView& record = this->record();
    const DeepSearchState& state = record.deepSearch();
    QVBoxLayout* lines = nullptr;
    FramedBox* box = deepSearchPanel(record, parent, lines);
    box->setObjectName(QStringLiteral("deepSearchMethodPanel"));
    addLine([] { return QStringLiteral("=== MÉTHODE DE SCAN ==="); }, deepSearchTitleSize, 0.9, lines);
    // Each line's function captures its text by value, as the loop variable and the list it refers
    // to are gone once the loop ends.
    for (const QString& text :
         {QStringLiteral("• Parcours complet du volume ciblé"), QStringLiteral("• Heuristiques noms/chemins sensibles"),
          QStringLiteral("• Hashing ciblé de fichiers exécutables/scripts"),
          QStringLiteral("• Radar = fichiers suspects détectés")})
        addLine([text] { return text; }, deepSearchSmallSize, 0.9, lines);
    RetroText* mode = addLine(
        [&state] {
            return state.isScanningMalware ? QStringLiteral("MODE: ANALYSE TEMPS RÉEL") : QStringLiteral("MODE: IDLE");
        },
        deepSearchSmallSize, 0.9, lines);
    mode->setObjectName(QStringLiteral("deepSearchMode"));
    // The colour comes from a function, like the text, so it can follow both the scan and a change
    // of theme: yellow while scanning, otherwise the theme colour, a little fainter.
    mode->setColourSource([&state, &record] {
        return state.isScanningMalware ? RetroStyle::withOpacity(deepSearchModeYellow, 0.9)
                                       : RetroStyle::withOpacity(record.themeColor(), 0.75);
    });
    lines->addStretch(1);
    return box;
}

QWidget* DeepSearchSection::findingRow(const QUuid& id, QWidget* parent) {
    const QList<MalwareFinding>& findings = record().deepSearch().malwareFindings;
    // Rows are built in list order: the search starts where the last one was found.
    for (qsizetype step = 0; step < findings.size(); ++step) {
        // The search wraps round the list and looks at each index once. With five findings and the
        // last row built at 2, the next identifier is found at step 1: (2 + 1) % 5 = 3. Building
        // the whole list thus takes about two looks a row instead of a new search from the top.
        // The remainder also keeps an old position valid after the list has shrunk: 4 in a list of
        // three starts at 1. An empty list never enters the loop, so there is no division by zero.
        const qsizetype at = (m_lastBuiltAt + step) % findings.size();
        if (findings[at].id == id) {
            m_lastBuiltAt = at;
            auto* row = new DeepSearchFindingRow(record(), findings[at], parent);
            row->setObjectName(QStringLiteral("deepSearchFindingRow"));
            return row;
        }
    }
    return new QWidget(parent); // not reached: the identifiers come from the same list
}

// Hands the picker and the radar their values first, then lets the base class do its own refresh.
// The picker's rows are set before its selection, so that the selected disk's tag is looked for
// among the current disks and not the previous ones.
void DeepSearchSection::refresh() {
    ContentView& record = this->record();
    const DeepSearchState& state = record.deepSearch();
    const bool scanning = state.isScanningMalware;
    setSpinning(scanning);
    m_picker->setRows(storageDiskPickerOptions(
        record, [](const StorageDisk& disk) { return disk.name + QStringLiteral(" • ") + disk.path; }));
    m_picker->selectTag(state.selectedMalwareDiskID);
    m_radar->setActive(scanning);
    m_radar->setProgress(state.malwareScanProgress);
    // The pulses are passed along with the findings, from the same state, so the radar gets a
    // matching pair.
    m_radar->setFindings(state.malwareFindings, state.detectionPulseByID);
    SectionView::refresh();
}

QString DeepSearchSection::barText() const {
    const DeepSearchState& state = record().deepSearch();
    // While no scan runs, a blank takes the spinner's place, so the closing bracket stays one
    // character after the bar. The glyph is chosen from the current time, so calling this again is
    // enough to turn it.
    const QString bar = ContentView::asciiBar(deepSearchBarWidth, state.malwareScanProgress);
    const QString spinner =
        state.isScanningMalware ? ContentView::spinnerGlyph(record().platform().now()) : QStringLiteral(" ");
    return QStringLiteral("BAR...........: [") + bar + spinner + QLatin1Char(']');
}
