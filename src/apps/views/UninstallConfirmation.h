#pragma once

#include <QDialog>

class ContentView;
class RetroButton;
class RetroText;

// The question asked before an uninstall, over the window: how many applications go to the Trash, "Annuler" and
// "Désinstaller". Closing it in any way but "Désinstaller" drops the applications waiting for it.
class UninstallConfirmation final : public QDialog {
    Q_OBJECT
public:
    UninstallConfirmation(ContentView& record, QWidget* window);

    RetroButton* cancelButton() const { return m_cancel; }
    RetroButton* confirmButton() const { return m_confirm; }
    QString messageText() const;

    static QString message(qsizetype count);
    // Makes the window show the confirmation each time applications start waiting for one, and take it away when
    // none wait any more. Once per window; later calls change nothing.
    static void attach(ContentView& record, QWidget* window);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ContentView& m_record;
    RetroText* m_message;
    RetroButton* m_cancel;
    RetroButton* m_confirm;
};
