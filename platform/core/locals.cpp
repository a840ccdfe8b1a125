#include "platform/core/locals.h"

namespace platform {

// Slots are numbered per type, once for the process: every store keeps a type at one place.
size_t Locals::nextSlot() {
    static size_t next = 0;
    return next++;
}

}  // namespace platform
