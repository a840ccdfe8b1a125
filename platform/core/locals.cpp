#include "platform/core/locals.h"

#include <algorithm>
#include <iterator>
#include <vector>

namespace platform {

// Slots are numbered per type, once for the process: every store keeps a type at one place.
size_t Locals::nextSlot() {
    static size_t next = 0;
    return next++;
}

namespace {
// Stores lent and not yet given back, oldest first.
std::vector<Locals*>& lent() {
    static std::vector<Locals*> l;
    return l;
}
}  // namespace

LendLocals::LendLocals(Locals* store) : store_(store) {
    if (store_) lent().push_back(store_);
}

LendLocals::~LendLocals() {
    if (!store_) return;
    auto& l = lent();
    // The newest lending of this store ends; older ones of it stay.
    if (auto it = std::find(l.rbegin(), l.rend(), store_); it != l.rend()) l.erase(std::next(it).base());
}

Locals* lentLocals() { return lent().empty() ? nullptr : lent().back(); }

}  // namespace platform
