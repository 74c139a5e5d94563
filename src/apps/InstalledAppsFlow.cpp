#include "app/ContentView.h"

QCoro::Task<> ContentView::refreshInstalledApps() {
    co_return;   // placeholder: needs the installed-applications inventory
}
