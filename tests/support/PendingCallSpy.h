#pragma once

#include "app/ContentView.h"

#include <functional>

// Stands in for one of the operations the record does not offer yet, counting the calls.
class PendingCallSpy {
public:
    explicit PendingCallSpy(std::function<void(ContentView&)>& slot) : m_slot(slot), m_saved(slot) {
        m_slot = [this](ContentView& record) {
            ++calls;
            lastRecord = &record;
        };
    }
    ~PendingCallSpy() { m_slot = m_saved; }
    PendingCallSpy(const PendingCallSpy&) = delete;
    PendingCallSpy& operator=(const PendingCallSpy&) = delete;

    int calls = 0;
    ContentView* lastRecord = nullptr;

private:
    std::function<void(ContentView&)>& m_slot;
    std::function<void(ContentView&)> m_saved;
};
