#pragma once

#include <QWidget>

class ContentView;
class TextModeButton;

// The uninstaller's three buttons: refresh the inventory, scan the residuals of the ticked applications, and
// uninstall them.
class UninstallerActionBar final : public QWidget {
    Q_OBJECT
public:
    explicit UninstallerActionBar(ContentView& record, QWidget* parent = nullptr);

    TextModeButton* refreshButton() const { return m_refresh; }
    TextModeButton* batchScanButton() const { return m_batchScan; }
    TextModeButton* uninstallButton() const { return m_uninstall; }

    static QString uninstallButtonLabel(const ContentView& record);

private:
    TextModeButton* m_refresh;
    TextModeButton* m_batchScan;
    TextModeButton* m_uninstall;
};
