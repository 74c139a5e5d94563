#pragma once

#include "app/ContentView.h"
#include "app/views/RetroButton.h"
#include "app/views/RetroText.h"
#include "app/views/RowStack.h"
#include "shell/MainWindow.h"
#include "shell/SectionFrame.h"
#include "support/QtPrinters.h"
#include "support/TestPlatform.h"
#include "updates/AppUpdateController.h"

#include <QList>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

// One section built alone in its frame over a record of test fakes, shown offscreen.
struct SectionFixture {
    QTemporaryDir root;
    TestPlatform test;
    std::unique_ptr<ContentView> record;
    std::unique_ptr<SectionFrame> frame;

    explicit SectionFixture(SidebarSection section);

    AppsState& apps();
    StartupState& startup();
    // Announces a change of `areas` made to the state directly, and hands it to the views.
    void changed(StateAreas areas);
    void flush();

    // The lines that show under `root`, top to bottom, left to right.
    QStringList shownLines(QWidget* root = nullptr) const;
    RetroText* lineStartingWith(const QString& start, QWidget* root = nullptr) const;
    // The shown buttons under `root` with this label.
    QList<RetroButton*> buttons(const QString& label, QWidget* root = nullptr) const;
    // The one shown button with this label, or null when there is none or more than one.
    RetroButton* button(const QString& label, QWidget* root = nullptr) const;
    // The rows the section's row stack shows, in their order.
    template <typename Row> QList<Row*> shownRows() const {
        QList<Row*> shown;
        RowStack* stack = frame->findChild<RowStack*>();
        for (const QUuid& id : stack->shownIdentifiers())
            shown.append(qobject_cast<Row*>(stack->rowFor(id)));
        return shown;
    }
};

// The whole window over a record of test fakes, the base of a view test's fixture; the test sizes and shows it.
// `fakes` sets the fakes up before the record is made on them.
class WindowFixture : public ::testing::Test {
protected:
    explicit WindowFixture(const std::function<void(TestPlatform&)>& fakes = {});
    static void SetUpTestSuite();

    // Shows the window at `size` on `section`.
    void showOn(SidebarSection section, QSize size);
    void flush();
    template <typename T> T* find(const QString& name = {}) { return window.findChild<T*>(name); }
    // The frame of the section shown, and its parts by name.
    SectionFrame* frame();
    template <typename T> T* item(const QString& name) { return frame()->findChild<T*>(name); }
    QString text(const QString& name);
    // The whole window, and the section's frame alone with "-section" after the name.
    void saveScreens(const QString& name);

    TestPlatform platform;
    // What the record sees mounted: nothing unless the test lists volumes before the window shows.
    std::shared_ptr<QList<MountedVolume>> volumes = std::make_shared<QList<MountedVolume>>();
    ContentView record;
    AppUpdateController updater{AppUpdateConfiguration{}};
    MainWindow window{record, updater};
};
