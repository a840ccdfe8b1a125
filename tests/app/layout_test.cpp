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
#include <iterator>
#include <utility>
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

// One test per scene, so that ctest -j spreads the scenes over the cores; each run of the runner
// lays the scene out at every shape in turn (a "screen" step, then a fresh load of the scene).
class Layout : public ::testing::TestWithParam<std::string> {};

// The steps that put the runner's screen at `shape`.
json screenStep(const Shape& shape) { return json{{"screen", shape.text()}}; }

// The stored values of every gun-part slot equipped with the widest bonus lines.
json equipped() {
    json e = {{"int", json::object()}, {"string", json::object()}};
    for (const char* slot : {"Dipcik", "GunBody", "Muzzle"}) {
        e["int"][std::string("control") + slot] = 5;
        e["string"][std::string("saved") + slot + "Spec1"] = "3 MOVE SPEED";
        e["string"][std::string("saved") + slot + "Spec2"] = "-4 GUN RANGE";
    }
    e["string"]["savedDipcikSprite"] = "dipcik_item3";
    e["string"]["savedGunBodySprite"] = "gunbody_item3";
    e["string"]["savedMuzzleSprite"] = "muzzle_item3";
    return e;
}

// Those values taken out again, so that each shape's states begin from the same store.
json unequipped() {
    json keys = json::array();
    const json e = equipped();
    for (const char* type : {"int", "string"})
        for (auto& [k, v] : e[type].items()) keys.push_back(k);
    return json{{"store", {{"delete", keys}}}};
}

TEST_P(Layout, EveryControlFitsEveryScreen) {
    const std::string& scene = GetParam();
    ASSERT_TRUE(hasFont()) << contentDir() << " has no UI font to measure texts with";
    const Shape& first = kShapes[0];
    const size_t shapes = std::size(kShapes);

    // Each shape as the scene opens.
    json openSteps = json::array();
    for (const Shape& shape : kShapes) {
        openSteps.push_back(screenStep(shape));
        openSteps.push_back({{"load", scene}});
        openSteps.push_back({{"run", kSettle}});
        openSteps.push_back({{"print", {"layout", "layout.problems", "@MovePlayer.exists", "@FindNear.exists"}}});
    }
    const std::vector<json> opened = sim(scene, first, openSteps);
    ASSERT_EQ(opened.size(), shapes);

    struct Landscape {
        Shape shape;
        std::vector<std::string> initial;  // buttons a finger can press as the scene opens
        std::vector<State> states;
    };
    std::vector<Landscape> wide;
    for (size_t k = 0; k < shapes; ++k) {
        const Shape& shape = kShapes[k];
        for (const json& p : opened[k]["layout.problems"])
            ADD_FAILURE() << scene << " at " << shape.text() << ", as it opens: " << p.get<std::string>();
        if (shape.h > shape.w) {
            // Held upright, every scene shows the "turn your phone" screen and nothing else.
            bool turn = !opened[k]["layout"].empty();
            for (const json& e : opened[k]["layout"])
                turn = turn && e["path"].get<std::string>().rfind("(turn your phone)", 0) == 0;
            EXPECT_TRUE(turn) << scene << " at " << shape.text() << " shows " << opened[k]["layout"].dump();
            continue;
        }
        Landscape l{shape, pressable(opened[k]["layout"]), {}};
        l.states.push_back({"after the back key", {json{{"key", "escape"}}}});
        if (opened[k]["@MovePlayer.exists"].get<bool>()) {
            l.states.push_back({"after a game over", {json{{"set", "@MovePlayer:MovePlayer.playerCan"}, {"value", 0}}}});
            // Every slot equipped with the widest bonus lines the content's amounts can give,
            // on the HUD and in the YOUR GUN panel.
            l.states.push_back({"with every slot equipped", {json{{"store", equipped()}}}});
            l.states.push_back({"with every slot equipped and the YOUR GUN panel open",
                                {json{{"store", equipped()}}, json{{"click", "HUD/Canvas/StatsButton"}}}});
        }
        for (const std::string& b : l.initial) l.states.push_back({"after pressing " + b, {json{{"click", b}}}});
        wide.push_back(std::move(l));
    }
    if (wide.empty()) return;

    // One run for the states of every shape, each state from a fresh load of the scene; `steps`
    // come first. Returns the print lines after the first `skip`, by shape and state.
    auto check = [&](const std::vector<std::vector<State>>& byShape, json steps, size_t skip) {
        size_t count = 0;
        for (size_t k = 0; k < wide.size(); ++k) {
            if (byShape[k].empty()) continue;
            steps.push_back(screenStep(wide[k].shape));
            steps.push_back(unequipped());
            for (const State& s : byShape[k]) {
                steps.push_back({{"load", scene}});
                steps.push_back({{"run", 2}});
                for (const json& step : s.prelude) {
                    steps.push_back(step);
                    steps.push_back({{"run", kSettle}});
                }
                steps.push_back({{"print", {"scene.name", "layout.problems", "layout"}}});
                ++count;
            }
        }
        std::vector<json> got = sim(scene, wide[0].shape, steps);
        EXPECT_EQ(got.size(), skip + count);
        std::vector<std::vector<json>> out(wide.size());
        size_t at = skip;
        for (size_t k = 0; k < wide.size(); ++k)
            for (size_t i = 0; i < byShape[k].size() && at < got.size(); ++i) out[k].push_back(got[at++]);
        got.resize(std::min(skip, got.size()));
        return std::make_pair(got, out);
    };

    // The gun's range, with the normal gun and with the longest one (the red gun's 80), stays
    // well inside the view: at least 15% more on the short half-extent. Checked at every shape
    // first in the run of the states, each on the scene as it opens.
    const bool gun = opened[0]["@FindNear.exists"].get<bool>();
    json gunSteps = json::array();
    if (gun)
        for (const Landscape& l : wide) {
            gunSteps.push_back(screenStep(l.shape));
            gunSteps.push_back({{"load", scene}});
            for (const json& step : {json{{"run", 2}}, json{{"print", {"view", "@FindNear:FindNear.distance"}}},
                                     json{{"set", "@FindNear:FindNear.distance"}, {"value", 80}}, json{{"run", 1}},
                                     json{{"print", {"view", "@FindNear:FindNear.distance"}}}})
                gunSteps.push_back(step);
        }
    std::vector<std::vector<State>> states;
    for (const Landscape& l : wide) states.push_back(l.states);
    const auto [gunLines, depth1] = check(states, gunSteps, gun ? 2 * wide.size() : 0);
    for (size_t i = 0; i < gunLines.size(); ++i) {
        const json& v = gunLines[i];
        const Shape& shape = wide[i / 2].shape;
        ASSERT_FALSE(v["view"].is_null()) << scene << " has a gun but no main view";
        const float range = std::sqrt(v["@FindNear:FindNear.distance"].get<float>());
        const float half = std::min(v["view"]["halfExtent"][0].get<float>(), v["view"]["halfExtent"][1].get<float>());
        EXPECT_GE(half, range * 1.15f) << scene << " at " << shape.text() << ": the view shows " << half
                                       << " units each way from the player, the gun reaches " << range;
    }

    std::vector<std::vector<State>> deeper(wide.size());
    for (size_t k = 0; k < wide.size(); ++k) {
        const Landscape& l = wide[k];
        for (size_t i = 0; i < depth1[k].size() && i < l.states.size(); ++i) {
            if (depth1[k][i]["scene.name"] != scene) continue;  // it left the scene: checked on its own
            for (const json& p : depth1[k][i]["layout.problems"])
                ADD_FAILURE() << scene << " at " << l.shape.text() << ", " << l.states[i].what << ": "
                              << p.get<std::string>();
            // What the press revealed, pressed in turn.
            const std::set<std::string> before(l.initial.begin(), l.initial.end());
            for (const std::string& b : pressable(depth1[k][i]["layout"])) {
                if (before.count(b)) continue;
                State s = l.states[i];
                s.what += ", then " + b;
                s.prelude.push_back({{"click", b}});
                deeper[k].push_back(std::move(s));
            }
        }
    }
    bool any = false;
    for (const auto& d : deeper) any = any || !d.empty();
    if (!any) return;
    const auto depth2 = check(deeper, json::array(), 0).second;
    for (size_t k = 0; k < wide.size(); ++k)
        for (size_t i = 0; i < depth2[k].size() && i < deeper[k].size(); ++i) {
            if (depth2[k][i]["scene.name"] != scene) continue;
            for (const json& p : depth2[k][i]["layout.problems"])
                ADD_FAILURE() << scene << " at " << wide[k].shape.text() << ", " << deeper[k][i].what << ": "
                              << p.get<std::string>();
        }
}

INSTANTIATE_TEST_SUITE_P(Scenes, Layout, ::testing::ValuesIn(sceneNames()),
                         [](const ::testing::TestParamInfo<std::string>& i) { return i.param; });

// The scenes above are read from the built content when the tests are listed: a content copy
// without scenes would leave nothing to lay out.
TEST(Layout, TheBuiltContentHasScenesToLayOut) { EXPECT_FALSE(sceneNames().empty()) << contentDir(); }

}  // namespace
