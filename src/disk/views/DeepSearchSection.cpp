// The deep search section: banner, the control and method panels, the radar and the findings.
#include "app/views/SectionViews.h"

#include "app/ContentView.h"
#include "app/views/FramedBox.h"
#include "app/views/RecordWatch.h"
#include "app/views/RetroRule.h"
#include "app/views/RetroStyle.h"
#include "app/views/SectionFrame.h"
#include "disk/views/DeepSearchWidgets.h"
#include "disk/views/MalwareRadarView.h"
#include "disk/views/StorageDiskPicker.h"
#include "disk/views/StorageWidgets.h"

#include <QHBoxLayout>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

namespace {

constexpr double titleSize = 16.8;
constexpr double lineSize = 15.4;
constexpr double smallSize = 14;
constexpr double listSize = 18.2;
constexpr int spinnerRedrawMs = 100;
constexpr qint64 barWidth = 28;
const QColor modeYellow(255, 204, 0);

QString progressPercent(double progress) {
    return QString::number(qint64(std::trunc(progress * 100))) + QLatin1Char('%');
}

class DeepSearchSectionView final : public QObject {
public:
    DeepSearchSectionView(ContentView& record, SectionFrame& frame) : QObject(&frame), m_record(record) {
        QVBoxLayout* items = frame.items();
        auto* banner = new DeepSearchBanner(record, &frame);
        banner->setObjectName(QStringLiteral("deepSearchBanner"));
        items->addWidget(banner);
        items->addWidget(panels(frame));
        m_radar = new MalwareRadarView(record, &frame);
        m_radar->setObjectName(QStringLiteral("deepSearchRadar"));
        items->addWidget(m_radar);
        items->addWidget(new RetroRule(record, 0.6, &frame));
        items->addWidget(line(frame, QStringLiteral("deepSearchFindingsTitle"), listSize, Qt::ElideRight,
                              QStringLiteral("=== FICHIERS SUSPECTS ===")));
        m_placeholder = line(frame, QStringLiteral("deepSearchFindingsPlaceholder"), listSize, Qt::ElideRight);
        items->addWidget(m_placeholder);
        m_items = items;

        m_spinner.setInterval(spinnerRedrawMs);
        connect(&m_spinner, &QTimer::timeout, this, [this] { refreshBar(); });
        onAreasChanged(record, this, StateArea::deepSearch | StateArea::storage, [this] { refresh(); });
        onAreasChanged(record, this, StateArea::settings, [&frame] { frame.update(); });
        refresh();
    }

private:
    StorageTextLine* line(QWidget& parent, const QString& name, double size, Qt::TextElideMode elide,
                          const QString& text = QString()) {
        return namedStorageLine(m_record, parent, name, size, elide, text);
    }

    FramedBox* panel(QWidget& parent, QVBoxLayout*& lines) {
        auto* box = new FramedBox(m_record, 0.55, 1, &parent);
        box->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        lines = new QVBoxLayout(box);
        lines->setContentsMargins(10, 10, 10, 10);
        lines->setSpacing(6);
        return box;
    }

    QWidget* panels(QWidget& parent) {
        auto* row = new QWidget(&parent);
        auto* layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(12);
        layout->addWidget(controlPanel(*row), 1, Qt::AlignTop);
        layout->addWidget(methodPanel(*row), 1, Qt::AlignTop);
        return row;
    }

    QWidget* controlPanel(QWidget& parent) {
        QVBoxLayout* lines = nullptr;
        FramedBox* box = panel(parent, lines);
        box->setObjectName(QStringLiteral("deepSearchPanel"));
        lines->addWidget(
            line(*box, QString(), titleSize, Qt::ElideRight, QStringLiteral("=== RECHERCHE APPROFONDIE ===")));
        m_status = line(*box, QStringLiteral("deepSearchStatus"), lineSize, Qt::ElideRight);
        m_status->setWraps(true); // the result count comes last: it must always show
        m_progress = line(*box, QStringLiteral("deepSearchProgress"), lineSize, Qt::ElideRight);
        m_disk = line(*box, QStringLiteral("deepSearchDisk"), lineSize, Qt::ElideRight);
        m_mount = line(*box, QStringLiteral("deepSearchMount"), smallSize, Qt::ElideMiddle);
        m_path = line(*box, QStringLiteral("deepSearchPath"), lineSize, Qt::ElideMiddle);
        m_count = line(*box, QStringLiteral("deepSearchCount"), lineSize, Qt::ElideRight);
        m_bar = line(*box, QStringLiteral("deepSearchBar"), lineSize, Qt::ElideRight);
        for (StorageTextLine* text : {m_status, m_progress, m_disk, m_mount, m_path, m_count, m_bar})
            lines->addWidget(text);
        lines->addWidget(diskControls(*box));
        m_textRow = new DeepSearchTextRow(m_record, box);
        lines->addWidget(m_textRow);
        lines->addSpacing(4);
        lines->addWidget(startButtons(*box));
        return box;
    }

    QWidget* diskControls(QWidget& parent) {
        auto* row = new QWidget(&parent);
        auto* layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(8);
        m_picker = new StoragePicker(m_record, 260, row);
        m_picker->setObjectName(QStringLiteral("deepSearchDiskPicker"));
        m_picker->setAccessibleName(QStringLiteral("Disque"));
        m_picker->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        m_picker->setMinimumWidth(80);
        m_picker->setMaximumWidth(QWIDGETSIZE_MAX);
        connect(m_picker, &QComboBox::activated, this,
                [this](int index) { m_record.selectMalwareDisk(m_picker->itemData(index).toString()); });
        layout->addWidget(m_picker, 1, Qt::AlignVCenter);
        m_refreshDisks = storageButton(m_record, RetroButton::Style::bordered, RetroStyle::windowFontSize, row);
        m_refreshDisks->setObjectName(QStringLiteral("deepSearchRefreshDisks"));
        m_refreshDisks->setText(QStringLiteral("Rafraîchir disques"));
        connect(m_refreshDisks, &QAbstractButton::clicked, this, [this] { m_record.refreshStorageDisks(); });
        layout->addWidget(m_refreshDisks, 0, Qt::AlignVCenter);
        return row;
    }

    QWidget* startButtons(QWidget& parent) {
        auto* row = new QWidget(&parent);
        auto* layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(8);
        m_start = storageButton(m_record, RetroButton::Style::prominent, RetroStyle::windowFontSize, row);
        m_start->setObjectName(QStringLiteral("deepSearchStartButton"));
        connect(m_start, &QAbstractButton::clicked, this, [this] { m_record.refreshMalwareDataAction(); });
        layout->addWidget(m_start, 0, Qt::AlignVCenter);
        m_stop = storageButton(m_record, RetroButton::Style::bordered, RetroStyle::windowFontSize, row);
        m_stop->setObjectName(QStringLiteral("deepSearchStopButton"));
        m_stop->setText(QStringLiteral("■ ARRÊTER"));
        connect(m_stop, &QAbstractButton::clicked, this, [this] { m_record.stopMalwareScan(); });
        layout->addWidget(m_stop, 0, Qt::AlignVCenter);
        layout->addStretch(1);
        return row;
    }

    QWidget* methodPanel(QWidget& parent) {
        QVBoxLayout* lines = nullptr;
        FramedBox* box = panel(parent, lines);
        box->setObjectName(QStringLiteral("deepSearchMethodPanel"));
        lines->addWidget(line(*box, QString(), titleSize, Qt::ElideRight, QStringLiteral("=== MÉTHODE DE SCAN ===")));
        for (const QString& text : {QStringLiteral("• Parcours complet du volume ciblé"),
                                    QStringLiteral("• Heuristiques noms/chemins sensibles"),
                                    QStringLiteral("• Hashing ciblé de fichiers exécutables/scripts"),
                                    QStringLiteral("• Radar = fichiers suspects détectés")})
            lines->addWidget(line(*box, QString(), smallSize, Qt::ElideRight, text));
        m_mode = line(*box, QStringLiteral("deepSearchMode"), smallSize, Qt::ElideRight);
        lines->addWidget(m_mode);
        lines->addStretch(1);
        return box;
    }

    void refresh() {
        const DeepSearchState& state = m_record.deepSearch();
        const bool scanning = state.isScanningMalware;
        const std::optional<StorageDisk> disk = m_record.selectedMalwareDisk();
        m_status->setText(QStringLiteral("STATUT........: ") + state.malwareStatus);
        m_progress->setText(QStringLiteral("PROGRESSION...: ") + progressPercent(state.malwareScanProgress));
        m_disk->setText(QStringLiteral("DISQUE CIBLÉ..: ") + (disk ? disk->name : QStringLiteral("Aucun")));
        m_mount->setText(QStringLiteral("POINT MONTAGE.: ") + (disk ? disk->path : QStringLiteral("-")));
        m_path->setText(QStringLiteral("CHEMIN LU.....: ") + state.malwareCurrentPath);
        m_count->setText(QStringLiteral("FICHIERS TROUVÉS: ") + QString::number(state.malwareFindings.size()));
        if (scanning != m_spinner.isActive()) {
            if (scanning)
                m_spinner.start();
            else
                m_spinner.stop();
        }
        refreshBar();

        m_picker->setRows(storageDiskPickerOptions(
            m_record, [](const StorageDisk& disk) { return disk.name + QStringLiteral(" • ") + disk.path; }));
        m_picker->selectTag(state.selectedMalwareDiskID);
        m_picker->setEnabled(!scanning);
        m_refreshDisks->setEnabled(!scanning);
        m_textRow->refresh();
        m_start->setText(scanning ? QStringLiteral("SCAN EN COURS...") : QStringLiteral("▶ LANCER RECHERCHE"));
        m_start->setEnabled(!scanning && disk.has_value());
        m_stop->setEnabled(scanning);
        m_mode->setText(scanning ? QStringLiteral("MODE: ANALYSE TEMPS RÉEL") : QStringLiteral("MODE: IDLE"));
        m_mode->setTint(scanning ? 0.9 : 0.75, scanning ? std::optional(modeYellow) : std::nullopt);

        m_radar->setActive(scanning);
        m_radar->setProgress(state.malwareScanProgress);
        m_radar->setFindings(state.malwareFindings, state.detectionPulseByID);
        refreshFindings(state);
    }

    void refreshFindings(const DeepSearchState& state) {
        const QList<MalwareFinding>& findings = state.malwareFindings;
        if (scanningWithNothing(state))
            m_placeholder->setText(QStringLiteral("- ANALYSE EN COURS... AUCUN FICHIER SUSPECT POUR L'INSTANT"));
        else
            m_placeholder->setText(QStringLiteral("- AUCUN FICHIER SUSPECT DÉTECTÉ"));
        m_placeholder->setVisible(findings.isEmpty());
        // Rows already shown stay; a list that only grew gets the new rows at its end.
        bool prefix = m_rows.size() <= findings.size();
        for (qsizetype i = 0; prefix && i < m_rows.size(); ++i)
            prefix = m_rows[i]->finding().id == findings[i].id;
        if (!prefix) {
            for (DeepSearchFindingRow* row : std::as_const(m_rows))
                delete row;
            m_rows.clear();
        }
        for (qsizetype i = m_rows.size(); i < findings.size(); ++i) {
            auto* row = new DeepSearchFindingRow(m_record, findings[i], m_placeholder->parentWidget());
            row->setObjectName(QStringLiteral("deepSearchFindingRow"));
            m_items->addWidget(row);
            m_rows.append(row);
        }
        for (DeepSearchFindingRow* row : std::as_const(m_rows))
            row->refreshScore();
    }

    static bool scanningWithNothing(const DeepSearchState& state) {
        return state.isScanningMalware && state.malwareFindings.isEmpty();
    }

    void refreshBar() {
        const DeepSearchState& state = m_record.deepSearch();
        const QString bar = ContentView::asciiBar(barWidth, state.malwareScanProgress);
        const QString spinner =
            state.isScanningMalware ? ContentView::spinnerGlyph(m_record.platform().now()) : QStringLiteral(" ");
        m_bar->setText(QStringLiteral("BAR...........: [") + bar + spinner + QLatin1Char(']'));
    }

    ContentView& m_record;
    QVBoxLayout* m_items = nullptr;
    StorageTextLine* m_status = nullptr;
    StorageTextLine* m_progress = nullptr;
    StorageTextLine* m_disk = nullptr;
    StorageTextLine* m_mount = nullptr;
    StorageTextLine* m_path = nullptr;
    StorageTextLine* m_count = nullptr;
    StorageTextLine* m_bar = nullptr;
    StoragePicker* m_picker = nullptr;
    RetroButton* m_refreshDisks = nullptr;
    DeepSearchTextRow* m_textRow = nullptr;
    RetroButton* m_start = nullptr;
    RetroButton* m_stop = nullptr;
    StorageTextLine* m_mode = nullptr;
    MalwareRadarView* m_radar = nullptr;
    StorageTextLine* m_placeholder = nullptr;
    QList<DeepSearchFindingRow*> m_rows;
    QTimer m_spinner;
};

} // namespace

void buildDeepSearchSection(ContentView& record, SectionFrame& frame) {
    new DeepSearchSectionView(record, frame);
}
