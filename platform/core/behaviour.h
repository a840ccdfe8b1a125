#pragma once
// Behaviours: the game's classes attached to entities and called by the engine at fixed moments.
//
//   class Foo : public Behaviour             a behaviour; its .cpp registers it (registration.h)
//   onCreate, onStart, onFrame, onPhysicsStep, onLateFrame   hooks, each called only if overridden
//   onContactBegin/Continue, onOverlapBegin/Continue/End     physics hooks (platform/physics)
//   onDestroy                                its entity's destruction takes effect (if it started)
//   setEnabled(false), enabled(), live()     a disabled behaviour gets no hooks
//   invoke("Shoot", delay), invoke(m, delay, arg)   a registered method, after scaled seconds
//   startSequence(seq), co_await waitSeconds(0.2f)   a timed sequence, and its waits
//   stopAllSequences(), pendingSequences()   its timed sequences
//   classInfo(), className()                 its registered class
#include <coroutine>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <type_traits>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>

#include "platform/core/entity.h"

namespace platform {

struct ClassInfo;

// A solid collision as the contact hooks see it.
struct Contact {
    Entity* other = nullptr;
    glm::vec2 point{0.0f};
    glm::vec2 normal{0.0f};
};

// A timed sequence: a coroutine that waits spans of scaled time (`co_await waitSeconds(0.2f)`).
// Owned by the behaviour that started it and destroyed with it.
class Sequence {
public:
    struct promise_type {
        Behaviour* owner = nullptr;
        uint64_t serial = 0;
        // A sequence's frame comes from a free list kept per size: an enemy that starts one per
        // shot allocates only for the first few.
        static void* operator new(std::size_t size);
        static void operator delete(void* frame, std::size_t size) noexcept;
        Sequence get_return_object() { return Sequence(std::coroutine_handle<promise_type>::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { std::terminate(); }
    };
    using Handle = std::coroutine_handle<promise_type>;

    Sequence() = default;
    explicit Sequence(Handle h) : h_(h) {}
    Sequence(Sequence&& o) noexcept : h_(o.h_) { o.h_ = nullptr; }
    Sequence& operator=(Sequence&& o) noexcept {
        if (this != &o) {
            if (h_) h_.destroy();
            h_ = o.h_;
            o.h_ = nullptr;
        }
        return *this;
    }
    Sequence(const Sequence&) = delete;
    ~Sequence() {
        if (h_) h_.destroy();
    }
    Handle release() {
        Handle h = h_;
        h_ = nullptr;
        return h;
    }

private:
    Handle h_;
};

// Awaitable: resume after `seconds` of scaled time (frozen while the time scale is 0).
struct WaitSeconds {
    float seconds;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Sequence::Handle h) const;
    void await_resume() const noexcept {}
};
inline WaitSeconds waitSeconds(float s) { return WaitSeconds{s}; }

// The hooks a behaviour class overrides: the engine calls each hook only on the behaviours
// whose class overrides it, so an empty hook costs nothing per frame.
enum HookBits : uint32_t {
    kHookCreate = 1u << 0, kHookStart = 1u << 1, kHookFrame = 1u << 2, kHookPhysicsStep = 1u << 3,
    kHookLateFrame = 1u << 4, kHookOverlapBegin = 1u << 5, kHookOverlapContinue = 1u << 6,
    kHookOverlapEnd = 1u << 7, kHookContactBegin = 1u << 8, kHookContactContinue = 1u << 9,
    kHookDestroy = 1u << 10, kAllHooks = (1u << 11) - 1
};

class Behaviour : public Component {
public:
    ~Behaviour() override;

    // Hooks. Inactive entities and disabled behaviours get none.
    virtual void onCreate() {}
    virtual void onStart() {}
    virtual void onFrame() {}
    virtual void onPhysicsStep() {}
    virtual void onLateFrame() {}
    virtual void onOverlapBegin(Entity& other) {}
    virtual void onOverlapContinue(Entity& other) {}
    virtual void onOverlapEnd(Entity& other) {}
    virtual void onContactBegin(const Contact& contact) {}
    virtual void onContactContinue(const Contact& contact) {}
    virtual void onDestroy() {}

    bool enabled() const { return enabled_; }
    // A behaviour enabled after it missed its start (it was disabled) starts before its next frame.
    void setEnabled(bool on);
    bool started() const { return started_; }
    // Enabled, not removed, entity active in the hierarchy.
    bool live() const;

    // The registry's description of this behaviour's class (null for unregistered test classes).
    const ClassInfo* classInfo() const { return class_; }
    std::string_view className() const;

    // Runs the named registered method once after `delay` scaled seconds, unless the entity is
    // gone by then. Unknown names are reported as a warning and ignored.
    void invoke(std::string_view method, float delay);
    void invoke(std::string_view method, float delay, int arg);
    // Starts a timed sequence: it runs now up to its first wait.
    void startSequence(Sequence seq);
    // Timed sequences of this behaviour still waiting.
    size_t pendingSequences() const { return sequences_.size(); }
    void stopAllSequences();

    // The hooks this behaviour's class overrides (Hook bits).
    uint32_t hooks() const { return hooks_; }
    bool has(uint32_t hook) const { return (hooks_ & hook) != 0; }

private:
    // The engine's own bookkeeping: behaviours and the game never touch it.
    friend class Entity;
    friend class Registry;
    friend class Scene;
    friend class Scheduler;
    friend void setBehaviourHooks(Behaviour& b, uint32_t mask);
    void bindClass(const ClassInfo* c) { class_ = c; }
    void setHooks(uint32_t mask) { hooks_ = mask; }
    void resumeSequence(uint64_t serial);
    void markStarted() { started_ = true; }
    bool createdHookRan = false;
    bool startQueued = false;

    struct Running {
        uint64_t serial;
        Sequence::Handle handle;
    };
    const ClassInfo* class_ = nullptr;
    uint32_t hooks_ = kAllHooks;  // a class of unknown make gets every hook
    bool enabled_ = true;
    bool started_ = false;
    std::vector<Running> sequences_;
};

// ---------------------------------------------------------------- machinery: Entity::add's
// Which hooks T overrides, decided at compile time: a hook T does not declare (nor any class
// between it and Behaviour) has the base's member-pointer type. A hook T hides from this check
// (declared private) counts as overridden.
#define AUTOGUN_HOOK_BIT(hook, bit, Sig)                                                  \
    (requires { requires std::is_same_v<decltype(&T::hook), Sig Behaviour::*>; } ? 0u : uint32_t(bit))
template <class T>
constexpr uint32_t behaviourHooks() {
    using V = void();
    using E = void(Entity&);
    using C = void(const Contact&);
    return AUTOGUN_HOOK_BIT(onCreate, kHookCreate, V) | AUTOGUN_HOOK_BIT(onStart, kHookStart, V) |
           AUTOGUN_HOOK_BIT(onFrame, kHookFrame, V) | AUTOGUN_HOOK_BIT(onPhysicsStep, kHookPhysicsStep, V) |
           AUTOGUN_HOOK_BIT(onLateFrame, kHookLateFrame, V) |
           AUTOGUN_HOOK_BIT(onOverlapBegin, kHookOverlapBegin, E) |
           AUTOGUN_HOOK_BIT(onOverlapContinue, kHookOverlapContinue, E) |
           AUTOGUN_HOOK_BIT(onOverlapEnd, kHookOverlapEnd, E) |
           AUTOGUN_HOOK_BIT(onContactBegin, kHookContactBegin, C) |
           AUTOGUN_HOOK_BIT(onContactContinue, kHookContactContinue, C) |
           AUTOGUN_HOOK_BIT(onDestroy, kHookDestroy, V);
}
#undef AUTOGUN_HOOK_BIT

}  // namespace platform
