#include "app/ContentView.h"

QCoro::Task<> ContentView::refreshMalwareData() {
    co_return;   // placeholder: needs the deep search engine
}
