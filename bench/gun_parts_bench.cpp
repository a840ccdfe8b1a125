// What every frame of every level pays for the gun parts: ItemInfoControl rereads the slot keys,
// the bonus record and the bonus lines (37 keys), the four live values once a part was accepted
// (41), and the look of each equipped slot, then puts them back on the player and the gun.
// Goal: within 1 microsecond a frame, and no allocation.
#include <benchmark/benchmark.h>

#include <memory>

#include "bench/allocation_count.h"
#include "bench/frame_step.h"
#include "game/loot/ItemInfoControl.h"
#include "platform/engine/engine.h"
#include "platform/headless/headless_device.h"
#include "platform/store/settings.h"

namespace {

using bench::kFrame;

struct Level1 {
    std::unique_ptr<platform::Engine> engine;
    game::ItemInfoControl* info = nullptr;

    explicit Level1(bool equipped) {
        platform::EngineConfig config;
        config.contentDir = AUTOGUN_SOURCE_CONTENT;
        engine = std::make_unique<platform::Engine>(config, std::make_unique<platform::HeadlessDevice>());
        if (equipped) equipAll(engine->settings());
        if (!engine->loadSceneNow("Level1")) return;
        engine->frame(kFrame);  // starts, and a first restore settles the looks and labels
        engine->frame(kFrame);
        if (platform::Entity* e = engine->scene()->find("ItemInfo")) info = e->get<game::ItemInfoControl>();
    }

    // A store after three accepted parts: every slot restored every frame.
    static void equipAll(platform::StoredSettings& s) {
        const char* const slots[] = {"Dipcik", "GunBody", "Muzzle"};
        const char* const looks[] = {"dipcik_item2", "gunbody_item3", "muzzle_item1"};
        const char* const lines[] = {"3 MOVE SPEED", "2 FIRE SPEED", "12 GUN RANGE", "2 DAMAGE", "-1 MOVE SPEED", "1 DAMAGE"};
        for (int i = 0; i < 3; ++i) {
            const std::string slot = slots[i];
            s.setInt("control" + slot, 5);
            s.setInt("savedRandomItem" + slot, i * 2);
            s.setString("saved" + slot + "Sprite", looks[i]);
            s.setString("saved" + slot + "Spec1", lines[i * 2]);
            s.setString("saved" + slot + "Spec2", lines[i * 2 + 1]);
        }
        s.setInt("speedDipcik1", 3);
        s.setFloat("fireSpeedDipcik2", 0.2f);
        s.setInt("gunRangeGunBody1", 12);
        s.setInt("damageGunBody2", 2);
        s.setInt("speedMuzzle1", -1);
        s.setInt("damageMuzzle2", 1);
        s.setInt("weaponDamage", 5);
        s.setFloat("realSpeed", 10.0f);
        s.setFloat("fireDelay", 0.5f);
        s.setFloat("distance", 32.0f);
        s.setInt("DegerleriKontrolEt", 5);
    }
};

void runRestore(benchmark::State& state, bool equipped) {
    Level1 level(equipped);
    if (!level.info) {
        state.SkipWithError("Level1 has no ItemInfoControl on \"ItemInfo\"");
        return;
    }
    long allocations = 0;
    for (auto _ : state) {
        const long before = allocationCount();
        level.info->reloadAndRestore();
        allocations += allocationCount() - before;
        benchmark::DoNotOptimize(level.info->DegerleriKontrolEt);
    }
    state.counters["allocations"] = double(allocations);
    if (allocations != 0) state.SkipWithError("the per-frame restore allocated");
}

// A fresh store: 37 reads, nothing to restore.
void BM_GunPartRestoreFrame_NothingAccepted(benchmark::State& state) { runRestore(state, false); }
BENCHMARK(BM_GunPartRestoreFrame_NothingAccepted);

// All three slots equipped: 41 reads, the three looks and six lines, the four live values.
void BM_GunPartRestoreFrame_AllSlotsEquipped(benchmark::State& state) { runRestore(state, true); }
BENCHMARK(BM_GunPartRestoreFrame_AllSlotsEquipped);

}  // namespace
