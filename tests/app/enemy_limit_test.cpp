// `autogun check` and the number of enemies a scene holds: walkers laid by a tile-map block and
// inside an instanced template count, a scene at the limit passes, one walker more is reported,
// and so is a survival spawner whose live enemies would take the scene over the limit.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/app.h"
#include "platform/base/os.h"
#include "platform/content/content_index.h"

namespace {

namespace fs = std::filesystem;
using testing::HasSubstr;

void write(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
}

// A tile-map block laying `walkers` walkers, ten to a row.
std::string walkerMap(int walkers) {
    std::string rows;
    for (int left = walkers; left > 0; left -= 10) {
        if (!rows.empty()) rows += ", ";
        rows += "\"" + std::string(size_t(std::min(left, 10)), 'w') + "\"";
    }
    return R"("tilemaps": [{"name": "Map", "origin": [0, 0], "cell": 1, "legend": {"w": "Walker"}, "rows": [)" + rows + "]}]";
}

std::string enemyList(int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += std::string(i ? ", " : "") + "\"Walker\"";
    return "[" + s + "]";
}

struct LimitContent {
    fs::path dir = fs::temp_directory_path() / ("autogun-enemy-limit-" + std::to_string(platform::os::processId()));
    LimitContent() {
        fs::remove_all(dir);
        const int limit = autogun::app::kMostEnemies;
        write(dir / "build.json", R"({"scenes": [{"index": 0, "scene": "AtLimit"}, {"index": 1, "scene": "OverLimit"},
                                                 {"index": 2, "scene": "Survival"}]})");
        write(dir / "templates/Walker.json", R"({"name": "Walker", "tag": "Enemy",
            "components": [{"type": "body", "fixedRotation": true}, {"type": "circleCollider", "radius": 0.4}],
            "behaviours": [{"class": "Enemy", "fields": {"health": 6, "radar": "./radar"}}],
            "children": [{"name": "radar"}]})");
        write(dir / "templates/Pair.json",
              R"({"name": "Pair", "children": [{"name": "a", "template": "Walker"}, {"name": "b", "template": "Walker"}]})");
        // The limit exactly: the map's walkers and the two of an instanced pair.
        write(dir / "scenes/AtLimit.json", "{" + walkerMap(limit - 2) + R"(, "entities": [{"name": "pair", "template": "Pair"}]})");
        // One more, placed on its own.
        write(dir / "scenes/OverLimit.json", "{" + walkerMap(limit - 2) +
                                                 R"(, "entities": [{"name": "pair", "template": "Pair"},
                                                                   {"name": "extra", "template": "Walker"}]})");
        // Fewer placed than the limit, but the spawner's live enemies take the scene over it.
        write(dir / "scenes/Survival.json", "{" + walkerMap(limit - 10) +
                                                R"(, "entities": [{"name": "Spawner", "behaviours": [{"class": "Spawn", "fields": {"enemy": )" +
                                                enemyList(14) + R"(, "enemyCop": )" + enemyList(3) + "}}]}]}");
        std::ofstream(dir / platform::content_index::kFile, std::ios::binary)
            << platform::content_index::text(platform::content_index::scan(dir.string()));
    }
    ~LimitContent() { fs::remove_all(dir); }
    // The problems check reports against one scene file.
    std::vector<std::string> enemyProblems(const std::string& scene) const {
        std::vector<std::string> out;
        for (const std::string& line : autogun::app::contentProblems(dir.string()))
            if (line.starts_with("scenes/" + scene + ".json: ") && line.find("more than") != std::string::npos)
                out.push_back(line);
        return out;
    }
};

TEST(EnemyLimit, SceneAtTheLimitPasses) {
    LimitContent c;
    EXPECT_TRUE(c.enemyProblems("AtLimit").empty()) << testing::PrintToString(c.enemyProblems("AtLimit"));
}

TEST(EnemyLimit, SceneOverTheLimitIsReported) {
    LimitContent c;
    const std::vector<std::string> lines = c.enemyProblems("OverLimit");
    ASSERT_EQ(lines.size(), 1u) << testing::PrintToString(lines);
    EXPECT_THAT(lines[0], HasSubstr(std::to_string(autogun::app::kMostEnemies + 1) + " enemies"));
    EXPECT_THAT(lines[0], HasSubstr("the engine holds " + std::to_string(autogun::app::kMostEnemies)));
}

TEST(EnemyLimit, SpawnerOverTheLimitIsReported) {
    LimitContent c;
    const std::vector<std::string> lines = c.enemyProblems("Survival");
    ASSERT_EQ(lines.size(), 1u) << testing::PrintToString(lines);
    EXPECT_THAT(lines[0], HasSubstr("Spawner [Spawn]: keeps up to 24 enemies alive"));
    EXPECT_THAT(lines[0], HasSubstr("other " + std::to_string(autogun::app::kMostEnemies - 10) + " makes " +
                                    std::to_string(autogun::app::kMostEnemies + 14)));
}

}  // namespace
