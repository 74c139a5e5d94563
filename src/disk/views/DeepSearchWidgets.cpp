/*
 * Builds three widgets over one shared ContentView record: a painted banner, a row that edits the
 * search text, and a row that shows one finding. Typing or clearing writes the query into the
 * record, and refresh() carries the record's query back into the field. A finding row asks the
 * record for a score at each refresh and hands it to its nested Headline, which repaints when the
 * number differs. The record is held by reference throughout, so it has to outlive these widgets.
 */
#include "disk/views/DeepSearchWidgets.h"

#include "app/ContentView.h"
#include "app/views/BareLayout.h"
#include "app/views/RetroField.h"
#include "app/views/RetroStyle.h"
#include "app/views/RetroText.h"
#include "app/views/WidgetConditions.h"
#include "disk/views/StorageWidgets.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QVBoxLayout>

#include <cmath>

namespace {

constexpr double bannerSize = 16.8;
constexpr double fieldSize = 14;
constexpr double headlineSize = 15.4;
constexpr double pathSize = 14;
const QString bannerLines[] = {QStringLiteral("▓▒░ D E E P   F I L E   S E A R C H   G R I D ░▒▓"),
                               QStringLiteral("DUVI-ZER v1.0 // LOCAL DISK ANALYZER")};

} // namespace

DeepSearchBanner::DeepSearchBanner(ContentView& record, QWidget* parent) : QWidget(parent), m_record(record) {
    setFont(RetroStyle::font(bannerSize));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

// The extra 28 and 16 are the margins paintEvent() uses: 14 left and right, 8 above and below. The
// 2 is the gap between the two lines. Change these numbers in both places, or the text leaves its
// box.
QSize DeepSearchBanner::sizeHint() const {
    const QFontMetricsF metrics(font());
    double width = 0;
    for (const QString& text : bannerLines)
        width = std::max(width, metrics.horizontalAdvance(text));
    return {int(std::ceil(width)) + 28, int(std::ceil(2 * metrics.height() + 2)) + 16};
}

// A minimum width of 0 lets a layout squeeze the banner below its text width, while the height
// stays enough for both lines.
QSize DeepSearchBanner::minimumSizeHint() const {
    return {0, sizeHint().height()};
}

void DeepSearchBanner::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QColor accent = m_record.themeColor();
    painter.fillRect(rect(), Qt::black);
    painter.setPen(RetroStyle::outline(RetroStyle::withOpacity(accent, 0.85), 1.2));
    // Insetting by 0.6, half the pen width, keeps the whole stroke inside the widget instead of
    // clipping its outer half.
    painter.drawRect(QRectF(rect()).adjusted(0.6, 0.6, -0.6, -0.6));
    const QFontMetricsF metrics(font());
    double top = 8;
    for (const QString& text : bannerLines) {
        const QRectF band(14, top, width() - 28, metrics.height());
        // The glow: the line drawn a little around itself, faint, under the line.
        painter.setPen(RetroStyle::withOpacity(accent, 0.25));
        for (const QPointF offset : {QPointF(-1, 0), QPointF(1, 0), QPointF(0, -1), QPointF(0, 1)})
            painter.drawText(band.translated(offset), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
        painter.setPen(accent);
        painter.drawText(band, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
        top += metrics.height() + 2;
    }
}

DeepSearchTextRow::DeepSearchTextRow(ContentView& record, QWidget* parent) : QWidget(parent), m_record(record) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    QHBoxLayout* row = bareRow(this, 8);
    RetroText* label = addLine(
        row, record, [] { return QStringLiteral("RECHERCHE TEXTE:"); }, fieldSize);
    label->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    row->setAlignment(label, Qt::AlignVCenter);

    // The box is the styled frame, and the line edit inside it belongs to it. m_field is a
    // shortcut to that inner edit, so it is valid only as long as m_box.
    m_box = new RetroField(record, fieldSize, QStringLiteral("ex: keygen, crack, trojan, invoice"), this);
    m_box->setPadding(8, 5);
    m_field = m_box->lineEdit();
    m_field->setObjectName(QStringLiteral("deepSearchQueryField"));
    row->addWidget(m_box, 1, Qt::AlignVCenter);

    m_clear = storageButton(
        record, [] { return QStringLiteral("Effacer"); }, RetroButton::Style::bordered, RetroStyle::windowFontSize,
        this, QStringLiteral("deepSearchClearButton"));
    row->addWidget(m_clear, 0, Qt::AlignVCenter);

    // The conditions below hold a reference to the state rather than a copy, so each evaluation
    // sees the current scan flag and query. The clear button additionally needs a query that is
    // not empty.
    const DeepSearchState& state = record.deepSearch();
    enableWhen(m_field, [&state] { return !state.isScanningMalware; });
    enableWhen(m_clear, [&state] { return !state.isScanningMalware && !state.deepFileSearchQuery.isEmpty(); });

    // textEdited fires for user input but not for setText(), so the text that refresh() puts in
    // the field is not sent back to the record as a new edit.
    connect(m_field, &QLineEdit::textEdited, this,
            [this](const QString& text) { m_record.setDeepFileSearchQuery(text); });
    connect(m_clear, &QAbstractButton::clicked, this, [this] { m_record.setDeepFileSearchQuery(QString()); });
    refresh();
}

void DeepSearchTextRow::refresh() {
    const DeepSearchState& state = m_record.deepSearch();
    // Setting the same text again would still move the cursor to the end and drop the undo
    // history, which would disturb someone typing in the middle of the query.
    if (m_field->text() != state.deepFileSearchQuery)
        m_field->setText(state.deepFileSearchQuery);
}

// The first line of a finding: its pieces in their own opacities, the reason cut at the end when space runs out.
class DeepSearchFindingRow::Headline final : public QWidget {
public:
    Headline(ContentView& record, const MalwareFinding& finding, QWidget* parent)
        : QWidget(parent), m_record(record), m_finding(finding) {
        setFont(RetroStyle::font(headlineSize));
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

    // Only a repaint is needed: the size hint depends on the font alone, so a longer number does
    // not change the layout.
    void setScore(int score) {
        if (score == m_score)
            return;
        m_score = score;
        update();
    }

    // The reason must stay the last piece, because paintEvent() shortens the last one only. The
    // family appears just when the finding has one, so the list holds three or four pieces.
    // DeepSearchFindingRow::headline() reads the same list, which keeps its text in step with what
    // is painted.
    QList<std::pair<QString, double>> pieces() const {
        QList<std::pair<QString, double>> made{
            {QStringLiteral("[FIAB ") + QString::number(m_score) + QStringLiteral("%]"), 0.9},
            {QLatin1Char('[') + m_finding.source + QLatin1Char(']'), 0.8}};
        if (m_finding.family)
            made.append({*m_finding.family, 0.95});
        made.append({QStringLiteral("• ") + m_finding.reason, 0.85});
        return made;
    }

    QSize sizeHint() const override { return {0, int(std::ceil(QFontMetricsF(font()).height()))}; }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        const QFontMetricsF metrics(font());
        const QColor accent = m_record.themeColor();
        double x = 0;
        const auto shown = pieces();
        for (qsizetype i = 0; i < shown.size(); ++i) {
            const bool last = i + 1 == shown.size();
            QString text = shown[i].first;
            if (last)
                text = metrics.elidedText(text, Qt::ElideRight, std::max(0.0, width() - x));
            painter.setPen(RetroStyle::withOpacity(accent, shown[i].second));
            painter.drawText(QRectF(x, 0, width() - x, height()), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                             text);
            x += metrics.horizontalAdvance(text) + 6;
        }
    }

private:
    ContentView& m_record;
    const MalwareFinding& m_finding;
    // Starts outside the percentage range, so a first score of 0 still counts as a change.
    int m_score = -1;
};

DeepSearchFindingRow::DeepSearchFindingRow(ContentView& record, const MalwareFinding& finding, QWidget* parent)
    : QWidget(parent), m_record(record), m_finding(finding) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto* rows = new QVBoxLayout(this);
    rows->setContentsMargins(0, 2, 0, 2);
    rows->setSpacing(2);
    // Headline keeps a reference, so it is given the row's own copy of the finding. The
    // constructor's parameter may not live as long as the row.
    m_headline = new Headline(record, m_finding, this);
    rows->addWidget(m_headline);
    auto* second = new QHBoxLayout;
    second->setSpacing(8);
    rows->addLayout(second);
    // The two spaces indent the path under the headline. They are for display and also appear in
    // pathText(), while the open button uses the plain path from m_finding.
    const QString path = QStringLiteral("  ") + m_finding.path;
    m_path = addLine(
        second, record, [path] { return path; }, pathSize);
    // Cutting in the middle keeps both the start of the path and the file name visible.
    m_path->setElideMode(Qt::ElideMiddle);
    second->setStretchFactor(m_path, 1);
    second->setAlignment(m_path, Qt::AlignVCenter);
    auto* open = storageButton(
        record, [] { return QStringLiteral("Ouvrir"); }, RetroButton::Style::bordered, RetroStyle::windowFontSize, this,
        QStringLiteral("deepSearchOpenButton"));
    connect(open, &QAbstractButton::clicked, this, [this] { m_record.revealInFinder(m_finding.path); });
    second->addWidget(open, 0, Qt::AlignVCenter);
    // Fetches the first score, so it has to come after m_headline is created.
    refresh();
}

void DeepSearchFindingRow::refresh() {
    m_headline->setScore(m_record.deepSearchReliability(m_finding));
}

QString DeepSearchFindingRow::headline() const {
    QStringList texts;
    for (const auto& piece : m_headline->pieces())
        texts.append(piece.first);
    return texts.join(QLatin1Char(' '));
}

QString DeepSearchFindingRow::pathText() const {
    return m_path->text();
}
