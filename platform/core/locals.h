#pragma once
// State that a facility keeps for each engine rather than for the process (caches of content
// files, lists of live components, the UI's focus): one T per store, made on first use. Each
// engine owns a store, freed after its scene, its content and its facilities.
//
//   engineLocal<T>()     the engine being driven's T (see currentLocals)
//   locals.get<T>()      a store's T
//   LendLocals(&l)       while the guard lives and no engine runs, engineLocal<T>() is l's T
#include <cstddef>
#include <memory>
#include <vector>

namespace platform {

class Locals {
public:
    template <class T>
    T& get() {
        const size_t slot = slotOf<T>();
        if (slot >= slots_.size()) slots_.resize(slot + 1);
        if (!slots_[slot]) slots_[slot] = std::make_shared<T>();
        return *static_cast<T*>(slots_[slot].get());
    }

private:
    static size_t nextSlot();
    template <class T>
    static size_t slotOf() {
        static const size_t slot = nextSlot();
        return slot;
    }
    std::vector<std::shared_ptr<void>> slots_;
};

// Content read while no engine runs (a tool, `autogun check`, a test) keeps what the facilities
// make for it in a store of its own, lent for as long as the guard lives; a test that drives one
// facility on its own lends it a store the same way. Guards nest: the newest one alive is the
// store in use, and one may end before a newer one does. The guards alive are linked through
// themselves, so all the process keeps is the newest one, as it keeps the current engine.
class LendLocals {
public:
    explicit LendLocals(Locals* store);  // null: lends nothing
    ~LendLocals();
    LendLocals(const LendLocals&) = delete;
    LendLocals& operator=(const LendLocals&) = delete;

private:
    friend Locals* lentLocals();
    Locals* store_;
    LendLocals* older_ = nullptr;
    LendLocals* newer_ = nullptr;
};

// The store lent last and still lent; null when none is.
Locals* lentLocals();

// The store of the engine being driven; while no engine runs, the store lent last (the content
// being read, or a test's own). With neither, the caller has nowhere to keep its state: that is
// a fault of the caller (no store is made up for it), reported and ended. The engine defines it.
Locals& currentLocals();

template <class T>
T& engineLocal() {
    return currentLocals().get<T>();
}

}  // namespace platform
