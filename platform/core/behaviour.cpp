#include "platform/core/behaviour.h"

#include <algorithm>
#include <vector>

#include "platform/base/log.h"
#include "platform/base/time.h"
#include "platform/core/registry.h"
#include "platform/core/scene.h"
#include "platform/core/scene_internal.h"
#include "platform/core/scheduler.h"

namespace platform {

namespace {
uint64_t g_serial = 0;
}

void setBehaviourHooks(Behaviour& b, uint32_t mask) { b.setHooks(mask); }

namespace {
// Freed sequence frames, by size in steps of 64 bytes up to 1 KiB (larger ones are not kept).
// Per thread, as the behaviours of an engine run on the thread that drives it.
// A frame freed after the thread's pool is gone (a behaviour outliving it at exit) is simply freed.
thread_local bool t_framePoolGone = false;
struct FramePool {
    static constexpr std::size_t kStep = 64, kClasses = 16;
    std::vector<void*> free[kClasses];
    ~FramePool() {
        t_framePoolGone = true;
        for (auto& list : free)
            for (void* p : list) ::operator delete(p);
    }
};
thread_local FramePool t_framePool;
std::size_t frameClass(std::size_t size) { return (size + FramePool::kStep - 1) / FramePool::kStep - 1; }
}  // namespace

void* Sequence::promise_type::operator new(std::size_t size) {
    const std::size_t c = frameClass(size);
    if (c >= FramePool::kClasses) return ::operator new(size);
    if (t_framePoolGone) return ::operator new((c + 1) * FramePool::kStep);
    std::vector<void*>& list = t_framePool.free[c];
    if (list.empty()) return ::operator new((c + 1) * FramePool::kStep);
    void* p = list.back();
    list.pop_back();
    return p;
}

void Sequence::promise_type::operator delete(void* frame, std::size_t size) noexcept {
    const std::size_t c = frameClass(size);
    if (c >= FramePool::kClasses || t_framePoolGone) {
        ::operator delete(frame);
        return;
    }
    try {
        t_framePool.free[c].push_back(frame);
    } catch (...) {
        ::operator delete(frame);
    }
}

Behaviour::~Behaviour() { stopAllSequences(); }

bool Behaviour::live() const {
    return enabled_ && !removed() && entity().activeInHierarchy();
}

void Behaviour::setEnabled(bool on) {
    enabled_ = on;
    // Before its creation hook the behaviour is still being built: its start is queued then.
    if (on && !started_ && createdHookRan && !removed() && entity().activeInHierarchy() && entity().scene())
        SceneInternals::queueStart(*entity().scene(), this);
}

std::string_view Behaviour::className() const { return class_ ? std::string_view(class_->name) : std::string_view(); }

void Behaviour::invoke(std::string_view method, float delay) { invoke(method, delay, 0); }

void Behaviour::invoke(std::string_view method, float delay, int arg) {
    const MethodInfo* m = class_ ? class_->method(method) : nullptr;
    if (!m) {
        log::warning("scheduled call of unknown method " + std::string(className()) + "." + std::string(method));
        return;
    }
    const SceneServices& s = entity().scene()->services();
    if (!s.scheduler || !s.time) {
        log::warning("scheduled call of " + std::string(className()) + "." + std::string(method) +
                     " refused: its scene runs in no engine");
        return;
    }
    s.scheduler->call(*this, *m, arg, s.time->clock + double(delay));
}

void Behaviour::startSequence(Sequence seq) {
    Sequence::Handle h = seq.release();
    if (!h) return;
    const uint64_t serial = ++g_serial;
    h.promise().owner = this;
    h.promise().serial = serial;
    sequences_.push_back(Running{serial, h});
    resumeSequence(serial);
}

void Behaviour::resumeSequence(uint64_t serial) {
    auto it = std::find_if(sequences_.begin(), sequences_.end(), [&](const Running& r) { return r.serial == serial; });
    if (it == sequences_.end()) return;
    Sequence::Handle h = it->handle;
    h.resume();
    if (h.done()) {
        // The vector may have grown while the sequence ran; look the entry up again.
        auto again = std::find_if(sequences_.begin(), sequences_.end(), [&](const Running& r) { return r.serial == serial; });
        if (again != sequences_.end()) sequences_.erase(again);
        h.destroy();
    }
}

void Behaviour::stopAllSequences() {
    auto running = std::move(sequences_);
    sequences_.clear();
    for (auto& r : running) r.handle.destroy();
}

void WaitSeconds::await_suspend(Sequence::Handle h) const {
    Behaviour* owner = h.promise().owner;
    // A sequence waits on the clock of its behaviour's scene; outside an engine it never resumes.
    const SceneServices& s = owner->entity().scene()->services();
    if (s.scheduler && s.time) s.scheduler->resume(*owner, h.promise().serial, s.time->clock + double(seconds));
}

}  // namespace platform
