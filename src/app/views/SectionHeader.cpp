#include "app/views/SectionHeader.h"

#include "app/ContentView.h"
#include "app/views/RecordWatch.h"
#include "app/views/RetroCss.h"
#include "app/views/RetroText.h"

#include <QAbstractItemView>
#include <QHBoxLayout>

namespace {
const char* const rowLabels[] = {"Vert", "Jaune", "Bleu", "Rouge", "Orange", "Cyan", "Blanc", "Gris"};
static_assert(std::size(rowLabels) == ControlThemes::all.size());
} // namespace

ThemePicker::ThemePicker(ContentView& record, QWidget* parent) : QComboBox(parent), m_record(record) {
    setFixedWidth(100);
    setFont(RetroStyle::font());
    setFocusPolicy(Qt::NoFocus);
    for (std::size_t i = 0; i < ControlThemes::all.size(); ++i)
        addItem(rowLabel(int(i)), ControlThemes::rawValue(ControlThemes::all[i]));
    view()->setFont(RetroStyle::font());
    connect(this, &QComboBox::activated, this,
            [this](int index) { m_record.setSelectedThemeRaw(itemData(index).toString()); });
    onAreasChanged(record, this, StateArea::settings, [this] { refresh(); });
    refresh();
}

QString ThemePicker::rowLabel(int index) {
    return QString::fromUtf8(rowLabels[index]);
}

void ThemePicker::refresh() {
    const QString theme = m_record.selectedThemeRaw();
    if (theme == m_theme && count() > 0)
        return;
    m_theme = theme;
    setCurrentIndex(findData(theme)); // -1 for a name that is no theme
    const QColor accent = m_record.themeColor();
    setStyleSheet(QStringLiteral("QComboBox{background:black;color:%1;border:1px solid %2;padding:0 4px;}"
                                 "QComboBox::drop-down{border:none;width:14px;}"
                                 "QComboBox QAbstractItemView{background:black;color:%1;border:1px solid %2;"
                                 "selection-background-color:%3;selection-color:black;outline:none;}")
                      .arg(RetroCss::rgba(accent, 0.9), RetroCss::rgba(accent, 0.65), RetroCss::rgba(accent, 0.95)));
}

SectionHeader::SectionHeader(ContentView& record, QWidget* parent) : FramedBox(record, 0.75, 1.2, parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(10, 10, 10, 10);
    row->addWidget(new RetroText(
                       record, [&record] { return title(record); }, 18.2, 0.9, this),
                   1);
    m_picker = new ThemePicker(record, this);
    row->addWidget(m_picker);
}

QString SectionHeader::title(ContentView& record) {
    return QStringLiteral("[ RUBRIQUE : ") + SidebarSections::title(record.selectedSection()).toUpper() +
           QStringLiteral(" ]");
}
