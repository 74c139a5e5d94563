#include "support/FakeLoginItem.h"

// Counts the request before the refusal, so refused ones count too.
bool FakeLoginItem::setEnabled(bool value) {
    ++changeRequests;
    if (refuses)
        return false;
    enabled = value;
    return true;
}
