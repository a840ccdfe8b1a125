// `autogun sim`: running the compiled steps on the engine.
#include <string>

#include "app/sim_runner.h"
#include "platform/base/json_text.h"
#include "platform/content/content.h"
#include "platform/engine/engine.h"
#include "platform/headless/headless_device.h"
#include "platform/render/render.h"
#include "platform/store/settings.h"
#include "platform/ui/ui.h"

namespace autogun::app::simulation {

// Carries out simulation steps on a live engine, one call of execute per step. Input goes to the
// device, calls and field writes go to behaviours found by path, and frames pass only through
// runFrames. A click is merely queued by its step; beginFrame presses it later, once the engine is
// not suspended. Failure passes through unchanged, while other standard exceptions become a
// Failure that names the frame or the step.
void ClickSystem::beginFrame() {
    // A full-screen ad covers the buttons: the click waits for the game to run again.
    if (engine_.suspended() || pending.empty()) return;
    // The queue is emptied before the first press, so a click queued during a press waits for the
    // next call. A ref that no longer gives an entity is dropped, not retried.
    auto clicks = std::move(pending);
    pending.clear();
    for (auto& ref : clicks)
        if (Entity* e = ref.get()) platform::ui::press(*e);
}

// Stops early, without an error, once the engine is no longer running; zero or a negative count
// runs nothing. framesRun_ carries on across calls and counts finished frames only, so after 10
// good frames a failure is reported in frame 11.
void Runner::runFrames(int64_t n) {
    for (int64_t i = 0; i < n && engine_->running(); ++i) {
        try {
            engine_->frame(dt_);
        } catch (const Failure&) {
            throw;
        } catch (const std::exception& e) {
            fail(kSimFailed, "the game failed in frame " + std::to_string(framesRun_ + 1) + ": " + e.what());
        }
        ++framesRun_;
    }
}

// stepIndex_ must already stand at this step, because the failure messages take their number from
// it.
void Runner::execute(const Step& s) {
    try {
        switch (s.kind) {
            case StepKind::Run: runFrames(s.frames); break;
            case StepKind::RunSeconds: {
                // Count the frames first, so that the run is the same whatever the game does.
                int64_t n = 0;
                // A started frame counts whole: with dt_ at 0.25, 1.0 s gives 4 frames and 1.1 s
                // gives 5. The 1e-9 keeps rounding in the sum from adding a frame. dt_ must be
                // above zero for the loop to end.
                for (double t = 0.0; t + 1e-9 < s.seconds; t += double(dt_)) ++n;
                runFrames(n);
                break;
            }
            case StepKind::Touch: device_->touch(s.phase, s.point); break;
            case StepKind::TouchWorld:
                // The point lies on the world plane z = 0 and is projected when the step runs, not
                // when it was read.
                device_->touch(s.phase, platform::view::worldToScreen(glm::vec3(s.point, 0.0f)));
                break;
            case StepKind::Key: device_->pressKey(s.key); break;
            // The path is resolved now but pressed later, so the queue holds a ref that beginFrame
            // checks again.
            case StepKind::Click: clicks_->pending.emplace_back(resolve(s.path)); break;
            case StepKind::Call: {
                Entity& e = resolve(s.path);
                s.method->call(behaviourOf(e, *s.cls, s.path), s.arg.value_or(0));
                break;
            }
            case StepKind::Set: {
                Entity& e = resolve(s.path);
                platform::Behaviour& b = behaviourOf(e, *s.cls, s.path);
                // The setter leaves its complaints in ctx; they are joined into one failure, such
                // as "a; b".
                SetContext ctx(*this, e);
                s.field->set(b, s.value, ctx);
                if (!ctx.errors.empty()) {
                    std::string all;
                    for (auto& m : ctx.errors) all += (all.empty() ? "" : "; ") + m;
                    stepFail(s.cls->name + "." + s.field->name + ": " + all);
                }
                break;
            }
            case StepKind::Spawn: {
                std::vector<platform::ContentError> errors;
                Entity* e = engine_->content().instantiate(*s.tmpl, *engine_->scene(), s.at, glm::quat(1, 0, 0, 0), &errors);
                // Content errors fail the step even if an entity came back.
                if (!errors.empty()) {
                    std::vector<std::string> lines;
                    for (auto& err : errors) lines.push_back(err.text());
                    fail(kSimContentError, "steps[" + std::to_string(stepIndex_) + "] (spawn): template " +
                                               quote(s.tmpl->name()) + " has content errors", lines);
                }
                if (e && s.spawnName) e->setName(*s.spawnName);
                break;
            }
            case StepKind::Load: loadScene(s.scene); break;
            case StepKind::Store: {
                platform::StoredSettings& st = engine_->settings();
                // Operations apply in order, so the last one on a key wins. The breaks inside
                // leave only the inner switch, and the loop goes on.
                for (const StoreOp& op : s.store) switch (op.kind) {
                        case StoreOp::Int: {
                            int32_t i = 0;
                            platform::jsontext::toInt(op.value, i);  // checked when the step was read
                            st.setInt(op.key, i);
                            break;
                        }
                        case StoreOp::Float: st.setFloat(op.key, op.value.get<float>()); break;
                        case StoreOp::String: st.setString(op.key, op.value.get<std::string>()); break;
                        case StoreOp::Delete: st.deleteKey(op.key); break;
                    }
                break;
            }
            case StepKind::Ads:
                // Either setting may be absent, and then the earlier one stays in force.
                if (s.adsReady) platform::ads::setScriptedReady(*s.adsReady);
                if (s.adsResult) platform::ads::setNextResult(*s.adsResult);
                break;
            case StepKind::Screen:
                device_->setScreenSize(s.screen);
                screen_ = s.screen;
                break;
            case StepKind::Print: print(s); break;
        }
    } catch (const Failure&) {
        throw;
    } catch (const std::exception& e) {
        // Game code reached by call/set/spawn, or a json conversion the checks did not foresee.
        fail(kSimFailed, "steps[" + std::to_string(stepIndex_) + "] (" + s.name + ") failed: " + e.what());
    }
}

}  // namespace autogun::app::simulation
