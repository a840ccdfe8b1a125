#pragma once
// A survival level's best-score label: raises the stored best score, and the label with it, in
// every frame in which the run score is above it.
#include "platform/core/behaviour.h"
#include "platform/ui/ui.h"

namespace game {

class HSscript : public platform::Behaviour {
public:
    int hsScore = 0;
    platform::Ref<platform::UIText> hsText;
    int gemCount = 0;  // the run score "hs", despite its name
    platform::Ref<platform::UIText> gemCountText;

    void onStart() override;
    void onFrame() override;
};

}  // namespace game
