/*
 * Builds one section in a SectionFrame over a ContentView with test fakes, and offers ways to
 * change its state and read what it shows. A test writes through apps() or startup(), then calls
 * changed(), which marks the areas and delivers the change before lines and buttons are read.
 * Lookups search the widget tree of the frame or of a given root. PendingCallSpy takes over a
 * replaceable operation for its lifetime, so that a click can be counted.
 */
#pragma once

#include "app/ContentView.h"
#include "app/views/RetroButton.h"
#include "app/views/RetroText.h"
#include "app/views/SectionFrame.h"
#include "apps/views/PendingRecordCalls.h"
#include "support/ChangeFlush.h"
#include "support/RecordTestAccess.h"
#include "support/TestPlatform.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <algorithm>
#include <memory>
#include <ostream>

// GoogleTest finds this overload by the argument's type and prints a readable string in failure
// messages.
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

// An installed application as the scanner would list it.
inline InstalledApp app(const char* name, double sizeGB, bool canRemove = true) {
    InstalledApp made;
    made.name = QString::fromUtf8(name);
    made.sizeGB = sizeGB;
    made.canRemove = canRemove;
    made.locationHint = canRemove ? QStringLiteral("/Applications") : QStringLiteral("/System/Applications");
    made.path = made.locationHint + QLatin1Char('/') + made.name + QStringLiteral(".app");
    return made;
}

// One section built alone in its frame over a record of test fakes, shown offscreen.
struct SectionFixture {
    // Members are destroyed in reverse order: the frame goes before the record it shows, the
    // record before its platform, and the temporary folder last.
    QTemporaryDir root;
    TestPlatform test;
    std::unique_ptr<ContentView> record;
    std::unique_ptr<SectionFrame> frame;

    // The layout is filled in before the record is made from the platform, so that the record
    // starts out with these paths.
    explicit SectionFixture(SidebarSection section) {
        // Flows started by a button work on an empty machine of their own.
        test.layout.home = root.path() + QStringLiteral("/home");
        test.layout.systemApplications = root.path() + QStringLiteral("/Applications");
        test.layout.systemLaunchAgents = root.path() + QStringLiteral("/LaunchAgents");
        test.layout.systemLaunchDaemons = root.path() + QStringLiteral("/LaunchDaemons");
        // Nothing here creates a file at this path or the mdfind one, so the real system tools are
        // not run from them.
        test.layout.launchctl = root.path() + QStringLiteral("/no-launchctl");
        test.layout.mdfind = root.path() + QStringLiteral("/no-mdfind");
        record = std::make_unique<ContentView>(test.platform());
        frame = std::make_unique<SectionFrame>(*record, section);
        frame->build();
        frame->resize(1000, 900);
        frame->show();
        flush();
    }

    AppsState& apps() { return RecordTestAccess::apps(*record); }
    StartupState& startup() { return RecordTestAccess::startup(*record); }
    // Call this after writing to a state: the write alone announces nothing, and the flush brings
    // it to the widgets before the test reads them.
    void changed(StateAreas areas) {
        RecordTestAccess::markChanged(*record, areas);
        flush();
    }

    void flush() { deliverChanges(*record); }

    // The lines that show under `root`, top to bottom, left to right.
    QStringList shownLines(QWidget* root = nullptr) const {
        // A null root means the whole frame; visibility and positions are taken relative to the
        // frame in either case.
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

    // Returns the first match in object tree order, not screen order, and also considers hidden
    // lines. Gives null when no line starts with the text.
    RetroText* lineStartingWith(const QString& start, QWidget* root = nullptr) const {
        root = root ? root : frame.get();
        for (RetroText* line : root->findChildren<RetroText*>()) {
            if (line->text().startsWith(start))
                return line;
        }
        return nullptr;
    }

    // The shown buttons under `root` with this label.
    QList<RetroButton*> buttons(const QString& label, QWidget* root = nullptr) const {
        root = root ? root : frame.get();
        QList<RetroButton*> found;
        for (RetroButton* button : root->findChildren<RetroButton*>()) {
            // The label must match exactly, and a button under a hidden parent is left out as
            // well.
            if (button->label() == label && button->isVisibleTo(frame.get()))
                found.append(button);
        }
        return found;
    }
    // Null means none or more than one, so a non-null result also shows that the label is unique
    // among the shown buttons.
    RetroButton* button(const QString& label, QWidget* root = nullptr) const {
        const QList<RetroButton*> found = buttons(label, root);
        return found.size() == 1 ? found.first() : nullptr;
    }
};

// Stands in for one of the operations the record does not offer yet, counting the calls.
class PendingCallSpy {
public:
    // The old function is copied into m_saved before the slot is overwritten. The slot is held by
    // reference and must outlive the spy.
    explicit PendingCallSpy(std::function<void(ContentView&)>& slot) : m_slot(slot), m_saved(slot) {
        m_slot = [this](ContentView& record) {
            ++calls;
            lastRecord = &record;
        };
    }
    // Puts the old function back, so later tests do not call into a destroyed spy. Spies on the
    // same slot must end in reverse order of creation.
    ~PendingCallSpy() { m_slot = m_saved; }
    // Not copyable: the function in the slot points to this object, and a copy would restore the
    // slot a second time.
    PendingCallSpy(const PendingCallSpy&) = delete;
    PendingCallSpy& operator=(const PendingCallSpy&) = delete;

    int calls = 0;
    ContentView* lastRecord = nullptr;

private:
    std::function<void(ContentView&)>& m_slot;
    std::function<void(ContentView&)> m_saved;
};
