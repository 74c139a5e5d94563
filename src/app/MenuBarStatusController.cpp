#include "app/MenuBarStatusController.h"

MenuBarStatusController::MenuBarStatusController() : m_retry(std::make_unique<QTimer>()) {
    m_retry->setInterval(std::chrono::seconds(2));
    m_retry->callOnTimeout([this] { applyVisibility(); });
}

void MenuBarStatusController::setTrayHostFactory(TrayHostFactory factory) {
    m_factory = std::move(factory);
}

void MenuBarStatusController::setRetryInterval(std::chrono::milliseconds interval) {
    m_retry->setInterval(interval);
}

void MenuBarStatusController::setShownChanged(std::function<void()> shownChanged) {
    m_shownChanged = std::move(shownChanged);
}

void MenuBarStatusController::setActions(TrayActions actions) {
    m_actions = std::move(actions);
}

void MenuBarStatusController::setVisible(bool visible) {
    m_wanted = visible;
    applyVisibility();
}

void MenuBarStatusController::applyVisibility() {
    const bool shownBefore = isVisible();
    if (m_wanted) {
        if (!m_item) {
            installStatusItem();
            rebuildMenu();
            refreshButton();
        }
        if (m_item && !m_item->isVisible())
            m_item->setVisible(true);
    } else if (m_item && m_item->isVisible()) {
        m_item->setVisible(false);
    }
    // No tray yet: the desktop may bring one up later.
    if (m_wanted && !m_item && m_factory)
        m_retry->start();
    else
        m_retry->stop();
    if (isVisible() != shownBefore && m_shownChanged)
        m_shownChanged();
}

void MenuBarStatusController::updatePendingUpdates(const QString& json) {
    QList<MenuBarPendingUpdate> updates = MenuBarPendingUpdates::decode(json);
    if (updates == m_pendingUpdates && m_item && m_hasMenu)
        return;
    m_pendingUpdates = std::move(updates);
    rebuildMenu();
    refreshButton();
}

void MenuBarStatusController::installStatusItem() {
    if (!m_factory)
        return;
    // The item calls back through the controller, so actions registered later still reach it.
    m_item = m_factory(TrayActions{[this] {
                                       if (m_actions.open)
                                           m_actions.open();
                                   },
                                   [this] {
                                       if (m_actions.quit)
                                           m_actions.quit();
                                   }});
}

void MenuBarStatusController::rebuildMenu() {
    if (!m_item)
        return;
    m_item->setMenu(menuEntries(m_pendingUpdates));
    m_hasMenu = true;
}

void MenuBarStatusController::refreshButton() {
    if (!m_item)
        return;
    m_item->setBadge(int(m_pendingUpdates.size()), toolTip(m_pendingUpdates.size()));
}

QList<TrayMenuEntry> MenuBarStatusController::menuEntries(const QList<MenuBarPendingUpdate>& updates) {
    using Kind = TrayMenuEntry::Kind;
    const qsizetype count = updates.size();
    QList<TrayMenuEntry> entries;
    if (count > 0)
        entries.append({Kind::header, QStringLiteral("Mises à jour en attente (%1)").arg(count), {}, true, false});
    else
        entries.append({Kind::header, QStringLiteral("Aucune mise à jour détectée"), {}, false, false});
    entries.append({Kind::separator, {}, {}, false, false});
    if (count > 0) {
        for (qsizetype i = 0; i < std::min<qsizetype>(count, listedUpdatesLimit); ++i) {
            const auto& update = updates.at(i);
            entries.append({Kind::info,
                            update.name + QStringLiteral("  ") + update.currentVersion + QStringLiteral(" → ") +
                                update.latestVersion,
                            update.platform, true, false});
        }
        if (count > listedUpdatesLimit)
            entries.append(
                {Kind::info, QStringLiteral("… et %1 autre(s)").arg(count - listedUpdatesLimit), {}, true, false});
        entries.append({Kind::separator, {}, {}, false, false});
    }
    entries.append({Kind::open, QStringLiteral("Ouvrir Tidewright"), {}, false, true});
    entries.append({Kind::quit, QStringLiteral("Quitter Tidewright"), {}, false, true});
    return entries;
}

QString MenuBarStatusController::buttonTitle(qsizetype count) {
    return count > 0 ? QStringLiteral(" %1").arg(count) : QString();
}

QString MenuBarStatusController::toolTip(qsizetype count) {
    if (count > 0)
        return QStringLiteral("Tidewright — %1 mise(s) à jour disponible(s)").arg(count);
    return QStringLiteral("Tidewright — aucune mise à jour");
}
