#pragma once

class ContentView;
class SectionFrame;

// Fills a section's frame with that section's items (SectionFrame::items()). One builder per section, each in the
// views folder of the area that owns the section; the section container calls the one of the section shown.
void buildCockpitSection(ContentView& record, SectionFrame& frame);    // telemetry/views/CockpitSection.cpp
void buildUpdatesSection(ContentView& record, SectionFrame& frame);    // updates/views/UpdatesSection.cpp
void buildStartupSection(ContentView& record, SectionFrame& frame);    // apps/views/StartupSection.cpp
void buildStorageSection(ContentView& record, SectionFrame& frame);    // disk/views/StorageSection.cpp
void buildDeepSearchSection(ContentView& record, SectionFrame& frame); // disk/views/DeepSearchSection.cpp
void buildCleaningSection(ContentView& record, SectionFrame& frame);   // disk/views/CleaningSection.cpp
void buildOptionsSection(ContentView& record, SectionFrame& frame);    // app/views/OptionsSection.cpp
