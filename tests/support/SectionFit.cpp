/*
 * Looks for horizontal overflow by comparing right edges: the frame's in the coordinates of the
 * scroll viewport, then each shown descendant's in the coordinates of the frame. Nothing is
 * resized or laid out here, so the caller has to bring the panel to the width under test first.
 * Each finding is worded with the help of describe().
 */
#include "support/SectionFit.h"

#include "app/views/RetroButton.h"
#include "app/views/RetroText.h"
#include "shell/MainPanel.h"
#include "shell/SectionFrame.h"

#include <QScrollArea>

namespace {

QString describe(const QWidget& widget) {
    QString name = QString::fromLatin1(widget.metaObject()->className());
    if (!widget.objectName().isEmpty())
        name += QLatin1Char('#') + widget.objectName();
    // The text tells apart widgets of the same class that have no object name.
    if (const auto* text = qobject_cast<const RetroText*>(&widget))
        name += QStringLiteral(" \"") + text->text() + QLatin1Char('"');
    if (const auto* button = qobject_cast<const RetroButton*>(&widget))
        name += QStringLiteral(" \"") + button->label() + QLatin1Char('"');
    return name;
}

} // namespace

QStringList sectionFitFaults(const MainPanel& panel) {
    QStringList faults;
    const QWidget* viewport = panel.scrollArea()->viewport();
    const SectionFrame* frame = panel.sectionContainer()->frame();
    // This is the x just past the last pixel, so an exact fit passes: a frame 400 wide at x 0 ends
    // at 400, which a 400 wide viewport still holds, while 401 is reported.
    const int frameRight = frame->mapTo(viewport, QPoint(frame->width(), 0)).x();
    if (frameRight > viewport->width())
        faults << QStringLiteral("the frame ends at %1, past the panel's %2").arg(frameRight).arg(viewport->width());
    for (const QWidget* child : frame->findChildren<QWidget*>()) {
        // Windows of their own are not laid out inside the frame. isVisibleTo() ignores whether
        // the frame itself is on screen, so only widgets hidden within the section are skipped.
        if (child->isWindow() || !child->isVisibleTo(frame))
            continue;
        const int right = child->mapTo(frame, QPoint(child->width(), 0)).x();
        if (right > frame->width())
            faults << QStringLiteral("%1 ends at %2, past the section's %3")
                          .arg(describe(*child))
                          .arg(right)
                          .arg(frame->width());
        // A squeezed button can lie well inside the section, so its width is checked apart from
        // its edge; one button may add both lines.
        const auto* button = qobject_cast<const RetroButton*>(child);
        if (button && button->width() < button->minimumSizeHint().width())
            faults << QStringLiteral("%1 is %2 wide, its label needs %3")
                          .arg(describe(*child))
                          .arg(button->width())
                          .arg(button->minimumSizeHint().width());
    }
    return faults;
}
