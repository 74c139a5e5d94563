/*
 * Draws the update controller's current state as a fixed-width panel and turns its buttons into
 * calls on that controller. Each change signal leads to a refresh, which rebuilds the state part
 * only when the status or the available version differs from what was last drawn, then updates the
 * progress and the main button's wording. A press on the main button reads the state again and
 * starts a check, a download or the quit. The icon, the state symbols and the spinner are small
 * widgets painted here.
 */
#include "updates/views/AppUpdateView.h"

#include "app/views/BareLayout.h"
#include "app/views/Refreshable.h"
#include "app/views/RetroStyle.h"
#include "app/views/WidgetConditions.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

namespace {

const QColor green(50, 215, 75);
const QColor blue(10, 132, 255);
const QColor red(255, 69, 58);
const QColor secondary(152, 152, 157);

// The program's icon, or, when it has none, a small terminal screen with a prompt.
class AppIcon final : public QWidget {
public:
    explicit AppIcon(QWidget* parent) : QWidget(parent) { setFixedSize(56, 56); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QIcon icon = QApplication::windowIcon();
        if (!icon.isNull()) {
            icon.paint(&painter, rect());
            return;
        }
        const QColor phosphor(51, 255, 102);
        // Inset by 2 on each side, from 56 to 52, so that the outline, 2 wide and centred on this
        // edge, is not cut off by the widget's bounds.
        const QRectF screen = QRectF(rect()).adjusted(2, 2, -2, -2);
        painter.setBrush(Qt::black);
        painter.setPen(QPen(phosphor, 2));
        painter.drawRoundedRect(screen, 10, 10);
        painter.setFont(RetroStyle::font(26));
        painter.setPen(phosphor);
        painter.drawText(screen, Qt::AlignCenter, QStringLiteral(">_"));
    }
};

enum class Symbol { checkmark, arrowDown, warning };

// The small coloured symbol in front of a state text.
class StatusSymbol final : public QWidget {
public:
    StatusSymbol(Symbol symbol, QColor colour, QWidget* parent) : QWidget(parent), m_symbol(symbol), m_colour(colour) {
        setFixedSize(18, 18);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Leaves a 16 by 16 box in the 18 by 18 widget, from 1 to 17 with its centre at (9, 9);
        // the marks below are placed from it.
        const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -1);
        QPen mark(Qt::white, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        if (m_symbol == Symbol::warning) {
            QPainterPath triangle;
            triangle.moveTo(box.center().x(), box.top());
            triangle.lineTo(box.right(), box.bottom());
            triangle.lineTo(box.left(), box.bottom());
            triangle.closeSubpath();
            painter.fillPath(triangle, m_colour);
            painter.setPen(mark);
            // The stroke runs from y 6 to y 11 and the point sits at y 14.5; the pen's round cap
            // turns that single point into a dot.
            painter.drawLine(QPointF(box.center().x(), box.top() + 5), QPointF(box.center().x(), box.bottom() - 6));
            painter.drawPoint(QPointF(box.center().x(), box.bottom() - 2.5));
            return;
        }
        // The disc is filled without an outline, and the white pen is set only after it, for the
        // mark on top.
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_colour);
        painter.drawEllipse(box);
        painter.setPen(mark);
        const QPointF c = box.center();
        if (m_symbol == Symbol::checkmark) {
            // Around the centre (9, 9) this runs through (5, 9), (8, 12) and (13, 6); y grows
            // downwards, so the middle point is the lowest.
            const QPointF points[] = {c + QPointF(-4, 0), c + QPointF(-1, 3), c + QPointF(4, -3)};
            painter.drawPolyline(points, 3);
        } else {
            painter.drawLine(c + QPointF(0, -4), c + QPointF(0, 4));
            const QPointF head[] = {c + QPointF(-3.5, 1), c + QPointF(0, 4.5), c + QPointF(3.5, 1)};
            painter.drawPolyline(head, 3);
        }
    }

private:
    Symbol m_symbol;
    QColor m_colour;
};

// A turning arc, for a check under way.
class BusySpinner final : public QWidget {
public:
    explicit BusySpinner(QWidget* parent) : QWidget(parent) {
        setFixedSize(18, 18);
        m_timer.setInterval(50);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            // With 30 degrees every 50 ms a full turn takes 12 steps, or 0.6 s; the modulo keeps
            // the angle between 0 and 330.
            m_angle = (m_angle + 30) % 360;
            update();
        });
    }

protected:
    // The timer runs only between a show and a hide event, so a hidden spinner asks for no
    // repaints.
    void showEvent(QShowEvent*) override { m_timer.start(); }
    void hideEvent(QHideEvent*) override { m_timer.stop(); }
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(palette().color(QPalette::WindowText), 2, Qt::SolidLine, Qt::RoundCap));
        // Arc angles are in sixteenths of a degree and count anticlockwise, so the negated start
        // angle makes the 270 degree arc turn clockwise.
        painter.drawArc(QRectF(rect()).adjusted(2, 2, -2, -2), -m_angle * 16, 270 * 16);
    }

private:
    QTimer m_timer;
    int m_angle = 0;
};

QLabel* plainLabel(const QString& text, QWidget* parent, std::optional<QColor> colour = std::nullopt) {
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText); // versions and failure texts come from the server and the network
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setText(text);
    if (colour) {
        // Changes the text colour in a copy of the label's palette; a call without a colour leaves
        // the inherited palette in force.
        QPalette colours = label->palette();
        colours.setColor(QPalette::WindowText, *colour);
        label->setPalette(colours);
    }
    return label;
}

// The text takes all the stretch and wraps, while the symbol is held at the top, so it stays
// beside the first line of a long failure text.
QWidget* symbolLabel(Symbol symbol, QColor colour, const QString& text, QWidget* parent) {
    auto* row = new QWidget(parent);
    QHBoxLayout* layout = bareRow(row, 8);
    layout->addWidget(new StatusSymbol(symbol, colour, row), 0, Qt::AlignTop);
    layout->addWidget(plainLabel(text, row, colour), 1);
    return row;
}

// Works on a copy, so the family and other traits of the base font carry over and only size and
// weight change.
QFont sizedFont(const QFont& base, int pixels, QFont::Weight weight = QFont::Normal) {
    QFont font = base;
    font.setPixelSize(pixels);
    font.setWeight(weight);
    return font;
}

// takeAt gives up ownership, so both the item and its widget have to be deleted here. This fits a
// layout whose items are widgets, as in the state part: deleting a row widget also deletes its
// children, whereas widgets placed through a nested layout would stay behind.
void clear(QLayout* layout) {
    while (QLayoutItem* item = layout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
}

} // namespace

AppUpdateView::AppUpdateView(AppUpdateController& updater, QWidget* parent) : QWidget(parent), m_updater(updater) {
    setFixedWidth(480);
    // Set before the header is built, because the title's font below is derived from font().
    setFont(sizedFont(QApplication::font(), 14));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(18);

    auto* header = new QHBoxLayout;
    header->setSpacing(12);
    header->addWidget(new AppIcon(this), 0, Qt::AlignVCenter);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(3);
    QLabel* title = plainLabel(QStringLiteral("Mise à jour de ") + updater.configuration().applicationName, this);
    title->setFont(sizedFont(font(), 20, QFont::DemiBold));
    titles->addWidget(title);
    titles->addWidget(
        plainLabel(QStringLiteral("Version installée : ") + updater.installedVersionString(), this, secondary));
    header->addLayout(titles, 1);
    layout->addLayout(header);

    // The state part has a container of its own, so it can be emptied and refilled without
    // touching the header or the buttons. rebuildStatusContent relies on bareColumn having given
    // it a vertical box layout.
    m_statusContent = new QWidget(this);
    bareColumn(m_statusContent, 6);
    layout->addWidget(m_statusContent);

    m_laterButton = new QPushButton(QStringLiteral("Plus tard"), this);
    // In a dialog an auto-default button becomes the default one when it gets the focus; with this
    // off on both buttons, the main one keeps that role.
    m_laterButton->setAutoDefault(false);
    connect(m_laterButton, &QPushButton::clicked, this, [this] { m_updater.setPresented(false); });
    m_mainButton = new QPushButton(this);
    m_mainButton->setAutoDefault(false);
    m_mainButton->setDefault(true); // Return presses it while it is shown
    // The two states left out are those with nothing to press for; runMainAction does nothing in
    // them either.
    showWhen(m_mainButton, [this] {
        using State = AppUpdateController::State;
        const State state = m_updater.status().state;
        return state != State::checking && state != State::downloading;
    });
    connect(m_mainButton, &QPushButton::clicked, this, [this] { runMainAction(); });
    layout->addLayout(trailingButtonRow({}, {m_laterButton, m_mainButton}, layout->spacing()));

    // With the view as context the connection ends when the view is destroyed, so the controller
    // may live longer.
    connect(&updater, &AppUpdateController::changed, this, [this] { refresh(); });
    // The signal tells of later changes only, so the present state is drawn once here, after the
    // widgets that refresh uses have been made.
    refresh();
}

void AppUpdateView::refresh() {
    using State = AppUpdateController::State;
    const AppUpdateController::Status& status = m_updater.status();
    // The remembered status starts empty and an empty optional differs from any status, so the
    // first call builds the content. When neither value has changed, as on a mere progress step,
    // the widgets are kept and only the bar and its label move.
    if (m_shownStatus != status || m_shownVersion != m_updater.availableVersion()) {
        m_shownStatus = status;
        m_shownVersion = m_updater.availableVersion();
        rebuildStatusContent();
    }
    refreshProgress();
    switch (status.state) {
    case State::idle:
    case State::upToDate:
    case State::failed:
        m_mainButton->setText(QStringLiteral("Rechercher"));
        break;
    case State::updateAvailable:
        m_mainButton->setText(QStringLiteral("Télécharger la mise à jour"));
        break;
    case State::downloaded:
        m_mainButton->setText(QStringLiteral("Quitter Tidewright"));
        break;
    // The button is hidden in these states, so it may keep its former text.
    case State::checking:
    case State::downloading:
        break;
    }
    refreshTree(this);
}

void AppUpdateView::rebuildStatusContent() {
    using State = AppUpdateController::State;
    auto* layout = static_cast<QVBoxLayout*>(m_statusContent->layout());
    clear(layout);
    // Both pointed into the widgets just deleted, so they are reset before anything else can use
    // them; refreshProgress takes null to mean that no download is shown.
    m_progressBar = nullptr;
    m_percentLabel = nullptr;
    const AppUpdateController::Status& status = m_updater.status();
    const QString version = m_updater.availableVersion().value_or(QString());
    switch (status.state) {
    case State::idle:
        layout->addWidget(
            plainLabel(QStringLiteral("Cliquez sur Rechercher pour vérifier si une nouvelle version est disponible."),
                       m_statusContent));
        break;
    case State::checking: {
        auto* row = new QWidget(m_statusContent);
        QHBoxLayout* rowLayout = bareRow(row, 8);
        rowLayout->addWidget(new BusySpinner(row));
        rowLayout->addWidget(plainLabel(QStringLiteral("Recherche d’une mise à jour…"), row), 1);
        layout->addWidget(row);
        break;
    }
    case State::upToDate:
        layout->addWidget(symbolLabel(Symbol::checkmark, green,
                                      QStringLiteral("Vous utilisez déjà la dernière version disponible."),
                                      m_statusContent));
        break;
    case State::updateAvailable:
        // The layout outlives each rebuild and keeps its last spacing, so the states with several
        // rows set their own; the others have a single row, where spacing plays no part.
        layout->setSpacing(6);
        layout->addWidget(symbolLabel(Symbol::arrowDown, blue, QStringLiteral("Une nouvelle version est disponible."),
                                      m_statusContent));
        // An unknown version is shown as a dash, so the line does not end at its colon.
        layout->addWidget(
            plainLabel(QStringLiteral("Version disponible : ") + (version.isEmpty() ? QStringLiteral("—") : version),
                       m_statusContent));
        break;
    case State::downloading:
        layout->setSpacing(8);
        layout->addWidget(plainLabel(QStringLiteral("Téléchargement de la version ") + version + QStringLiteral("…"),
                                     m_statusContent));
        m_progressBar = new QProgressBar(m_statusContent);
        // Thousandths let the bar move in finer steps than the whole percentages beside it: a
        // progress of 0.4237 sets the bar to 424 while the label shows 42.
        m_progressBar->setRange(0, 1000);
        m_progressBar->setTextVisible(false);
        m_progressBar->setFixedHeight(8);
        layout->addWidget(m_progressBar);
        // Created empty: refresh calls refreshProgress right after the rebuild, and that fills it
        // in.
        m_percentLabel = plainLabel(QString(), m_statusContent, secondary);
        m_percentLabel->setFont(sizedFont(font(), 12));
        layout->addWidget(m_percentLabel);
        break;
    case State::downloaded:
        layout->addWidget(
            symbolLabel(Symbol::checkmark, green,
                        QStringLiteral("Le DMG a été ouvert. Quittez Tidewright avant de remplacer l’application."),
                        m_statusContent));
        break;
    case State::failed:
        layout->addWidget(symbolLabel(Symbol::warning, red, status.failureText, m_statusContent));
        break;
    }
}

void AppUpdateView::refreshProgress() {
    // Bar and label are created and dropped together, so this one check covers both.
    if (!m_progressBar)
        return;
    const double progress = m_updater.downloadProgress();
    m_progressBar->setValue(int(std::lround(progress * 1000)));
    m_percentLabel->setText(percentText(progress));
}

// Decides by the state at the moment of the press, not by the button's text. The cases are grouped
// as in refresh, so a new state needs a place in both switches to keep wording and action
// together.
void AppUpdateView::runMainAction() {
    using State = AppUpdateController::State;
    switch (m_updater.status().state) {
    case State::idle:
    case State::upToDate:
    case State::failed:
        m_updater.checkForUpdates();
        break;
    case State::updateAvailable:
        m_updater.downloadUpdate();
        break;
    case State::downloaded:
        m_updater.quitApplication();
        break;
    case State::checking:
    case State::downloading:
        break;
    }
}

QStringList AppUpdateView::statusTexts() const {
    QStringList texts;
    // The search goes down into nested rows, so it also finds the text beside a symbol or the
    // spinner. Widgets are found in the order they were created, which is the order they are shown
    // in.
    for (const QLabel* label : m_statusContent->findChildren<QLabel*>()) {
        // A failure without a text therefore gives an empty list rather than an empty line.
        if (!label->text().isEmpty())
            texts.append(label->text());
    }
    return texts;
}

QString AppUpdateView::percentText(double fraction, const QLocale& locale) {
    // Clamping comes first, so 1.2 reads as 100. Halves go to the even neighbour: 0.125 gives 12.5
    // and then 12, while 0.375 gives 37.5 and then 38.
    const double percent = std::nearbyint(std::clamp(fraction, 0.0, 1.0) * 100); // halves to even
    const QString number = locale.toString(qint64(percent));
    // French sets the sign apart with a narrow no-break space; most other locales write it close up.
    if (locale.language() == QLocale::French)
        return number + QChar(0x202F) + locale.percent();
    return number + locale.percent();
}
