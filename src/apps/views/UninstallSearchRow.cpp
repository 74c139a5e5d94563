#include "apps/views/UninstallSearchRow.h"

#include "app/ContentView.h"
#include "app/views/RetroStyle.h"
#include "app/views/RetroText.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>

UninstallSearchRow::UninstallSearchRow(ContentView& record, QWidget* parent) : QWidget(parent), m_record(record) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    auto* label = new RetroText(
        record, [] { return QStringLiteral("RECHERCHE:"); }, RetroStyle::windowFontSize, 0.9, this);
    label->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed); // the field gives way, never the label
    row->addWidget(label, 0, Qt::AlignVCenter);

    // The outline is drawn by this row around the box, which pads the field 6 left and right, 4 above and below.
    m_box = new QWidget(this);
    m_box->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto* boxLayout = new QHBoxLayout(m_box);
    boxLayout->setContentsMargins(6, 4, 6, 4);
    m_field = new QLineEdit(m_box);
    m_field->setFrame(false);
    m_field->setFont(RetroStyle::font());
    m_field->setPlaceholderText(QStringLiteral("Nom d'app"));
    // Focus only on a click: the field must not take the single-key shortcuts when the section opens.
    m_field->setFocusPolicy(Qt::ClickFocus);
    boxLayout->addWidget(m_field);
    row->addWidget(m_box, 1, Qt::AlignVCenter);

    connect(m_field, &QLineEdit::textEdited, this, [this](const QString& text) { m_record.setUninstallSearch(text); });
    m_field->setText(record.apps().uninstallSearch);
    applyTheme();
}

void UninstallSearchRow::refresh() {
    applyTheme();
    if (m_field->text() != m_record.apps().uninstallSearch)
        m_field->setText(m_record.apps().uninstallSearch);
    update();
}

void UninstallSearchRow::applyTheme() {
    const QColor accent = m_record.themeColor();
    if (accent == m_themed)
        return;
    m_themed = accent;
    RetroStyle::tintTextControl(*m_field, accent);
}

void UninstallSearchRow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    QPen outline(RetroStyle::withOpacity(m_record.themeColor(), 0.6));
    outline.setWidthF(1);
    outline.setJoinStyle(Qt::MiterJoin);
    painter.setPen(outline);
    painter.drawRect(QRectF(m_box->geometry()).adjusted(0.5, 0.5, -0.5, -0.5));
}
