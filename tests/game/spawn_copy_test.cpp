// Spawning from a compiled template gives exactly what building the template from its
// description gives: the same entities, components, settings and behaviour fields, with the
// template's own references pointing into the new spawn.
#include <gtest/gtest.h>

#include <string>

#include <nlohmann/json.hpp>

#include "game/enemies/Enemy.h"
#include "platform/animation/animation.h"
#include "platform/audio/audio.h"
#include "platform/content/content.h"
#include "platform/particles/particles.h"
#include "platform/physics/physics.h"
#include "platform/core/registry.h"
#include "platform/render/render.h"
#include "platform/core/scene_internal.h"
#include "support.h"

using namespace platform;
using nlohmann::json;
using testing_support::TestEngine;

namespace {

json vec(glm::vec3 v) { return {v.x, v.y, v.z}; }

// Flattens an entity and everything under it into plain values, so two spawns can be compared
// after the first is gone. The cast chain picks the details to record. A component matching none
// of the branches adds only its type id, so a difference inside such a component would not show
// here.
json dump(const Entity& e) {
    json out = {{"name", e.name()}, {"tag", e.tag()}, {"layer", e.layer()}, {"active", e.activeSelf()},
                {"position", vec(e.localPosition())}, {"euler", vec(e.localEulerAngles())},
                {"scale", vec(e.localScale())}};
    json comps = json::array();
    for (auto& c : e.components()) {
        // Components go into an array in their own order, so a spawn with the same components in
        // another order also compares unequal.
        json d = {{"type", c->typeId()}};
        if (auto* b = dynamic_cast<const Behaviour*>(c.get())) {
            d["class"] = std::string(b->className());
            d["enabled"] = b->enabled();
            d["hooks"] = b->hooks();
            // A behaviour without class info still gives its class, enabled flag and hooks. With
            // class info, each listed field is read through its getter, references among them.
            if (const ClassInfo* info = b->classInfo())
                for (auto& f : info->fields) d["fields"][f.name] = f.get(*b);
        } else if (auto* r = dynamic_cast<const SpriteRenderer*>(c.get())) {
            d["sprite"] = std::string(r->sprite.name());
            d["color"] = FieldTraits<Color>::get(r->color);
            d["material"] = r->material.name();
            d["order"] = r->sortingOrder;
            d["enabled"] = r->enabled;
            d["flipX"] = r->flipX;
        } else if (auto* body = dynamic_cast<const Body*>(c.get())) {
            d["body"] = {int(body->type()), body->mass(), body->massFromDensity(), body->linearDamping(),
                         body->angularDamping(), body->gravityScale(), body->fixedRotation(), body->continuous()};
        } else if (auto* col = dynamic_cast<const Collider*>(c.get())) {
            const ColliderShape& s = col->shape();
            // The body is written as its entity's path, not as a pointer. Two correct spawns then
            // give the same text, while a collider still tied to a body elsewhere gives another
            // path.
            d["collider"] = {int(s.kind), s.offset.x, s.offset.y, s.radius, s.size.x, s.size.y, s.points.size(),
                             col->isTrigger(), col->enabled(), col->friction(), col->restitution(),
                             col->body() ? col->body()->entity().path() : std::string("static")};
        } else if (auto* a = dynamic_cast<const Animator*>(c.get())) {
            d["animator"] = {a->controller() ? a->controller()->name : "", a->enabled,
                             std::string(a->currentState(0))};
        } else if (auto* p = dynamic_cast<const ParticleEffect*>(c.get())) {
            d["particles"] = {p->effect() ? p->effect()->name : "", p->playOnStart, p->sortingOrder, p->emitting()};
        } else if (auto* o = dynamic_cast<const AudioOutput*>(c.get())) {
            d["audio"] = {o->volume, o->mute};
        }
        comps.push_back(d);
    }
    out["components"] = comps;
    // The "children" key exists only when there is a child, and the order of the children counts
    // in the comparison.
    for (const Entity* ch : e.children()) out["children"].push_back(dump(*ch));
    return out;
}

// Spawns `t` both ways into the running scene; each root is renamed so that a reference left
// pointing at the prototype would show in the dump.
void expectSameSpawn(TestEngine& t, const Template& tmpl) {
    SCOPED_TRACE(tmpl.name());
    // Position and turn are both non-zero, so a spawn that ignored either would differ in the
    // dump.
    const glm::vec3 at{1.5f, -2.0f, 0.0f};
    const glm::quat turn = quatFromEuler({0, 0, 30});
    Content& content = t->content();
    Entity* copied = content.instantiate(tmpl, t.scene(), at, turn);
    ASSERT_NE(copied, nullptr);
    copied->setName("spawn");
    // The dump is taken before destroy because it is the only thing kept of this spawn.
    const json a = dump(*copied);
    destroy(*copied);
    // Runs a frame so the destroyed spawn is cleared away before the second one is built.
    t.frames(1);
    std::vector<ContentError> errors;
    // The same call with an error list gives the spawn that is built from the description, the one
    // the copy is measured against.
    Entity* described = content.instantiate(tmpl, t.scene(), at, turn, &errors);
    ASSERT_NE(described, nullptr);
    described->setName("spawn");
    const json b = dump(*described);
    EXPECT_EQ(a, b) << "copied:   " << a.dump() << "\ndescribed: " << b.dump();
    destroy(*described);
    t.frames(1);
}

}  // namespace

// Covers the whole of the game's real content, so a newly added template is compared without
// touching this test.
TEST(SpawnCopy, EveryTemplateOfTheGameSpawnsAsItsDescriptionBuildsIt) {
    TestEngine t(AUTOGUN_SOURCE_CONTENT);
    ASSERT_TRUE(t->loadSceneNow("Arena")) << t->lastLoadError();
    t.frames(1);
    for (const std::string& name : t->content().templateNames())
        expectSameSpawn(t, *t->content().findTemplate(name));
    // What a fight spawns all the time is copied, not read again.
    for (const char* hot : {"Bullet", "SekenBullet", "MuzzleFlash", "HitEff", "EnemyBullet", "Enemy_Robot", "DeathEff"}) {
        const Template* tmpl = t->content().findTemplate(hot);
        ASSERT_NE(tmpl, nullptr) << hot;
        EXPECT_TRUE(t->content().spawnsByCopy(*tmpl)) << hot;
    }
    // A template that names scene entities resolves them in the scene at each spawn.
    EXPECT_FALSE(t->content().spawnsByCopy(*t->content().findTemplate("Player1")));
}

TEST(SpawnCopy, AFreedSpawnIsReusedAsIfNewAndOldReferencesStayEmpty) {
    TestEngine t(AUTOGUN_SOURCE_CONTENT);
    ASSERT_TRUE(t->loadSceneNow("Arena")) << t->lastLoadError();
    t.frames(1);
    Content& content = t->content();
    // Every template once to have a spawn of each kept, then again: each copy now reuses one.
    for (const std::string& name : content.templateNames()) {
        // glm::quat takes w first, so (1, 0, 0, 0) is no rotation.
        Entity* e = content.instantiate(*content.findTemplate(name), t.scene(), {0, 0, 0}, glm::quat(1, 0, 0, 0));
        ASSERT_NE(e, nullptr);
        destroy(*e);
    }
    // One frame is enough to retire all the spawns destroyed in the loop; the recycled count is
    // above zero only after it.
    t.frames(1);
    EXPECT_GT(SceneInternals::recycledCount(t.scene()), 0u);
    for (const std::string& name : content.templateNames()) expectSameSpawn(t, *content.findTemplate(name));

    const Template& robot = *content.findTemplate("Enemy_Robot");
    Entity* first = t.scene().spawn(robot, {0, 0, 0}, glm::quat(1, 0, 0, 0));
    // Both handles are taken while the robot lives. After the reuse below the same address holds a
    // live robot again, so a handle that compared addresses alone would wrongly come back to life.
    EntityRef old(first);
    Ref<SpriteRenderer> oldRenderer(first->get<SpriteRenderer>());
    destroy(*first);
    t.frames(1);
    const size_t kept = SceneInternals::recycledCount(t.scene());
    Entity* second = t.scene().spawn(robot, {3, 0, 0}, glm::quat(1, 0, 0, 0));
    EXPECT_EQ(second, first) << "the freed robot is reused";
    // One reuse takes exactly one kept spawn out of the store.
    EXPECT_EQ(SceneInternals::recycledCount(t.scene()), kept - 1);
    EXPECT_FALSE(old);
    EXPECT_FALSE(oldRenderer);
    ASSERT_NE(second->get<game::Enemy>(), nullptr);
    // The radar reference has to lead to this robot's own child, not to the prototype's.
    EXPECT_EQ(second->get<game::Enemy>()->radar.get(), second->child("radar"));
    // A spawn whose make-up the game changed is not reused.
    second->add<AudioOutput>();
    destroy(*second);
    t.frames(1);
    Entity* third = t.scene().spawn(robot, {3, 0, 0}, glm::quat(1, 0, 0, 0));
    // The robot with the extra component was destroyed just before, so finding no audio output
    // here shows that its altered set of components did not carry over.
    EXPECT_EQ(third->getExact<AudioOutput>(), nullptr);
}

// The prototype's colour is changed twice: once before a fresh copy, once before a reuse. Both
// must read the prototype as it is at the time of the spawn.
TEST(SpawnCopy, ARecolouredTemplateRecoloursLaterCopies) {
    TestEngine t(AUTOGUN_SOURCE_CONTENT);
    ASSERT_TRUE(t->loadSceneNow("Arena")) << t->lastLoadError();
    const Template& bullet = *t->content().findTemplate("Bullet");
    Entity* first = t.scene().spawn(bullet, {0, 0, 0}, glm::quat(1, 0, 0, 0));
    ASSERT_TRUE(t->content().spawnsByCopy(bullet));
    bullet.prototype<SpriteRenderer>()->color = Color(1, 0, 0, 1);
    Entity* second = t.scene().spawn(bullet, {0, 0, 0}, glm::quat(1, 0, 0, 0));
    // The earlier spawn keeps its white, so a spawn owns its colour and does not share the
    // prototype's.
    EXPECT_EQ(first->get<SpriteRenderer>()->color, Color(1, 1, 1, 1));
    EXPECT_EQ(second->get<SpriteRenderer>()->color, Color(1, 0, 0, 1));
    destroy(*first);
    t.frames(1);
    bullet.prototype<SpriteRenderer>()->color = Color(0, 0, 1, 1);
    Entity* reused = t.scene().spawn(bullet, {0, 0, 0}, glm::quat(1, 0, 0, 0));
    EXPECT_EQ(reused, first);
    // This entity was white when it was freed and the prototype has been red since. Blue shows
    // that reuse writes the current prototype values over the old ones.
    EXPECT_EQ(reused->get<SpriteRenderer>()->color, Color(0, 0, 1, 1));
}
