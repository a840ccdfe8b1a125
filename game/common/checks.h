#pragma once
// Content rules shared by behaviours (see platform::CheckReport): a reference the behaviour
// cannot work without, with no fallback in the game, must be set in the scene.
#include <string>
#include <string_view>

#include "platform/core/registry.h"

namespace game {

// Reports `field` when a whole scene leaves it empty; `what` says what goes missing without it.
template <class R>
void requireSet(const R& ref, std::string_view field, std::string_view what, platform::CheckReport& report) {
    if (report.wholeScene() && !ref) report.error(field, "not set: " + std::string(what));
}

}  // namespace game
