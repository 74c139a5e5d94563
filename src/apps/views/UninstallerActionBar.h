#pragma once

#include <QWidget>

class ContentView;
class RetroButton;

// The uninstaller's three buttons: refresh the inventory, scan the residuals of the ticked applications, and
// uninstall them.
class UninstallerActionBar final : public QWidget {
    Q_OBJECT
public:
    explicit UninstallerActionBar(ContentView& record, QWidget* parent = nullptr);

    RetroButton* refreshButton() const { return m_refresh; }
    RetroButton* batchScanButton() const { return m_batchScan; }
    RetroButton* uninstallButton() const { return m_uninstall; }

    static QString uninstallButtonLabel(const ContentView& record);

private:
    RetroButton* m_refresh;
    RetroButton* m_batchScan;
    RetroButton* m_uninstall;
};
