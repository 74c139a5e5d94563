#pragma once

#include "app/ContentView.h"
#include "app/views/RetroButton.h"
#include "app/views/RetroText.h"
#include "app/views/SectionFrame.h"
#include "support/QtPrinters.h"
#include "support/TestPlatform.h"

#include <QList>
#include <QStringList>
#include <QTemporaryDir>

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
};
