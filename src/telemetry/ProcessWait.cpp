#include "app/ContentView.h"
#include "platform/ChildProcess.h"

#include <algorithm>

bool ContentView::waitForExit(QProcess& process, qint64 timeoutSeconds) {
    return ::waitForExit(process, std::chrono::seconds(std::max<qint64>(timeoutSeconds, 0)));
}
