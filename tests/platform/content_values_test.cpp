// Content mistakes in values and references: each one is reported against its file, entity and
// field, and none of them stops the program.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/content/content.h"
#include "platform/core/registration.h"
#include "support.h"

using namespace platform;
using testing_support::fixture;
using testing_support::TestEngine;

namespace {

class RefHolder : public Behaviour {
public:
    Ref<RefHolder> peer;
    int count = 0;
};

AUTOGUN_BEHAVIOUR(RefHolder) {
    c.field("peer", &RefHolder::peer);
    c.field("count", &RefHolder::count);
}

class Counter : public Behaviour {
public:
    int starts = 0;
    int frames = 0;
    void onStart() override { ++starts; }
    void onFrame() override { ++frames; }
};

AUTOGUN_BEHAVIOUR(Counter) {}

std::vector<std::string> problems(TestEngine& t) {
    std::vector<std::string> out;
    for (auto& e : t->content().validate()) out.push_back(e.text());
    return out;
}

std::string joined(const std::vector<std::string>& lines) {
    std::string all;
    for (auto& l : lines) all += l + "\n";
    return all;
}

bool has(const std::vector<std::string>& lines, const std::string& needle) {
    return std::any_of(lines.begin(), lines.end(), [&](auto& s) { return s.find(needle) != std::string::npos; });
}

// A reference to an entity that lacks the referenced component is only known once the whole
// scene is built; the report must still name where the reference was written.
TEST(ContentValues, ReferenceToEntityWithoutTheComponentNamesItsPlace) {
    TestEngine t(fixture("content_values"));
    const auto found = problems(t);
    const std::string all = joined(found);
    EXPECT_TRUE(has(found, "scenes/Refs.json: Holder [RefHolder.peer]: entity \"Plain\" has no")) << all;
    EXPECT_TRUE(has(found, "scenes/Refs.json: Parent/Deep [RefHolder.peer]: entity \"Parent\" has no")) << all;
    EXPECT_TRUE(has(found, "templates/HoldingBad.json: HoldingBad/Inner [RefHolder.peer]: entity \".\" has no")) << all;
    EXPECT_FALSE(has(found, "FromTemplate")) << "a reference that finds its component is fine\n" << all;

    // Playing the scene gives the same report instead of a crash, and the scene is refused.
    EXPECT_FALSE(t->loadSceneNow(0));
    EXPECT_NE(t->lastLoadError().find("Holder [RefHolder.peer]: entity \"Plain\" has no"), std::string::npos)
        << t->lastLoadError();
}

// Values of the wrong kind in a tile map, a component list or an animation controller file are
// content problems like any other: reported by the check, and the engine starts regardless.
TEST(ContentValues, ValuesOfTheWrongKindAreReportedNotThrown) {
    TestEngine t(fixture("content_values"));  // templates are read at start-up: must not throw
    const auto found = problems(t);
    const std::string all = joined(found);
    for (const char* expected : {
             "scenes/Values.json: \"cell\" must be a positive number",
             "scenes/Values.json: \"name\" must be a string",
             "scenes/Values.json: \"wallName\" must be a string",
             "scenes/Values.json: \"wallTag\" must be a string",
             "scenes/Values.json: unknown \"wallLayer\" 3",
             "scenes/Values.json: Animated [animator]: malformed value",
             "templates/BadComponent.json: BadComponent: each component needs a \"type\"",
             "scenes/Values.json: Huge [RefHolder.count]: integer out of range",
             "scenes/Values.json: HugeWhole [RefHolder.count]: integer out of range",
             "scenes/Values.json: Typo: \"enabled\" of Counter must be a bool",
         })
        EXPECT_TRUE(has(found, expected)) << expected << "\n" << all;
    EXPECT_FALSE(has(found, "Fine")) << "a whole number written as 2.0 is an int\n" << all;

    EXPECT_FALSE(t->loadSceneNow(1));
    EXPECT_NE(t->lastLoadError().find("\"cell\" must be a positive number"), std::string::npos) << t->lastLoadError();
}

// A scene name is a file name inside scenes/: one that climbs out of it, or into a subfolder,
// names no scene, even where a file is there to be read.
TEST(ContentValues, SceneNamesStayInsideTheScenesFolder) {
    TestEngine t(fixture("content_values"));
    ASSERT_TRUE(t->loadSceneNow(std::string_view("Sleeper")));
    for (const char* name : {"../scenes/Sleeper", "./Sleeper", "sub/Sleeper", "..\\scenes\\Sleeper", ""}) {
        EXPECT_FALSE(t->content().sceneFileExists(name)) << name;
        EXPECT_FALSE(t->loadSceneNow(std::string_view(name))) << name;
        EXPECT_NE(t->lastLoadError().find("is not a scene name"), std::string::npos) << t->lastLoadError();
        EXPECT_FALSE(t->loadScene(std::string_view(name))) << name;
    }
    EXPECT_EQ(t.scene().name(), "Sleeper") << "the scene that was playing stays";
}

// A behaviour disabled in content gets no hooks; enabled later, it starts before its next frame.
TEST(ContentValues, BehaviourDisabledInContentStartsWhenEnabled) {
    TestEngine t(fixture("content_values"));
    ASSERT_TRUE(t->loadSceneNow(std::string_view("Sleeper")));
    auto* c = static_cast<Counter*>(t.scene().find("Sleeper")->behaviour("Counter"));
    ASSERT_NE(c, nullptr);
    t.frames(3);
    EXPECT_EQ(c->starts, 0);
    EXPECT_EQ(c->frames, 0);
    c->setEnabled(true);
    t.frames(2);
    EXPECT_EQ(c->starts, 1);
    EXPECT_EQ(c->frames, 2);
    c->setEnabled(false);
    c->setEnabled(true);
    t.frames(1);
    EXPECT_EQ(c->starts, 1) << "a start runs once";
    EXPECT_EQ(c->frames, 3);
}

}  // namespace
