#include "app/views/SectionViews.h"

#include "app/ContentView.h"
#include "app/views/SectionFrame.h"

void buildDeepSearchSection(ContentView&, SectionFrame&) {
    // The section shows its empty frame until its views are built.
}
