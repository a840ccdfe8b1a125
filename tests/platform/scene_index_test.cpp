// Lookups by name and tag go through the scene's index of interned texts; they must answer
// exactly what a scan of the enumeration order would, through renames, retags, activation,
// destruction and the reuse of freed spawns.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "platform/content/content.h"
#include "platform/base/name.h"
#include "platform/core/scene.h"
#include "platform/core/scene_internal.h"
#include "support.h"

using namespace platform;
using testing_support::TestEngine;

namespace {

// The answers of a plain scan over the enumeration order.
Entity* scanFind(const Scene& s, std::string_view name) {
    // Only entities active in the hierarchy count, and the first match in enumeration order wins.
    // Null means no active entity has the name.
    for (auto& e : s.entities())
        if (e->activeInHierarchy() && e->name() == name) return e.get();
    return nullptr;
}
std::vector<Entity*> scanTag(const Scene& s, std::string_view tag) {
    std::vector<Entity*> out;
    for (auto& e : s.entities())
        if (e->activeInHierarchy() && e->tag() == tag) out.push_back(e.get());
    return out;
}

// Names and tags are gathered from inactive entities too, so a text held only by inactive ones is
// also checked, where the answer must be null, an empty list or 0. A failed ASSERT leaves only
// this helper; the calling test runs on.
void expectLikeScan(const Scene& s) {
    std::set<std::string> names, tags;
    for (auto& e : s.entities()) {
        names.insert(e->name());
        tags.insert(e->tag());
    }
    for (const std::string& n : names) {
        ASSERT_EQ(s.find(n), scanFind(s, n)) << "name " << n;
        // The overload taking an interned Name must agree with the one taking plain text.
        ASSERT_EQ(s.find(Name(n)), scanFind(s, n)) << "name " << n;
    }
    for (const std::string& t : tags) {
        const std::vector<Entity*> all = scanTag(s, t);
        ASSERT_EQ(s.findAllWithTag(t), all) << "tag " << t;
        ASSERT_EQ(s.countWithTag(t), all.size()) << "tag " << t;
        ASSERT_EQ(s.countWithTag(Name(t)), all.size()) << "tag " << t;
        ASSERT_EQ(s.findWithTag(Name(t)), all.empty() ? nullptr : all.front()) << "tag " << t;
    }
}

}  // namespace

TEST(SceneIndex, LookupsFollowRenamesRetagsActivationAndDestruction) {
    Scene s("index", 0);
    Entity& a = s.create("A");
    a.setTag("T");
    Entity& b = s.create("B");
    b.setTag("U");
    Entity& c = s.create("C", &b);
    c.setTag("T");
    Entity& a2 = s.create("A");
    a2.setTag("T");
    expectLikeScan(s);
    EXPECT_EQ(s.find("A"), &a) << "the first in enumeration order";
    EXPECT_EQ(s.findPath("B/C"), &c);

    a.setTag("U");  // the earliest entity moves to another tag
    EXPECT_EQ(s.findAllWithTag("U"), (std::vector<Entity*>{&a, &b})) << "enumeration order, not retag order";
    // T is now held by C and the second A; C was created earlier, so it comes first.
    EXPECT_EQ(s.findWithTag(Name("T")), &c);
    a.setName("Z");
    EXPECT_EQ(s.find("A"), &a2);
    EXPECT_EQ(s.find(Name("Z")), &a);
    EXPECT_TRUE(a.compareTag(Name("U")));
    EXPECT_FALSE(a.compareTag(Name("T")));
    expectLikeScan(s);

    b.setActive(false);  // C goes inactive with its parent
    // Of the two T holders, C is inactive through B, which leaves only the second A.
    EXPECT_EQ(s.countWithTag(Name("T")), 1u);
    EXPECT_EQ(s.findPath("B/C"), nullptr);
    EXPECT_EQ(s.findPathAny("B/C"), &c);
    expectLikeScan(s);
    b.setActive(true);

    s.destroy(a2);
    EXPECT_EQ(s.find("A"), &a2) << "found until the destruction takes effect";
    SceneInternals::applyDestructions(s);
    EXPECT_EQ(s.find("A"), nullptr);
    // The first A now has tag U and the second is gone, so the 1 is C, active again with its
    // parent.
    EXPECT_EQ(s.countWithTag("T"), 1u);
    // Texts that no entity here has carried must give null and 0 rather than fail.
    EXPECT_EQ(s.find("never seen anywhere"), nullptr);
    EXPECT_EQ(s.countWithTag("never seen either"), 0u);
    expectLikeScan(s);
}

TEST(SceneIndex, TheArenaWithSpawnsFreedAndReusedAnswersLikeAScan) {
    TestEngine t(AUTOGUN_SOURCE_CONTENT);
    ASSERT_TRUE(t->loadSceneNow("Arena")) << t->lastLoadError();
    t.frames(1);
    Scene& s = t.scene();
    expectLikeScan(s);
    const Template* robot = t->content().findTemplate("Enemy_Robot");
    const Template* bullet = t->content().findTemplate("Bullet");
    ASSERT_TRUE(robot && bullet);
    // The scene may already hold enemies, so later counts are checked relative to this one.
    const size_t enemies = s.countWithTag("Enemy");
    // Spawn, free, spawn again (the freed ones are reused), with a retag in between.
    std::vector<Entity*> made;
    for (int i = 0; i < 6; ++i) made.push_back(s.spawn(*robot, {float(i), 0, 0}, glm::quat(1, 0, 0, 0)));
    // Bullets are spawned alongside but must not add to the Enemy count, which rises by the six
    // robots only.
    for (int i = 0; i < 6; ++i) s.spawn(*bullet, {float(i), 1, 0}, glm::quat(1, 0, 0, 0));
    EXPECT_EQ(s.countWithTag(Name("Enemy")), enemies + 6);
    // This robot is also among the three destroyed below, so it leaves the Enemy count once, by
    // the retag: 6 - 1 retagged - 2 destroyed as enemies = 3.
    made[1]->setTag("Wall");
    for (int i = 0; i < 3; ++i) s.destroy(*made[size_t(i)]);
    t.frames(1);
    expectLikeScan(s);
    EXPECT_EQ(s.countWithTag(Name("Enemy")), enemies + 3);
    // Three more robots bring 3 back to 6, which holds only if every new spawn carries the Enemy
    // tag, even one reusing the robot retagged Wall.
    for (int i = 0; i < 3; ++i) s.spawn(*robot, {float(i), 2, 0}, glm::quat(1, 0, 0, 0));
    EXPECT_EQ(s.countWithTag(Name("Enemy")), enemies + 6) << "reused spawns are counted again, once";
    t.frames(2);
    expectLikeScan(s);
}
