/*
 * Notes each request, then returns the answer the test chose.
 */
#include "support/FakeFileRevealer.h"

bool FakeFileRevealer::reveal(const QStringList& paths) {
    revealed.append(paths);
    return answer;
}
