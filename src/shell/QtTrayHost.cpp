/*
 * Puts an icon with a count badge and a menu into the system tray. One menu object serves for the
 * host's whole life: setMenu() empties and refills it, so the tray icon and the click handler can
 * keep pointing at it. The open and quit callbacks arrive at construction and are copied into the
 * menu entries at each refill.
 */
#include "shell/QtTrayHost.h"

#include <QCursor>
#include <QPainter>
#include <QPainterPath>

namespace {

// A menu gives `&` a meaning (mnemonic); update names from tool output must show it as typed.
QString menuText(const QString& text) {
    // For example, R&D becomes R&&D, which the menu shows as R&D again.
    QString escaped = text;
    return escaped.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

// Tooltips take rich text when the text looks like markup; tool output must never be read as markup.
QString plainToolTip(const QString& text) {
    // An empty text stays empty instead of becoming an empty paragraph, so the action counts as
    // having no tool tip of its own. The pre style keeps line breaks and runs of spaces.
    return text.isEmpty() ? QString() : QStringLiteral("<p style='white-space:pre'>%1</p>").arg(text.toHtmlEscaped());
}

// Angles are in degrees, counterclockwise from three o'clock. A start of 20 ends at 170, on the
// left of the circle, where the direction of travel comes out as about (-0.17, 0.98), which is
// downwards on screen.
void drawArrowArc(QPainter& painter, const QRectF& box, double startAngle, const QColor& colour) {
    QPainterPath arc;
    arc.arcMoveTo(box, startAngle);
    arc.arcTo(box, startAngle, 150);
    painter.strokePath(arc, QPen(colour, 5, Qt::SolidLine, Qt::FlatCap));
    // Arrow head at the end of the arc, pointing along it.
    QPainterPath end;
    end.arcMoveTo(box, startAngle + 150);
    const QPointF tip = end.currentPosition();
    const double radians = qDegreesToRadians(startAngle + 150);
    const QPointF along(-std::sin(radians), -std::cos(radians)); // direction of travel (screen y points down)
    const QPointF across(along.y(), -along.x());
    QPolygonF head;
    head << tip + along * 7 << tip + across * 6 << tip - across * 6;
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    painter.drawPolygon(head);
}

} // namespace

// The tray icon does not take ownership of its context menu, so m_menu has to keep it alive.
QtTrayHost::QtTrayHost(TrayActions actions) : m_actions(std::move(actions)), m_menu(std::make_unique<QMenu>()) {
    m_icon.setIcon(badgeIcon(0));
    m_icon.setContextMenu(m_menu.get());
    QObject::connect(&m_icon, &QSystemTrayIcon::activated, m_menu.get(),
                     [this](QSystemTrayIcon::ActivationReason reason) { handleActivation(reason); });
}

QtTrayHost::~QtTrayHost() = default;

std::unique_ptr<TrayHost> QtTrayHost::create(TrayActions actions) {
    // Tested once, at this call; the caller must cope with a null host.
    if (!QSystemTrayIcon::isSystemTrayAvailable())
        return nullptr;
    return std::make_unique<QtTrayHost>(std::move(actions));
}

// A left click opens the same menu as the context click: the pending list is what the item is for.
void QtTrayHost::handleActivation(QSystemTrayIcon::ActivationReason reason) {
    // Other reasons are ignored here, as Qt opens the context menu itself. The visibility test
    // keeps a click from popping up a menu that is already open.
    if (reason == QSystemTrayIcon::Trigger && !m_menu->isVisible())
        m_menu->popup(QCursor::pos());
}

const QMenu& QtTrayHost::menu() const {
    return *m_menu;
}

void QtTrayHost::setMenu(const QList<TrayMenuEntry>& entries) {
    // Deletes the actions the menu owns, so a pointer to an entry's action must not be kept across
    // this call.
    m_menu->clear();
    fillMenu(*m_menu, entries, m_actions);
}

void QtTrayHost::setBadge(int count, const QString& toolTip) {
    m_icon.setIcon(badgeIcon(count));
    m_icon.setToolTip(toolTip); // our own text: a count and fixed words
}

void QtTrayHost::setVisible(bool visible) {
    m_icon.setVisible(visible);
}

bool QtTrayHost::isVisible() const {
    return m_icon.isVisible();
}

// Appends without clearing. Open and quit entries use only their title; enabled, bold and tool tip
// count for header and info entries.
void QtTrayHost::fillMenu(QMenu& menu, const QList<TrayMenuEntry>& entries, const TrayActions& actions) {
    menu.setToolTipsVisible(true);
    for (const auto& entry : entries) {
        switch (entry.kind) {
        case TrayMenuEntry::Kind::separator:
            menu.addSeparator();
            break;
        case TrayMenuEntry::Kind::open:
            menu.addAction(menuText(entry.title), QKeySequence(QStringLiteral("Ctrl+O")), [open = actions.open] {
                if (open)
                    open();
            });
            break;
        case TrayMenuEntry::Kind::quit:
            menu.addAction(menuText(entry.title), QKeySequence(QStringLiteral("Ctrl+Q")), [quit = actions.quit] {
                if (quit)
                    quit();
            });
            break;
        case TrayMenuEntry::Kind::header:
        case TrayMenuEntry::Kind::info: {
            QAction* action = menu.addAction(menuText(entry.title));
            action->setEnabled(entry.enabled);
            action->setToolTip(plainToolTip(entry.toolTip));
            QFont font = action->font();
            font.setBold(entry.bold);
            action->setFont(font);
            break;
        }
        }
    }
}

// A count of 0 or less gives the bare arrows. 42 is drawn at 24 pixels, while 100 becomes 99+,
// whose three characters need the smaller size to fit the badge.
QIcon QtTrayHost::badgeIcon(int count) {
    QPixmap pixmap(64, 64);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor arrows = QColor::fromRgbF(0.40f, 1.00f, 0.55f);
    const QRectF circle(10, 10, 44, 44);
    drawArrowArc(painter, circle, 20, arrows);
    drawArrowArc(painter, circle, 200, arrows);
    if (count > 0) {
        const QString text = count > 99 ? QStringLiteral("99+") : QString::number(count);
        QFont font = painter.font();
        font.setBold(true);
        font.setPixelSize(text.size() > 2 ? 18 : 24);
        painter.setFont(font);
        const QRectF badge(28, 0, 36, 32);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(220, 40, 40));
        painter.drawRoundedRect(badge, 14, 14);
        painter.setPen(Qt::white);
        painter.drawText(badge, Qt::AlignCenter, text);
    }
    painter.end();
    return QIcon(pixmap);
}
