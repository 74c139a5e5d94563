// Export of the settings to a floppy-dump text, its copy to the clipboard, and the restore from a pasted dump.
#include "app/ContentView.h"

#include "app/FloppyDumpCodec.h"

#include <QClipboard>
#include <QGuiApplication>

void ContentView::setFloppyDumpExportText(const QString& text) {
    if (m_settings.floppyDumpExportText == text)
        return;
    m_settings.floppyDumpExportText = text;
    markChanged(StateArea::settings);
}

void ContentView::setFloppyDumpImportText(const QString& text) {
    if (m_settings.floppyDumpImportText == text)
        return;
    m_settings.floppyDumpImportText = text;
    markChanged(StateArea::settings);
}

void ContentView::exportFloppyDump() {
    const FloppySettingsPayload payload{1,
                                        selectedThemeRaw(),
                                        setting(Settings::launchAtLogin),
                                        setting(Settings::hideDockIcon),
                                        setting(Settings::showMenuBarIcon),
                                        setting(Settings::autoUpdateScanEnabled),
                                        setting(Settings::autoUpdateScanIntervalMinutes),
                                        soundMuted(),
                                        FloppyDumpCodec::exportTimestamp(m_platform.now())};
    const auto json = FloppyDumpCodec::encodePayload(payload);
    const auto sealed =
        json ? FloppyDumpCodec::encryptFloppyPayload(*json, m_platform.layout.floppyDumpPassphrase) : std::nullopt;
    if (!sealed) {
        m_settings.settingsStatus = QStringLiteral("Erreur export dump disquette");
        markChanged(StateArea::settings);
        return;
    }
    m_settings.floppyDumpExportText = FloppyDumpCodec::formatFloppySectorDump(QString::fromLatin1(sealed->toBase64()));
    m_settings.settingsStatus = QStringLiteral("Dump disquette exporté (%1 octets)").arg(json->size());
    markChanged(StateArea::settings);
    play(RetroSound::diskSave);
}

void ContentView::copyFloppyDump() {
    const QString text = m_settings.floppyDumpExportText;
    auto* application = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (text.isEmpty() || !application)
        return;
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    clipboard->setText(text);
    m_settings.settingsStatus = QStringLiteral("Dump disquette copié");
    markChanged(StateArea::settings);
    play(RetroSound::blip);
}

void ContentView::restoreFromFloppyDump() {
    const auto payload =
        FloppyDumpCodec::readFloppyDump(m_settings.floppyDumpImportText, m_platform.layout.floppyDumpPassphrase);
    // The pasted text is untrusted: an interval the loop cannot use or an overlong theme rejects the whole dump, like
    // any other fault.
    const auto& interval = Settings::autoUpdateScanIntervalMinutes;
    if (!payload || payload->autoUpdateScanIntervalMinutes < interval.minimum ||
        payload->autoUpdateScanIntervalMinutes > interval.maximum || !Settings::fits(Settings::theme, payload->theme)) {
        m_settings.settingsStatus = QStringLiteral("Dump invalide ou illisible");
        markChanged(StateArea::settings);
        play(RetroSound::error);
        return;
    }
    setSelectedThemeRaw(payload->theme);
    setSetting(Settings::launchAtLogin, payload->launchAtLogin);
    setSetting(Settings::hideDockIcon, payload->hideDockIcon);
    setSetting(Settings::showMenuBarIcon, payload->showMenuBarIcon);
    setSetting(Settings::autoUpdateScanEnabled, payload->autoUpdateScanEnabled);
    setSetting(Settings::autoUpdateScanIntervalMinutes, payload->autoUpdateScanIntervalMinutes);
    // The sound player reads this same setting before each sound, so the mute flag holds for the sound below.
    setSetting(Settings::soundMuted, payload->soundMuted);

    applyDockIconVisibility(payload->hideDockIcon);
    m_menuBar.setVisible(payload->showMenuBarIcon);
    if (payload->showMenuBarIcon)
        m_menuBar.updatePendingUpdates(setting(Settings::menuBarPendingUpdatesJSON));
    cancelAutoUpdateScanTask();
    if (payload->autoUpdateScanEnabled)
        configureAutoUpdateScanTask();

    m_settings.settingsStatus = QStringLiteral("Configuration restaurée depuis dump");
    markChanged(StateArea::settings);
    play(RetroSound::confirm);
}
