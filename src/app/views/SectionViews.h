#pragma once

class ContentView;
class SectionFrame;

// Fills a section's frame with that section's items (SectionFrame::items()). One builder per section, each in the
// views folder of the area that owns the section; the section container calls the one of the section shown.
void buildUninstallerSection(ContentView& record, SectionFrame& frame); // apps/views/UninstallerSection.cpp
