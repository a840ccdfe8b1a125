#include "platform/core/locals.h"

namespace platform {

// Slots are numbered per type, once for the process: every store keeps a type at one place.
size_t Locals::nextSlot() {
    static size_t next = 0;
    return next++;
}

namespace {
LendLocals* g_newestLending = nullptr;  // the newest guard alive; each links to the one before
}  // namespace

LendLocals::LendLocals(Locals* store) : store_(store) {
    if (!store_) return;
    older_ = g_newestLending;
    if (older_) older_->newer_ = this;
    g_newestLending = this;
}

LendLocals::~LendLocals() {
    if (!store_) return;
    // This guard's lending ends; older and newer ones stay.
    if (older_) older_->newer_ = newer_;
    if (newer_) newer_->older_ = older_;
    else g_newestLending = older_;
}

Locals* lentLocals() { return g_newestLending ? g_newestLending->store_ : nullptr; }

}  // namespace platform
