/*
 * Keeps each address asked for and returns the preset answer.
 */
#include "support/FakeUrlOpener.h"

bool FakeUrlOpener::open(const QUrl& url) {
    opened.append(url);
    return answer;
}
