// Every scene of the shipped content, laid out by `autogun sim --screen WxH` at every screen
// shape the game is made for: every button and label inside the safe area, no two buttons a
// finger could reach overlapping, texts readable, fitting their rects and not partly covered by
// an image drawn over them (measured with the built content's UI font), and in levels the
// gun's range well inside the view. Each scene is checked as it opens, after its back key,
// after a game over, after each button it shows is pressed, and after each button that press
// reveals is pressed in turn. A failure names the scene, the state, the entity and the shape.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <tuple>
#include <vector>


#include <nlohmann/json.hpp>

#include "platform/base/os.h"
#include "platform/sdl/sdl_renderer.h"

namespace {

using nlohmann::json;
namespace fs = std::filesystem;

struct Shape {
    int w, h;
    std::string text() const { return std::to_string(w) + "x" + std::to_string(h); }
};

// Phones in landscape, tablets, and phones held upright (the "turn your phone" screen).
const Shape kShapes[] = {{1280, 720},  {1920, 1080}, {2340, 1080}, {2400, 1080}, {2960, 1440},
                         {1024, 768},  {2048, 1536}, {720, 1280},  {1080, 2340}};

// The built content: the source's, with the UI font copied in. Texts are measured with that
// font; without it the rules on text fitting and covered letters would check nothing.
std::string contentDir() { return AUTOGUN_CONTENT; }

// The content's own font, else the system's DejaVu Sans: what the game itself would draw with.
bool hasFont() { return !platform::sdl::Renderer::findFont(contentDir()).empty(); }

std::vector<std::string> sceneNames() {
    std::vector<std::string> names;
    std::error_code ec;  // read when the tests are listed: no throwing then
    for (const auto& e : fs::directory_iterator(fs::path(contentDir()) / "scenes", ec))
        if (e.path().extension() == ".json") names.push_back(e.path().stem().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Runs the script on the scene at that screen; the print lines' values, in order.
std::vector<json> sim(const std::string& scene, const Shape& shape, const json& steps) {
    const std::string dir = platform::os::makeTempFolder("autogun-layout-");
    if (dir.empty()) return {};
    const std::string script = std::string(dir) + "/script.json";
    std::ofstream(script) << json{{"steps", steps}}.dump();
    const std::string cmd = std::string(AUTOGUN_BINARY) + " sim " + scene + " --screen " + shape.text() +
                            " --content " + contentDir() + " --script " + script + " 2>&1";
    std::vector<json> out;
    std::string text;
    if (FILE* p = popen(cmd.c_str(), "r")) {
        char buf[4096];
        while (size_t n = fread(buf, 1, sizeof buf, p)) text.append(buf, n);
        const int status = pclose(p);
        EXPECT_EQ(status, 0) << cmd << "\n" << text;
    }
    fs::remove_all(dir);
    size_t start = 0;
    while (start < text.size()) {
        const size_t end = text.find('\n', start);
        const std::string line = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        start = end == std::string::npos ? text.size() : end + 1;
        if (line.empty()) continue;
        const json j = json::parse(line, nullptr, false);
        if (j.is_discarded() || !j.contains("values")) {
            ADD_FAILURE() << scene << " at " << shape.text() << ": unexpected output: " << line;
            continue;
        }
        out.push_back(j["values"]);
    }
    return out;
}

// Buttons a finger could press in that layout.
std::vector<std::string> pressable(const json& layout) {
    std::vector<std::string> paths;
    for (const json& e : layout)
        if (e["kind"] == "button" && e.value("reachable", false)) paths.push_back(e["path"].get<std::string>());
    return paths;
}

struct State {
    std::string what;           // how the state was reached, for messages
    std::vector<json> prelude;  // the steps that reach it from a fresh load
};

constexpr int kSettle = 90;  // frames for panels to finish animating in

// One test per scene and shape, so that ctest -j spreads the runs over the cores.
class Layout : public ::testing::TestWithParam<std::tuple<Shape, std::string>> {};

TEST_P(Layout, EveryControlFitsTheScreen) {
    const Shape shape = std::get<0>(GetParam());
    const std::string& scene = std::get<1>(GetParam());
    const bool upright = shape.h > shape.w;
    ASSERT_TRUE(hasFont()) << contentDir() << " has no UI font to measure texts with";
    {
        SCOPED_TRACE("scene " + scene + " at " + shape.text());
        const json first = json::array({json{{"run", kSettle}},
                                        json{{"print", {"layout", "layout.problems", "@MovePlayer.exists",
                                                        "@FindNear.exists"}}}});
        const std::vector<json> opened = sim(scene, shape, first);
        ASSERT_EQ(opened.size(), 1u);
        for (const json& p : opened[0]["layout.problems"])
            ADD_FAILURE() << scene << " at " << shape.text() << ", as it opens: " << p.get<std::string>();
        if (upright) {
            // Held upright, every scene shows the "turn your phone" screen and nothing else.
            bool turn = !opened[0]["layout"].empty();
            for (const json& e : opened[0]["layout"])
                turn = turn && e["path"].get<std::string>().rfind("(turn your phone)", 0) == 0;
            EXPECT_TRUE(turn) << scene << " at " << shape.text() << " shows " << opened[0]["layout"].dump();
            return;
        }
        const std::vector<std::string> initial = pressable(opened[0]["layout"]);
        const bool level = opened[0]["@MovePlayer.exists"].get<bool>();

        std::vector<State> states;
        states.push_back({"after the back key", {json{{"key", "escape"}}}});
        if (level) {
            states.push_back({"after a game over",
                              {json{{"set", "@MovePlayer:MovePlayer.playerCan"}, {"value", 0}}}});
            // Every slot equipped with the widest bonus lines the content's amounts can give,
            // on the HUD and in the YOUR GUN panel.
            json equipped = {{"int", json::object()}, {"string", json::object()}};
            for (const char* slot : {"Dipcik", "GunBody", "Muzzle"}) {
                equipped["int"][std::string("control") + slot] = 5;
                equipped["string"][std::string("saved") + slot + "Spec1"] = "3 MOVE SPEED";
                equipped["string"][std::string("saved") + slot + "Spec2"] = "-4 GUN RANGE";
            }
            equipped["string"]["savedDipcikSprite"] = "dipcik_item3";
            equipped["string"]["savedGunBodySprite"] = "gunbody_item3";
            equipped["string"]["savedMuzzleSprite"] = "muzzle_item3";
            states.push_back({"with every slot equipped", {json{{"store", equipped}}}});
            states.push_back({"with every slot equipped and the YOUR GUN panel open",
                              {json{{"store", equipped}}, json{{"click", "HUD/Canvas/StatsButton"}}}});
        }
        for (const std::string& b : initial) states.push_back({"after pressing " + b, {json{{"click", b}}}});

        // One run per state, each from a fresh load of the scene; `first`: steps before the
        // first load, on the scene as the command line opened it.
        auto check = [&](const std::vector<State>& list, json steps, size_t firstLines) {
            for (const State& s : list) {
                steps.push_back({{"load", scene}});
                steps.push_back({{"run", 2}});
                for (const json& step : s.prelude) {
                    steps.push_back(step);
                    steps.push_back({{"run", kSettle}});
                }
                steps.push_back({{"print", {"scene.name", "layout.problems", "layout"}}});
            }
            std::vector<json> got = sim(scene, shape, steps);
            EXPECT_EQ(got.size(), firstLines + list.size());
            return got;
        };
        // The gun's range, with the normal gun and with the longest one (the red gun's 80), stays
        // well inside the view: at least 15% more on the short half-extent. Checked first in the
        // run of the states, on the scene as it opens.
        const bool gun = opened[0]["@FindNear.exists"].get<bool>();
        json gunSteps = json::array();
        if (gun)
            gunSteps = json::array({json{{"run", 2}}, json{{"print", {"view", "@FindNear:FindNear.distance"}}},
                                    json{{"set", "@FindNear:FindNear.distance"}, {"value", 80}}, json{{"run", 1}},
                                    json{{"print", {"view", "@FindNear:FindNear.distance"}}}});
        const size_t gunLines = gun ? 2 : 0;
        std::vector<json> depth1 = check(states, gunSteps, gunLines);
        for (size_t i = 0; i < gunLines && i < depth1.size(); ++i) {
            const json& v = depth1[i];
            ASSERT_FALSE(v["view"].is_null()) << scene << " has a gun but no main view";
            const float range = std::sqrt(v["@FindNear:FindNear.distance"].get<float>());
            const float half = std::min(v["view"]["halfExtent"][0].get<float>(), v["view"]["halfExtent"][1].get<float>());
            EXPECT_GE(half, range * 1.15f) << scene << " at " << shape.text() << ": the view shows " << half
                                           << " units each way from the player, the gun reaches " << range;
        }
        depth1.erase(depth1.begin(), depth1.begin() + std::ptrdiff_t(std::min(gunLines, depth1.size())));
        std::vector<State> deeper;
        for (size_t i = 0; i < depth1.size() && i < states.size(); ++i) {
            if (depth1[i]["scene.name"] != scene) continue;  // it left the scene: checked on its own
            for (const json& p : depth1[i]["layout.problems"])
                ADD_FAILURE() << scene << " at " << shape.text() << ", " << states[i].what << ": " << p.get<std::string>();
            // What the press revealed, pressed in turn.
            const std::set<std::string> before(initial.begin(), initial.end());
            for (const std::string& b : pressable(depth1[i]["layout"])) {
                if (before.count(b)) continue;
                State s = states[i];
                s.what += ", then " + b;
                s.prelude.push_back({{"click", b}});
                deeper.push_back(std::move(s));
            }
        }
        if (!deeper.empty()) {
            const std::vector<json> depth2 = check(deeper, json::array(), 0);
            for (size_t i = 0; i < depth2.size() && i < deeper.size(); ++i) {
                if (depth2[i]["scene.name"] != scene) continue;
                for (const json& p : depth2[i]["layout.problems"])
                    ADD_FAILURE() << scene << " at " << shape.text() << ", " << deeper[i].what << ": "
                                  << p.get<std::string>();
            }
        }

    }
}

INSTANTIATE_TEST_SUITE_P(Shapes, Layout, ::testing::Combine(::testing::ValuesIn(kShapes), ::testing::ValuesIn(sceneNames())),
                         [](const ::testing::TestParamInfo<std::tuple<Shape, std::string>>& i) {
                             return "s" + std::get<0>(i.param).text() + "_" + std::get<1>(i.param);
                         });

// The scenes above are read from the built content when the tests are listed: a content copy
// without scenes would leave nothing to lay out.
TEST(Layout, TheBuiltContentHasScenesToLayOut) { EXPECT_FALSE(sceneNames().empty()) << contentDir(); }

}  // namespace
