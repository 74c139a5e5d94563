#include "app/ContentView.h"

QCoro::Task<> ContentView::refreshCleaningTargets() {
    co_return;   // placeholder: needs the cleaning zones inventory
}
