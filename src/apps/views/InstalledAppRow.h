#pragma once

#include "app/views/Refreshable.h"
#include "app/views/SeparatedRow.h"
#include "apps/InstalledApp.h"

#include <QElapsedTimer>
#include <QFont>
#include <QTimer>

#include <optional>

struct AppsState;

// One application of the uninstaller: its tick box, its name (shredded while it is being uninstalled), its size
// and place, and once ticked its residual count and the bar of its residual scan. The row draws all of it itself
// and takes the clicks on its tick box: the inventory may hold thousands of applications, and a widget per text
// would make each change of the list cost as many.
class InstalledAppRow final : public SeparatedRow, public Refreshable {
    Q_OBJECT
public:
    // One text of the row as it is drawn now: as read, as drawn (on one line, shortened to the room it has), and
    // where, in the row.
    struct ShownText {
        QString text;
        QString drawn;
        QRect area;
        QFont font;
        QColor colour;
    };

    InstalledAppRow(ContentView& record, InstalledApp app, QWidget* parent = nullptr);

    const InstalledApp& app() const { return m_app; }
    QString selectionMark() const { return appSelectionMark(m_selected); }
    // Where the tick box is drawn; a click released over it (pressed there too) ticks or unticks the application.
    QRect selectionBoxArea() const;
    // The texts drawn at the row's width, top to bottom: the name first.
    QList<ShownText> shownTexts() const;
    QString nameText() const { return m_nameText; }
    QColor nameColour() const;
    bool showsResiduals() const { return m_selected; }

    void refresh() override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    static QString appSelectionMark(bool selected);
    // The name in capitals; while shredding, its first sweep × length characters and a cursor, or three shade
    // blocks once nothing is left.
    static QString shreddedAppName(const QString& name, bool shredding, double sweep);
    static QString formatAppSize(double gigabytes);
    static QString residualText(const AppsState& apps, const QUuid& id);
    // The residual scan bar; the live form puts the spinner where the still form has a blank.
    static QString residualScanLine(double progress, const std::optional<QString>& spinner);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    // Reads what the row shows from the record; true when anything drawn changed.
    bool readRecord();
    void followShreddingSweep();
    QString scanLineText() const;
    // What the row's layout rests on, measured once: a font's measures cost text shaping, and the list asks
    // every row for its size at each change.
    struct Measures {
        int boxWidth = -1; // -1 until measured
        int tagWidth = 0;
        int nameHeight = 0;
        int tagHeight = 0;
        int headerHeight = 0;
        int detailHeight = 0;
    };
    const Measures& measures() const;
    int naturalWidth(const QFont& font, const QString& text) const;

    InstalledApp m_app;
    QFont m_nameFont;
    QFont m_tagFont;
    QFont m_detailFont;
    QString m_upperName;
    QString m_tag;
    QString m_sizeAndPlace;
    bool m_selected = false;
    bool m_shredding = false;
    QString m_nameText;
    QString m_residuals;
    QString m_scan;
    mutable Measures m_measures;
    bool m_pressedOnBox = false;
    // The sweep as drawn: it runs down to the record's value at the pace of a whole sweep in 0.85 s.
    double m_shownSweep = 1.0;
    double m_targetSweep = 1.0;
    QElapsedTimer m_sweepClock;
    QTimer m_sweepTimer;
    QTimer m_scanTimer;
};
