/*
 * Drives particle effects with frames of chosen length and compares the live particles with values
 * worked out by hand. The fixture writes a content folder, start() builds an engine over it and
 * loads the scene Main, and effect() parses a JSON spec and hangs it on a new entity; a test then
 * calls play(), advances frames and reads the particles back. Content for the scene has to be
 * written before start(). A burst's particles stay put in the frame that creates them, so expected
 * ages run one frame behind the time played. The last tests cover content errors and the game's
 * presets.
 */
#include "platform/content/content_index.h"
#include "platform/particles/particles.h"

#include <gtest/gtest.h>

#include "content_dir.h"
#include "platform/content/content.h"
#include "platform/engine/engine.h"
#include "platform/base/time.h"
#include "platform/core/locals.h"
#include "support.h"

namespace {

using namespace platform;
using testing_support::ContentDir;
using testing_support::TestEngine;
using nlohmann::json;

class ParticlesTest : public ::testing::Test {
protected:
    void SetUp() override { content.sprite("dot", 10, 10); }

    void start(uint64_t seed = 1) {
        engine = std::make_unique<TestEngine>(content.path(), "", glm::ivec2{1280, 720}, seed);
        ASSERT_TRUE(engine->engine->loadSceneNow("Main")) << engine->engine->lastLoadError();
    }
    // Builds an emitter whose definition is kept by defs, while the component gets a bare pointer.
    // Holding each definition by unique_ptr keeps its address fixed when the vector grows for the
    // next effect of the same test.
    ParticleEffect& effect(const json& spec, glm::vec3 at = glm::vec3(0.0f)) {
        std::vector<std::string> errors;
        defs.push_back(particles::parseEffect("test", spec, errors));
        // The message is built only when the check fails, so front() is not called on an empty
        // list.
        EXPECT_TRUE(errors.empty()) << errors.front();
        Entity& e = engine->scene().create("Emitter");
        e.setPosition(at);
        auto& p = e.add<ParticleEffect>();
        p.setEffect(defs.back().get());
        return p;
    }

    ContentDir content;
    std::unique_ptr<TestEngine> engine;
    std::vector<std::unique_ptr<ParticleEffectDef>> defs;
};

TEST_F(ParticlesTest, BurstEmitsCountParticlesThatDieAfterTheirLifetime) {
    start();
    ParticleEffect& p = effect({{"sprite", "dot"}, {"count", 12}, {"lifetime", 0.5}, {"speed", 2}, {"duration", 0.1}},
                               {3, 4, 0});
    EXPECT_FALSE(p.isPlaying());
    p.play();
    engine->frames(1, 0.05f);
    ASSERT_EQ(p.particles().size(), 12u);
    for (const Particle& q : p.particles()) {
        EXPECT_EQ(q.sprite, sprites::find("dot"));
        EXPECT_NEAR(glm::length(glm::vec2(q.position) - glm::vec2(3, 4)), 0.0f, 1e-5f) << "born at the emitter";
    }
    // The frame before only created the particles, so this is their first 0.1 s of flight: 2 * 0.1
    // = 0.2 from the emitter. With 0.15 s played, the duration of 0.1 s is over as well.
    engine->frames(1, 0.1f);
    for (const Particle& q : p.particles())
        EXPECT_NEAR(glm::length(glm::vec2(q.position) - glm::vec2(3, 4)), 0.2f, 1e-4f) << "speed 2 for 0.1 s";
    EXPECT_FALSE(p.emitting()) << "a burst effect stops emitting after its duration";
    EXPECT_TRUE(p.isPlaying()) << "but plays on while particles live";
    engine->frames(3, 0.1f);  // 0.4 s old
    EXPECT_EQ(p.particles().size(), 12u);
    engine->frames(1, 0.1f);  // 0.5 s old: gone
    EXPECT_TRUE(p.particles().empty());
    EXPECT_FALSE(p.isPlaying());
}

TEST_F(ParticlesTest, RateBurstsLoopAndCap) {
    start();
    // 20 a second for 0.5 s gives 10; the cap of 6 drops the rest.
    ParticleEffect& rated = effect({{"sprite", "dot"}, {"rate", 20}, {"duration", 0.5}, {"lifetime", 5}});
    rated.play();
    // Ten frames play 1 s, twice the duration, so emission that ran on would give 20 instead of
    // 10.
    engine->frames(10, 0.1f);
    EXPECT_EQ(rated.particles().size(), 10u);
    EXPECT_FALSE(rated.emitting());

    ParticleEffect& capped = effect({{"sprite", "dot"}, {"count", 20}, {"maxParticles", 6}, {"lifetime", 5}});
    capped.play();
    engine->frames(1, 0.1f);
    EXPECT_EQ(capped.particles().size(), 6u);

    // A looping effect fires its bursts again every duration; stop() lets the particles live out.
    ParticleEffect& looping = effect({{"sprite", "dot"}, {"bursts", {{{"time", 0}, {"count", 2}}, {{"time", 0.125}, {"count", 1}}}},
                                      {"duration", 0.25}, {"loop", true}, {"lifetime", 10}});
    looping.play();
    // The frame length and the burst times are exact binary fractions, so the summed time falls
    // right on 0.125 and 0.25 without rounding.
    engine->frames(3, 0.0625f);  // bursts at 0 and 0.125
    EXPECT_EQ(looping.particles().size(), 3u);
    engine->frames(1, 0.0625f);  // 0.25: the second pass starts with its first burst
    EXPECT_EQ(looping.particles().size(), 5u);
    // These four frames pass 0.375, which adds 1, and reach 0.5, where the third pass starts and
    // adds 2: 5 + 1 + 2 = 8.
    engine->frames(4, 0.0625f);
    EXPECT_EQ(looping.particles().size(), 8u);
    looping.stop();
    // 0.5 s is two more passes, which would have added 6 particles. A lifetime of 10 keeps the old
    // ones alive, so the count shows that nothing new was born.
    engine->frames(5, 0.1f);
    EXPECT_EQ(looping.particles().size(), 8u);
    EXPECT_TRUE(looping.isPlaying());
    looping.clear();
    EXPECT_FALSE(looping.isPlaying());
}

TEST_F(ParticlesTest, LifeCurvesGravityAndFrozenTime) {
    start();
    ParticleEffect& p = effect({{"sprite", "dot"}, {"count", 1}, {"lifetime", 1}, {"speed", 0}, {"size", 0.5},
                                {"sizeOverLife", {{0, 1}, {1, 0}}},
                                {"color", {1, 0, 0, 1}}, {"colorOverLife", {{0, {1, 1, 1, 1}}, {1, {1, 1, 1, 0}}}},
                                {"gravity", -10}});
    p.play();
    engine->frames(1, 0.1f);
    ASSERT_EQ(p.particles().size(), 1u);
    EXPECT_NEAR(p.particles()[0].size, 0.5f, 1e-5f);
    for (int i = 0; i < 4; ++i) engine->frames(1, 0.1f);  // 0.4 s old
    const Particle q = p.particles()[0];
    // At age 0.4 of a lifetime of 1 the curve from 1 to 0 stands at 0.6, so the size is 0.5 * 0.6
    // = 0.3. Alpha runs down the same slope from 1.
    EXPECT_NEAR(q.size, 0.3f, 1e-4f);
    EXPECT_NEAR(q.color.a, 0.6f, 1e-4f);
    EXPECT_EQ(q.color.g, 0.0f) << "start colour times colour over life";
    EXPECT_LT(q.position.y, -0.5f) << "gravity pulls it down";

    setTimeScale(0.0f);
    // Twenty frames would be 2 s at normal speed, twice the lifetime. That the particle is still
    // there shows its age stands still along with its position.
    engine->frames(20, 0.1f);
    EXPECT_EQ(p.particles()[0].position, q.position) << "frozen at time scale 0";
    EXPECT_EQ(p.particles()[0].color, q.color);
    setTimeScale(1.0f);
    // 0.4 s before the freeze and 0.6 s after it make up the lifetime of 1.
    engine->frames(6, 0.1f);
    EXPECT_TRUE(p.particles().empty());
}

TEST_F(ParticlesTest, LocalSpaceFollowsTheEmitterAndMirrorsWithIt) {
    start();
    ParticleEffect& local = effect({{"sprite", "dot"}, {"count", 1}, {"lifetime", 5}, {"speed", 1}, {"angle", 0},
                                    {"spread", 0}, {"space", "local"}});
    local.play();
    engine->frames(2, 0.1f);
    EXPECT_NEAR(local.particles()[0].position.x, 0.1f, 1e-5f);
    local.entity().setPosition({5, 0, 0});
    // The particle has flown 0.2 in the emitter's own space, and the emitter now stands at 5, so
    // it shows at 5.2 in the world.
    engine->frames(1, 0.1f);
    EXPECT_NEAR(local.particles()[0].position.x, 5.2f, 1e-5f);

    // Turned 180 degrees about its vertical axis, an emitter aimed right throws to the left.
    ParticleEffect& mirrored = effect({{"sprite", "dot"}, {"count", 1}, {"lifetime", 5}, {"speed", 1}, {"angle", 0},
                                       {"spread", 0}});
    mirrored.entity().setEulerAngles({0, 180, 0});
    mirrored.play();
    engine->frames(3, 0.1f);
    EXPECT_NEAR(mirrored.particles()[0].position.x, -0.2f, 1e-5f);
}

TEST_F(ParticlesTest, SameSeedSameParticles) {
    auto positions = [this](uint64_t seed) {
        start(seed);
        ParticleEffect& p = effect({{"sprite", "dot"}, {"count", 8}, {"lifetime", {0.5, 1}},
                                    {"speed", {1, 3}}, {"radius", 0.5}});
        p.play();
        // Born in the first frame, the particles are 0.4 s old after five, below the shortest
        // lifetime of 0.5, so all 8 can be compared.
        engine->frames(5, 0.1f);
        std::vector<glm::vec3> out;
        for (auto& q : p.particles()) out.push_back(q.position);
        // The particles go with their engine, so their positions were copied out first. The next
        // call starts from its seed with nothing left of this run.
        engine.reset();
        return out;
    };
    const auto a = positions(7), b = positions(7), c = positions(8);
    ASSERT_EQ(a.size(), 8u);
    EXPECT_EQ(a, b);
    EXPECT_NE(a, c);
}

TEST_F(ParticlesTest, PlayOnStartAndActivationFromContent) {
    content.json("particles/glow.json", {{"sprite", "dot"}, {"rate", 10}, {"duration", 1}, {"loop", true},
                                         {"lifetime", 2}, {"playOnStart", true}, {"order", 7}});
    content.scene("Main", json::array({
        {{"name", "Aura"}, {"components", {{{"type", "particles"}, {"effect", "glow"}}}}},
        {{"name", "Later"}, {"active", false}, {"components", {{{"type", "particles"}, {"effect", "glow"}, {"order", 2}}}}},
        {{"name", "Inline"}, {"components", {{{"type", "particles"}, {"playOnStart", true},
                                              {"effect", {{"sprite", "dot"}, {"count", 3}, {"lifetime", 1}}}}}}}}));
    start();
    auto* aura = engine->scene().find("Aura")->getExact<ParticleEffect>();
    auto* inlined = engine->scene().find("Inline")->getExact<ParticleEffect>();
    Entity* later = engine->scene().findPathAny("Later");
    ASSERT_TRUE(aura && inlined && later);
    EXPECT_EQ(aura->sortingOrder, 7);
    // The component's own "order" of 2 wins over the 7 that the effect file gives.
    EXPECT_EQ(later->getExact<ParticleEffect>()->sortingOrder, 2);
    engine->frames(5, 0.1f);
    EXPECT_EQ(aura->particles().size(), 5u);
    EXPECT_EQ(inlined->particles().size(), 3u);
    EXPECT_TRUE(later->getExact<ParticleEffect>()->particles().empty()) << "inactive: nothing emitted";

    later->setActive(true);
    // The effect emitted nothing during the 0.5 s it was inactive and does not catch up now: 3
    // frames of 0.1 s at 10 a second give 3.
    engine->frames(3, 0.1f);
    EXPECT_EQ(later->getExact<ParticleEffect>()->particles().size(), 3u);
    later->setActive(false);
    EXPECT_TRUE(later->getExact<ParticleEffect>()->particles().empty()) << "leaving play clears the effect";
}

TEST_F(ParticlesTest, ContentProblemsAreReported) {
    struct Case {
        json effect;
        const char* message;
    };
    // A string names a file under particles/, an object is the effect itself. Each spec breaks one
    // rule and is otherwise complete, so the expected message cannot be crowded out by another
    // problem.
    const Case cases[] = {
        {"nothing", "particles/nothing.json: no such file"},
        {{{"count", 3}}, "\"sprite\" must name"},
        {{{"sprite", "ghost"}, {"count", 3}}, "no sprite \"ghost\""},
        {{{"sprite", "dot"}}, "needs \"bursts\", \"count\" or a \"rate\""},
        {{{"sprite", "dot"}, {"count", 3}, {"lifetime", {2, 1}}}, "\"lifetime\" needs min <= max"},
        {{{"sprite", "dot"}, {"count", 3}, {"sizeOverLife", {{0.5, 1}, {0.2, 0}}}}, "\"sizeOverLife\" keys are"},
        {{{"sprite", "dot"}, {"count", 3}, {"wobble", 1}}, "unknown key \"wobble\""},
        {{{"sprite", "dot"}, {"count", 3}, {"space", "screen"}}, "\"space\" is"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.effect.dump());
        content.scene("Main", json::array({{{"name", "Fx"}, {"components", {{{"type", "particles"}, {"effect", c.effect}}}}}}));
        // A new engine for each case, so that it reads the scene file just rewritten.
        TestEngine t(content.path());
        EXPECT_FALSE(t->loadSceneNow("Main"));
        EXPECT_NE(t->lastLoadError().find(c.message), std::string::npos) << t->lastLoadError();
    }
}

TEST(ParticlePresets, EveryPresetOfTheGameLoads) {
    // No engine runs: what the facility reads is kept in this test's own store.
    Locals store;
    const LendLocals lend(&store);
    const std::string dir = AUTOGUN_SOURCE_CONTENT;
    const auto names = content_index::inFolder(content_index::scan(dir), "particles", ".json");
    // With an empty scan the loop below would pass without checking a single preset.
    ASSERT_FALSE(names.empty());
    for (const std::string& f : names) {
        // Cuts the 5 characters of ".json", because findEffect takes the bare name.
        const std::string name = f.substr(0, f.size() - 5);
        std::vector<std::string> errors;
        EXPECT_NE(particles::findEffect(name, dir, &errors), nullptr) << name << ": " << (errors.empty() ? "" : errors[0]);
    }
}

}  // namespace
