/*
 * Builds a section, or the whole window, over a record of fakes and gives tests ways to change
 * state and read back what is shown. Control runs from the record through a flush to the widgets:
 * state is altered, the change is marked, deliverChanges() passes it on, and only then do the
 * lookups reflect it. The lookups search the live widget tree on each call, so their results
 * should be fetched again after a change.
 */
#include "support/SectionFixture.h"

#include "app/views/SectionView.h"
#include "shell/MainPanel.h"
#include "support/ChangeFlush.h"
#include "support/RecordTestAccess.h"
#include "support/RetroFont.h"
#include "support/Screenshot.h"

#include <algorithm>
#include <cstdlib>

// The paths are set before the record is made, because test.platform() copies the layout; a later
// edit of test.layout does not reach this record.
SectionFixture::SectionFixture(SidebarSection section) {
    // Flows started by a button work on an empty machine of their own.
    test.layout.home = root.path() + QStringLiteral("/home");
    test.layout.systemApplications = root.path() + QStringLiteral("/Applications");
    test.layout.systemLaunchAgents = root.path() + QStringLiteral("/LaunchAgents");
    test.layout.systemLaunchDaemons = root.path() + QStringLiteral("/LaunchDaemons");
    test.layout.launchctl = root.path() + QStringLiteral("/no-launchctl");
    test.layout.mdfind = root.path() + QStringLiteral("/no-mdfind");
    record = std::make_unique<ContentView>(test.platform());
    frame = std::make_unique<SectionFrame>(*record, section);
    frame->build();
    frame->resize(1000, 900);
    frame->show();
    flush();
}

AppsState& SectionFixture::apps() {
    return RecordTestAccess::apps(*record);
}

StartupState& SectionFixture::startup() {
    return RecordTestAccess::startup(*record);
}

// Marking comes before the flush, which would otherwise have nothing new of these areas to
// deliver.
void SectionFixture::changed(StateAreas areas) {
    RecordTestAccess::markChanged(*record, areas);
    flush();
}

void SectionFixture::flush() {
    deliverChanges(*record);
}

// A null root means the whole frame. Visibility and positions are taken relative to the frame even
// for a narrower root, so a line inside a hidden parent is left out.
QStringList SectionFixture::shownLines(QWidget* root) const {
    root = root ? root : frame.get();
    QList<RetroText*> lines;
    for (RetroText* line : root->findChildren<RetroText*>()) {
        if (line->isVisibleTo(frame.get()))
            lines.append(line);
    }
    // Lines of one row are centred on the same height, whatever their font size.
    const auto centre = [this](const QWidget* widget) {
        return widget->mapTo(frame.get(), QPoint(0, widget->height() / 2));
    };
    std::sort(lines.begin(), lines.end(), [&](RetroText* a, RetroText* b) {
        const QPoint ca = centre(a), cb = centre(b);
        return std::abs(ca.y() - cb.y()) > 3 ? ca.y() < cb.y() : ca.x() < cb.x();
    });
    QStringList texts;
    for (RetroText* line : lines)
        texts.append(line->text());
    return texts;
}

// Takes the first match in the order findChildren() gives, hidden lines included, unlike
// shownLines(). Null when no line matches.
RetroText* SectionFixture::lineStartingWith(const QString& start, QWidget* root) const {
    root = root ? root : frame.get();
    for (RetroText* line : root->findChildren<RetroText*>()) {
        if (line->text().startsWith(start))
            return line;
    }
    return nullptr;
}

QList<RetroButton*> SectionFixture::buttons(const QString& label, QWidget* root) const {
    root = root ? root : frame.get();
    QList<RetroButton*> found;
    for (RetroButton* button : root->findChildren<RetroButton*>()) {
        if (button->label() == label && button->isVisibleTo(frame.get()))
            found.append(button);
    }
    return found;
}

// A label shown twice gives null as well, so a test cannot press the wrong one of two by accident.
RetroButton* SectionFixture::button(const QString& label, QWidget* root) const {
    const QList<RetroButton*> found = buttons(label, root);
    return found.size() == 1 ? found.first() : nullptr;
}

namespace {

// The set-up runs before platform() is called, since the layout is copied there and later edits of
// it would be missed. The volume list is captured as a shared pointer and read on each call, so a
// test can still fill it after the record exists.
Platform platformOn(TestPlatform& fakes, const std::function<void(TestPlatform&)>& setUp,
                    const std::shared_ptr<QList<MountedVolume>>& volumes) {
    if (setUp)
        setUp(fakes);
    Platform made = fakes.platform();
    made.mountedVolumes = [volumes] { return *volumes; };
    return made;
}

} // namespace

// The fakes and the volume list are declared ahead of the record in the class, so both are already
// constructed when platformOn() uses them; the order of those members has to stay.
WindowFixture::WindowFixture(const std::function<void(TestPlatform&)>& fakes)
    : record(platformOn(platform, fakes, volumes)) {}

void WindowFixture::SetUpTestSuite() {
    loadRetroFont();
}

// The section is chosen and the size set before the window shows; the closing flush delivers what
// is pending, so lookups can follow at once.
void WindowFixture::showOn(SidebarSection section, QSize size) {
    record.selectSection(section);
    window.resize(size);
    window.show();
    flush();
}

void WindowFixture::flush() {
    deliverChanges(record);
}

SectionFrame* WindowFixture::frame() {
    return window.findChild<MainPanel*>()->sectionContainer()->frame();
}

// The name has to belong to a RetroText of the section now shown, as the lookup result is used
// without a null check.
QString WindowFixture::text(const QString& name) {
    return item<RetroText>(name)->text();
}

// EXPECT rather than ASSERT: if the first picture fails, the second is still attempted.
void WindowFixture::saveScreens(const QString& name) {
    EXPECT_TRUE(saveScreenshot(window, name));
    EXPECT_TRUE(saveScreenshot(*frame(), name + QStringLiteral("-section")));
}
