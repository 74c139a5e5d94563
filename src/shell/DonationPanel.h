#pragma once

#include <QDialog>
#include <QPointer>

class ContentView;
class RetroButton;
class RetroText;

// The donation panel: what a donation pays for, and the button that opens the donation page in the browser.
// A new panel is made for each presentation; its note turns to thanks once the page was opened.
class DonationPanel final : public QDialog {
    Q_OBJECT
public:
    DonationPanel(ContentView& record, QWidget* parent = nullptr);

    static QColor green(double opacity = 1.0);
    QString noteText() const;
    RetroButton* openButton() const { return m_openButton; }
    RetroButton* closeButton() const { return m_closeButton; }

    void openDonationPage();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void refreshNote();

    ContentView& m_record;
    bool m_didOpenDonationPage = false;
    bool m_addressRefused = false;
    RetroButton* m_openButton = nullptr;
    RetroButton* m_closeButton = nullptr;
    RetroText* m_note = nullptr;
};

// Shows the panel over the main window while the record asks for it, and tells the record when it was closed.
class DonationPanelPresenter final : public QObject {
    Q_OBJECT
public:
    DonationPanelPresenter(ContentView& record, QWidget* window);

    DonationPanel* panel() const { return m_panel; }

private:
    void sync();

    ContentView& m_record;
    QWidget* m_window;
    QPointer<DonationPanel> m_panel;
};
