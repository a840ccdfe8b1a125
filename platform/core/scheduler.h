#pragma once
// Scheduled calls by method name and resumption of timed sequences, in scaled time. Behaviours
// schedule through Behaviour::invoke and waitSeconds; the engine runs what is due each frame.
//
//   scheduler.call(b, method, arg, due)      a registered method at scaled time `due`
//   scheduler.resume(b, serial, due)         a waiting sequence at `due`
//   scheduler.runDue(clock)                  everything due by then, in due order
//   scheduler.pending(), clear()             how many wait; forget them
#include <cstdint>
#include <vector>

#include "platform/core/entity.h"

namespace platform {

struct MethodInfo;

class Scheduler {
public:
    void call(Behaviour& target, const MethodInfo& method, int arg, double due);
    void resume(Behaviour& target, uint64_t serial, double due);
    // Runs every entry due at or before `clock`, in due order (ties in scheduling order).
    // Entries whose behaviour is gone are dropped.
    void runDue(double clock);
    size_t pending() const { return heap_.size(); }
    void clear() { heap_.clear(); }

private:
    struct Entry {
        double due;
        uint64_t order;
        Ref<Behaviour> target;
        const MethodInfo* method;  // null: resume a sequence
        int arg;
        uint64_t serial;
    };
    struct Later {
        bool operator()(const Entry& a, const Entry& b) const {
            return a.due != b.due ? a.due > b.due : a.order > b.order;
        }
    };
    std::vector<Entry> heap_;
    uint64_t order_ = 0;
};

}  // namespace platform
