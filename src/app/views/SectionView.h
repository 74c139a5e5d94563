#pragma once

#include "app/StateArea.h"
#include "app/views/RetroStyle.h"
#include "app/views/RetroText.h"

#include <QTimer>
#include <QWidget>

class ContentView;
class QBoxLayout;
class QVBoxLayout;

// What every section is built on: a widget whose items stack leading-aligned, 10 apart, in the section's frame. It
// re-reads the record after each change that touched its areas or the settings (the theme); while it is hidden
// (another section is shown) a change only marks it stale and it re-reads when it shows again. Its spinner, while
// runs and the section shows, calls spin() at a steady pace.
class SectionView : public QWidget {
    Q_OBJECT
public:
    SectionView(ContentView& record, StateAreas areas, QWidget* parent = nullptr);

    QVBoxLayout* items() const { return m_items; }
    // True while the section's work runs, shown or not.
    bool isSpinning() const { return m_spinning; }
    // Re-reads the record now; the container calls it once the section is built.
    void refreshNow();

protected:
    ContentView& record() const { return m_record; }
    // The kit's addLine() with the section's record: under the items, or at the end of `stack` when given.
    RetroText* addLine(RetroText::TextSource text, double size = RetroStyle::windowFontSize, double opacity = 0.9,
                       QBoxLayout* stack = nullptr);
    // Re-reads the record. This one refreshes the widgets under the section that re-read themselves (the kit's
    // lines and buttons, the row lists) and repaints the section; a section with state of its own updates it, then
    // calls this one.
    virtual void refresh();
    // One turn of the spinner.
    virtual void spin() {}
    void setSpinnerInterval(int milliseconds) { m_spinner.setInterval(milliseconds); }
    // Starts or stops the spinner; a running one is not restarted, so its pace stays steady. It turns only while
    // the section shows.
    void setSpinning(bool spinning);

    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void changed();
    void runSpinnerWhileShown();

    ContentView& m_record;
    QVBoxLayout* m_items;
    QTimer m_spinner;
    bool m_spinning = false;
    bool m_stale = false;
};
