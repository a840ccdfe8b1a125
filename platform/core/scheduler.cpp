#include "platform/core/scheduler.h"

#include <algorithm>

#include "platform/core/behaviour.h"
#include "platform/core/registry.h"

namespace platform {

void Scheduler::call(Behaviour& target, const MethodInfo& method, int arg, double due) {
    heap_.push_back(Entry{due, order_++, Ref<Behaviour>(&target), &method, arg, 0});
    std::push_heap(heap_.begin(), heap_.end(), Later{});
}

void Scheduler::resume(Behaviour& target, uint64_t serial, double due) {
    heap_.push_back(Entry{due, order_++, Ref<Behaviour>(&target), nullptr, 0, serial});
    std::push_heap(heap_.begin(), heap_.end(), Later{});
}

void Scheduler::runDue(double clock) {
    // Entries scheduled while running (due now or later) wait for the next pass unless due;
    // a call scheduled with delay 0 therefore runs in this same pass, as it is due.
    while (!heap_.empty() && heap_.front().due <= clock + 1e-9) {
        std::pop_heap(heap_.begin(), heap_.end(), Later{});
        Entry e = heap_.back();
        heap_.pop_back();
        Behaviour* b = e.target.get();
        if (!b) continue;  // its entity is gone
        if (e.method)
            e.method->call(*b, e.arg);
        else
            b->resumeSequence(e.serial);
    }
}

}  // namespace platform
