/*
 * Lays out the donation dialog and keeps it on screen while the record's settings ask for it. The
 * presenter's sync() compares the showingDonationPanel flag with the panel it holds and opens or
 * closes accordingly; a panel that finishes reports back through dismissDonationPanel(). Inside
 * the panel, a click on the open button asks the record to open the page, and the result decides
 * which of three notes refreshNote() shows and how tall the dialog becomes.
 */
#include "shell/DonationPanel.h"

#include "app/ContentView.h"
#include "app/views/BareLayout.h"
#include "app/views/RecordWatch.h"
#include "app/views/Refreshable.h"
#include "app/views/RetroButton.h"
#include "app/views/RetroRule.h"
#include "app/views/RetroStyle.h"
#include "app/views/RetroText.h"
#include "platform/Localized.h"

#include <QPainter>
#include <QVBoxLayout>

namespace {

const QString optionalNote =
    QStringLiteral("LE DON EST OPTIONNEL. TU PEUX FERMER CET ÉCRAN ET CONTINUER À UTILISER L'APP.");
const QString thanksNote = QStringLiteral("MERCI POUR LE SOUTIEN. TOUTES LES FONCTIONS RESTENT ACCESSIBLES À TOUS.");
const QString refusedNote =
    QStringLiteral("IMPOSSIBLE D'OUVRIR LA PAGE DE DON : SON ADRESSE N'EST PAS UNE ADRESSE HTTPS VALIDE.");

const char* const benefitKeys[] = {"donation.benefit.maintenance", "donation.benefit.cleaningFeatures",
                                   "donation.benefit.securityChecks", "donation.benefit.distribution",
                                   "donation.benefit.coffee"};

// A line of the panel, wrapped onto as many lines as its width needs, in green.
RetroText* donationLine(QBoxLayout* stack, ContentView& record, RetroText::TextSource text, double size,
                        RetroText::ColourSource colour) {
    RetroText* line = addLine(stack, record, std::move(text), size);
    line->setMaxLines(0);
    line->setColourSource(std::move(colour));
    return line;
}

// The list of what a donation pays for, outlined in green at 0.6.
class BenefitBox final : public QWidget {
public:
    BenefitBox(ContentView& record, QWidget* parent) : QWidget(parent) {
        auto* items = new QVBoxLayout(this);
        items->setContentsMargins(10, 10, 10, 10);
        items->setSpacing(4);
        const auto colour = [] { return DonationPanel::green(0.95); };
        donationLine(
            items, record, [] { return QStringLiteral("UN DON AIDE À FINANCER :"); }, 15, colour);
        for (const char* key : benefitKeys) {
            // Looked up once, when the box is built; the callback holds a copy, so later refreshes
            // show the same text.
            const QString benefit = QStringLiteral("• ") + Localized::text(QString::fromLatin1(key));
            donationLine(
                items, record, [benefit] { return benefit; }, 14, colour);
        }
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        QPen pen(DonationPanel::green(0.6));
        pen.setWidthF(1);
        pen.setJoinStyle(Qt::MiterJoin);
        painter.setPen(pen);
        // Moved in by half the pen's width so the whole stroke falls inside the widget. At a width
        // of 200 the sides run along 0.5 and 199.5 and cover 0 to 1 and 199 to 200; on the bare
        // edge, half of each would be clipped.
        painter.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
    }
};

} // namespace

DonationPanel::DonationPanel(ContentView& record, QWidget* parent) : QDialog(parent), m_record(record) {
    setWindowTitle(QStringLiteral("Soutenir Tidewright"));
    setFixedWidth(520);
    setFont(RetroStyle::font());
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(14);

    donationLine(
        column, record, [] { return QStringLiteral("═══ SOUTENIR TIDEWRIGHT ═══"); }, 22, [] { return green(); });
    donationLine(
        column, record,
        [] { return QStringLiteral("TIDEWRIGHT EST GRATUIT. AUCUNE LICENCE, AUCUN TRIAL, AUCUN VERROU PRO."); }, 16,
        [] { return green(0.95); });
    column->addWidget(new BenefitBox(record, this));

    m_openButton = new RetroButton(
        [] {
            return QStringList{QStringLiteral("[>]"), QStringLiteral("OUVRIR LA PAGE DE DON")};
        },
        18, [] { return green(0.95); }, this);
    m_openButton->setPadding(12, 8);
    m_openButton->setBorder([] { return green(); }, 1.2);
    connect(m_openButton, &QAbstractButton::clicked, this, &DonationPanel::openDonationPage);
    column->addWidget(m_openButton);

    column->addWidget(new RetroRule([] { return green(0.4); }, this));
    // The refusal is tested first, so it shows even after an earlier success. The thanks needs
    // either a success in this panel or the record's word that the page was opened, which lets a
    // newly made panel start with it. The green rises from 0.85 to 1.0 on that same condition.
    m_note = donationLine(
        column, record,
        [this] {
            if (m_addressRefused)
                return refusedNote;
            return m_didOpenDonationPage || m_record.donationPageOpened() ? thanksNote : optionalNote;
        },
        14, [this] { return green(m_didOpenDonationPage || m_record.donationPageOpened() ? 1.0 : 0.85); });

    m_closeButton =
        new RetroButton([] { return QStringList{QStringLiteral("[X] FERMER")}; }, 16, [] { return green(0.95); }, this);
    m_closeButton->setPadding(10, 6);
    m_closeButton->setBorder([] { return green(0.6); }, 1);
    m_closeButton->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(m_closeButton, &QAbstractButton::clicked, this, &QDialog::reject);
    column->addLayout(trailingButtonRow({}, {m_closeButton}));
    // Comes last because it fixes the height from the layout, which must already hold every line
    // and button.
    refreshNote();
}

QColor DonationPanel::green(double opacity) {
    return RetroStyle::withOpacity(QColor(Qt::green), opacity);
}

QString DonationPanel::noteText() const {
    return m_note->text();
}

void DonationPanel::openDonationPage() {
    if (m_record.openDonationPage()) {
        m_didOpenDonationPage = true;
        // Clears an earlier refusal, which would otherwise keep hiding the thanks.
        m_addressRefused = false;
    } else {
        m_addressRefused = true;
    }
    refreshNote();
}

// Rereads the note before measuring: the three texts differ in length and may wrap onto different
// numbers of lines.
void DonationPanel::refreshNote() {
    refreshTree(m_note);
    m_note->update(); // its colour follows the thanks
    // Fixed at 520 wide; the height follows the wrapped texts.
    setFixedHeight(layout()->totalHeightForWidth(520));
}

void DonationPanel::paintEvent(QPaintEvent*) {
    QPainter(this).fillRect(rect(), Qt::black);
}

DonationPanelPresenter::DonationPanelPresenter(ContentView& record, QWidget* window)
    : QObject(window), m_record(record), m_window(window) {
    onAreasChanged(record, this, StateArea::settings, [this] { sync(); });
    // The flag may already be set when the presenter is made, with no later change to announce it.
    sync();
}

// Does nothing while flag and panel agree, so repeated settings changes do not stack up panels.
// The QPointer turns null once a closed panel has been deleted, and the next request then builds a
// fresh one.
void DonationPanelPresenter::sync() {
    const bool wanted = m_record.settingsState().showingDonationPanel;
    if (wanted && !m_panel) {
        m_panel = new DonationPanel(m_record, m_window);
        m_panel->setAttribute(Qt::WA_DeleteOnClose);
        m_panel->setWindowModality(Qt::WindowModal);
        // However the panel is closed (its button, Escape, the window manager), the record hears of it.
        connect(m_panel, &QDialog::finished, this, [this] { m_record.dismissDonationPanel(); });
        // Unlike exec(), show() returns at once; window modality alone blocks the main window.
        m_panel->show();
    } else if (!wanted && m_panel) {
        // Closing a visible dialog also emits finished(), so dismissDonationPanel() is called here
        // too, with the flag already off.
        m_panel->close();
    }
}
