// The main menu: locks, sound switch, rating panel, scene loading, best scores and the banner,
// driven through the engine on the headless device.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <cstdio>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "game/common/keys.h"
#include "game/menus/BannerReklam.h"
#include "game/menus/HSscript.h"
#include "game/menus/MainMenuControl.h"
#include "game/menus/OpenLevelLock.h"
#include "game/menus/OpenSurvivalButton.h"
#include "platform/base/os.h"
#include "platform/ads/ads.h"
#include "platform/audio/audio.h"
#include "platform/content/content.h"
#include "platform/store/settings.h"
#include "platform/ui/ui.h"
#include "support.h"

using namespace platform;
using game::MainMenuControl;
using testing_support::fixture;
using testing_support::TestEngine;

namespace {

// A stored-settings folder of its own, removed afterwards.
struct StoreDir {
    std::string path;
    StoreDir() {
        static int serial = 0;
        // The process id keeps test processes running side by side apart, and the serial number
        // keeps folders within one process apart.
        path = (std::filesystem::temp_directory_path() /
                ("autogun-menu-" + std::to_string(platform::os::processId()) + "-" + std::to_string(serial++)))
                   .string();
        // A process id can come round again, so leftovers under the same name are cleared before
        // the folder is made.
        std::filesystem::remove_all(path);
        std::filesystem::create_directories(path);
    }
    ~StoreDir() {
        // The overload with an error code reports a failed removal instead of throwing, which a
        // destructor must not do.
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
    // The temporary stream closes at the end of the statement, so the file is complete on return.
    // Call it before building a Menu on this folder, so that the engine finds the file when it
    // starts.
    void writeConfig(const nlohmann::json& j) const { std::ofstream(path + "/config.json") << j.dump(); }
};

// Stored values a test starts from; unset ones stay absent.
struct Store {
    std::optional<int> openLevel;
    bool rated = false;
    std::optional<int> best;
};

// Stored values go in through the constructor and the scene comes later through open(), so the
// menu's scripts meet those values from their first frame on.
struct Menu {
    std::unique_ptr<TestEngine> t;

    explicit Menu(const Store& s = {}, const std::string& storeDir = "", const std::string& content = fixture("game_menu")) {
        t = std::make_unique<TestEngine>(content, storeDir);
        auto& st = (*t)->settings();
        if (s.openLevel) st.setInt(game::keys::openLevel, *s.openLevel);
        // A false flag writes nothing, so "not rated" is tested as a missing key.
        if (s.rated) st.setString(game::keys::rateUs, game::keys::rateUsDone);
        if (s.best) st.setInt(game::keys::SaveHScore, *s.best);
    }
    // Steps one frame after the load so that the scene's scripts have acted before the first
    // check. The result tells only whether the load worked.
    bool open(std::string_view scene = "MainMenu") {
        const bool ok = (*t)->loadSceneNow(scene);
        t->frames(1);
        return ok;
    }
    Entity& at(std::string_view path) {
        Entity* e = t->scene().findPathAny(path);
        if (!e) throw std::runtime_error("no entity at " + std::string(path));
        return *e;
    }
    // Looks at the whole chain of parents: an element that is switched on inside a hidden panel
    // counts as not shown.
    bool shown(std::string_view path) { return at(path).activeInHierarchy(); }
    // Reads the button's flag even while the button is hidden. A level button sets that flag only
    // once its panel is up, so open the panel before asking.
    bool usable(std::string_view path) { return at(path).get<UIButton>()->interactable; }
    // A click as a finger gives it: down and up on the button's centre over two frames.
    void tap(std::string_view path) {
        // The rectangle is x, y, width and height: {100, 40, 60, 20} gives the centre {130, 50}.
        const glm::vec4 r = ui::screenRect(at(path));
        const glm::vec2 c{r.x + r.z / 2, r.y + r.w / 2};
        t->device->touch(TouchPhase::Began, c);
        // The press gets a frame of its own, so the UI sees down and up as separate events. A tap
        // therefore also runs every per-frame script twice.
        t->frames(1);
        t->device->touch(TouchPhase::Ended, c);
        t->frames(1);
    }
    MainMenuControl& menu() { return *at("MainMenuControl").get<MainMenuControl>(); }
    StoredSettings& store() { return (*t)->settings(); }
};

TEST(MainMenu, FreshStoreOpensOnlyLockZeroWithSoundOnAndBestScoreZero) {
    Menu m;
    ASSERT_TRUE(m.open());
    EXPECT_FALSE(m.usable("Canvas/Survival"));
    EXPECT_FALSE(audio::paused());
    EXPECT_TRUE(m.shown("Canvas/SoundOn"));
    EXPECT_FALSE(m.shown("Canvas/SoundOff"));
    EXPECT_EQ(m.at("Canvas/Best").get<UIText>()->text(), "0");
    // The start state of the main screen.
    EXPECT_TRUE(m.menu().bannerADshow);
    EXPECT_FALSE(m.shown("Canvas/LevelPanel"));
    EXPECT_FALSE(m.shown("Canvas/Back"));
    EXPECT_TRUE(m.shown("Canvas/Play"));
    EXPECT_TRUE(m.shown("Canvas/Survival"));
    EXPECT_TRUE(m.shown("Canvas/RateUs"));
    // These belong to the rating panel, which has not been opened yet.
    for (const char* hidden : {"Canvas/ComeLater", "Canvas/RateNowText", "Canvas/RateNow", "Canvas/Thx", "Canvas/Please", "Canvas/RateBack"})
        EXPECT_FALSE(m.shown(hidden)) << hidden;
    // The level buttons rule themselves once their panel is up.
    m.tap("Canvas/Play");
    EXPECT_TRUE(m.usable("Canvas/LevelPanel/Open"));
    EXPECT_FALSE(m.usable("Canvas/LevelPanel/Far"));
}

// The two lock rules differ by one step: a level opens when the stored progress is at least its
// lock, survival only when it is greater or the game was rated.
TEST(MainMenu, LevelButtonOpensAtItsLockSurvivalOnlyAboveItOrOnceRated) {
    struct Case {
        // An absent value counts as progress 0, which is why lock 0 opens the level, lock 1 does
        // not, and only lock -1 opens survival too.
        std::optional<int> openLevel;
        bool rated;
        int lock;
        bool level, survival;
    };
    const Case cases[] = {
        {std::nullopt, false, 0, true, false},
        {std::nullopt, false, 1, false, false},
        {std::nullopt, false, -1, true, true},
        {5, false, 5, true, false},   // equal: a level opens, survival does not
        {5, false, 6, false, false},
        {6, false, 5, true, true},
        {0, true, 5, false, true},    // rated: survival opens whatever the progress
        {5, true, 5, true, true},
    };
    for (const Case& c : cases) {
        // In the trace -99 marks an absent value; no case stores that number.
        SCOPED_TRACE(testing::Message() << "openLevel " << c.openLevel.value_or(-99) << " rated " << c.rated << " lock " << c.lock);
        Menu m({.openLevel = c.openLevel, .rated = c.rated});
        ASSERT_TRUE(m.open());
        // The scene's own locks are replaced after loading, so one fixture serves every case.
        m.at("Canvas/LevelPanel/Far").get<game::OpenLevelLock>()->lockLevel = c.lock;
        m.at("Canvas/Survival").get<game::OpenSurvivalButton>()->lockLevel = c.lock;
        // Survival is on the main screen and takes its new lock in this frame. The level button
        // sits in the closed panel and is checked only after the tap on Play.
        m.t->frames(1);
        EXPECT_EQ(m.usable("Canvas/Survival"), c.survival);
        m.tap("Canvas/Play");
        EXPECT_EQ(m.usable("Canvas/LevelPanel/Far"), c.level);
    }
}

// Progress of 21 is matched first and hides the thanks even when rated. Below that a rating gives
// the thanks; without one, progress from 4 up offers the rating and less asks the player to come
// later.
TEST(MainMenu, RatingPanelShowsTheFirstMatchingRow) {
    struct Case {
        int openLevel;
        bool rated;
        bool please, thx, comeLater, rateNowText, rateNowButton;
    };
    // The pairs 3 and 4 pin the threshold from both sides; the two rows with 21 show that the
    // rating no longer matters there.
    const Case cases[] = {
        {0, false, false, false, true, false, false},
        {3, false, false, false, true, false, false},
        {4, false, false, false, false, true, true},
        {4, true, false, true, false, false, false},
        {21, false, true, false, false, false, true},
        {21, true, true, false, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "openLevel " << c.openLevel << " rated " << c.rated);
        Menu m({.openLevel = c.openLevel, .rated = c.rated});
        ASSERT_TRUE(m.open());
        m.tap("Canvas/RateUs");
        EXPECT_EQ(m.shown("Canvas/Please"), c.please);
        EXPECT_EQ(m.shown("Canvas/Thx"), c.thx);
        EXPECT_EQ(m.shown("Canvas/ComeLater"), c.comeLater);
        EXPECT_EQ(m.shown("Canvas/RateNowText"), c.rateNowText);
        EXPECT_EQ(m.shown("Canvas/RateNow"), c.rateNowButton);
        EXPECT_TRUE(m.shown("Canvas/RateBack"));
        for (const char* hidden : {"Canvas/LevelPanel", "Canvas/Play", "Canvas/Survival", "Canvas/RateUs"})
            EXPECT_FALSE(m.shown(hidden)) << hidden;
        // The rating panel leaves the banner flag set, unlike the level panel.
        EXPECT_TRUE(m.menu().bannerADshow);

        // Back from the rating panel restores the main screen and hides every panel text.
        m.tap("Canvas/RateBack");
        EXPECT_TRUE(m.shown("Canvas/Play"));
        EXPECT_TRUE(m.shown("Canvas/RateUs"));
        for (const char* hidden : {"Canvas/RateBack", "Canvas/Please", "Canvas/Thx", "Canvas/ComeLater", "Canvas/RateNowText", "Canvas/RateNow"})
            EXPECT_FALSE(m.shown(hidden)) << hidden;
    }
}

// The flag checked here is what the banner follows, so it must change together with the panel in
// both directions.
TEST(MainMenu, LevelPanelOpensAndClosesAndClearsTheBannerFlag) {
    Menu m;
    ASSERT_TRUE(m.open());
    m.tap("Canvas/Play");
    EXPECT_FALSE(m.menu().bannerADshow);
    EXPECT_TRUE(m.shown("Canvas/LevelPanel"));
    EXPECT_TRUE(m.shown("Canvas/Back"));
    EXPECT_FALSE(m.shown("Canvas/Play"));
    EXPECT_FALSE(m.shown("Canvas/Survival"));
    EXPECT_FALSE(m.shown("Canvas/RateUs"));
    m.tap("Canvas/Back");
    EXPECT_TRUE(m.menu().bannerADshow);
    EXPECT_FALSE(m.shown("Canvas/LevelPanel"));
    EXPECT_FALSE(m.shown("Canvas/Back"));
    EXPECT_TRUE(m.shown("Canvas/Play"));
    EXPECT_TRUE(m.shown("Canvas/RateUs"));
}

TEST(MainMenu, LevelButtonLoadsItsBuildIndexAndAMissingSceneLeavesTheMenuUsable) {
    // A fresh store leaves this button locked, and a locked button would never get as far as the
    // missing scene. Progress 21 unlocks it.
    Menu m({.openLevel = 21});
    ASSERT_TRUE(m.open());
    m.tap("Canvas/Play");
    m.tap("Canvas/LevelPanel/Far");  // build index 5: no scene in this build
    EXPECT_EQ(activeSceneName(), "MainMenu");
    // Fatal, because the next line reads the first notice.
    ASSERT_EQ(m.t->device->notices.size(), 1u);
    EXPECT_EQ(m.t->device->notices[0], "no scene at build index 5");
    m.tap("Canvas/LevelPanel/Open");  // build index 1
    EXPECT_EQ(activeSceneName(), "Stage");
    EXPECT_EQ(activeSceneIndex(), 1);
}

// Two engines run one after the other on the same folder. The first is destroyed at the end of its
// block, so the second knows only what was stored.
TEST(MainMenu, SoundOffSurvivesARelaunch) {
    StoreDir dir;
    {
        Menu m({}, dir.path);
        ASSERT_TRUE(m.open());
        m.tap("Canvas/SoundOn");  // the control shown while sound is on turns it off
        EXPECT_TRUE(audio::paused());
        EXPECT_TRUE(m.shown("Canvas/SoundOff"));
        EXPECT_FALSE(m.shown("Canvas/SoundOn"));
        m.t->frames(3);  // the per-frame rule keeps it off
        EXPECT_TRUE(audio::paused());
        // The stored value is 1 for sound off and 0 for sound on.
        EXPECT_EQ(m.store().getInt(game::keys::soundOnOff), 1);
    }
    {
        Menu m({}, dir.path);
        // A new engine starts with the sound running; the stored choice takes effect only once the
        // menu scene has run a frame.
        EXPECT_FALSE(audio::paused());
        ASSERT_TRUE(m.open());  // one frame
        EXPECT_TRUE(audio::paused());
        EXPECT_TRUE(m.shown("Canvas/SoundOff"));
        EXPECT_FALSE(m.shown("Canvas/SoundOn"));
        m.tap("Canvas/SoundOff");
        EXPECT_FALSE(audio::paused());
        EXPECT_TRUE(m.shown("Canvas/SoundOn"));
        EXPECT_EQ(m.store().getInt(game::keys::soundOnOff), 0);
        // The pause belongs to the game, not the menu: it stays in force in the next scene.
        m.tap("Canvas/SoundOn");
        (*m.t)->loadScene(1);
        // Gives the requested scene change time to happen before the checks.
        m.t->frames(2);
        EXPECT_EQ(activeSceneName(), "Stage");
        EXPECT_TRUE(audio::paused());
    }
}

TEST(MainMenu, SurvivalDrawsBuildIndexes21To23AndNever24) {
    Menu m({.rated = true});
    ASSERT_TRUE(m.open());
    // A reference, so it also sees the notices added by the draws below.
    auto& notices = m.t->device->notices;
    // The fixture has no survival scenes, so each draw is reported with its build index.
    for (int i = 0; i < 600; ++i) m.menu().SurvivalLoadLevel(i);
    // The set drops repeats and shows which indexes came up, while the size of the full list shows
    // that each call gave exactly one notice. With three equally likely indexes, 600 draws
    // practically cannot miss one.
    std::set<std::string> drawn(notices.begin(), notices.end());
    EXPECT_EQ(notices.size(), 600u);
    EXPECT_EQ(drawn, (std::set<std::string>{"no scene at build index 21", "no scene at build index 22",
                                            "no scene at build index 23"}));
    // The flag is cleared even though no scene could be loaded.
    EXPECT_FALSE(m.menu().bannerADshow);
}

TEST(ScoreCounters, MainMenuLabelShowsTheStoredBest) {
    Menu m({.best = 1234});
    ASSERT_TRUE(m.open());
    EXPECT_EQ(m.at("Canvas/Best").get<UIText>()->text(), "1234");
}

TEST(ScoreCounters, BestScoreRisesOnlyOnAStrictlyLargerRunScore) {
    struct Step {
        // An absent step leaves the key untouched, so the frame runs without a run score.
        std::optional<int> hs;  // absent: the run just started
        int best;  // stored "SaveHScore" after the frame, -1 while absent
        const char* label;
    };
    // Each case plays its steps on one engine, so a step starts from the best score the one before
    // it left.
    struct Case {
        std::optional<int> storedBest;
        std::vector<Step> steps;
    };
    // In the first case a score of 0 does not beat the missing best, so nothing is stored although
    // the label reads "0". In the second, 5 and 4 leave the stored 5, 6 and 9 raise it, and 3
    // leaves it at 9.
    const Case cases[] = {
        {std::nullopt, {{std::nullopt, -1, "0"}, {0, -1, "0"}, {1, 1, "1"}, {2, 2, "2"}}},
        {5, {{std::nullopt, 5, "5"}, {5, 5, "5"}, {4, 5, "5"}, {6, 6, "6"}, {9, 9, "9"}, {3, 9, "9"}}},
    };
    for (const Case& c : cases) {
        Menu m({.best = c.storedBest});
        ASSERT_TRUE(m.open("Survival"));
        auto* script = m.at("Score").get<game::HSscript>();
        for (const Step& s : c.steps) {
            SCOPED_TRACE(testing::Message() << "hs " << s.hs.value_or(-1));
            // Written before the frame, so the script picks it up within that same frame.
            if (s.hs) m.store().setInt(game::keys::hs, *s.hs);
            m.t->frames(1);
            EXPECT_EQ(script->gemCount, s.hs.value_or(0));
            // The default of -1 tells a missing key from a stored 0.
            EXPECT_EQ(m.store().getInt(game::keys::SaveHScore, -1), s.best);
            EXPECT_EQ(m.at("Canvas/Best").get<UIText>()->text(), s.label);
        }
        // The script counts in gemCount but must not write to this label, which keeps its text
        // through all the steps.
        EXPECT_EQ(m.at("Canvas/Gems").get<UIText>()->text(), "untouched");
    }
}

TEST(Banner, FollowsTheMainScreenOnceReady) {
    Menu m;
    // Set before the scene opens, so that no frame of the menu finds an ad ready.
    ads::setScriptedReady(false);
    ASSERT_TRUE(m.open());
    EXPECT_TRUE(ads::initialised());
    EXPECT_EQ(ads::gameId(), "7654321");  // from the settings
    EXPECT_FALSE(ads::testMode());
    EXPECT_EQ(ads::banner().position, ads::BannerPosition::BottomCenter);
    m.t->frames(5);
    EXPECT_FALSE(ads::banner().visible);  // not ready: nothing shown

    ads::setScriptedReady(true);
    m.t->frames(1);
    EXPECT_TRUE(ads::banner().visible);
    EXPECT_EQ(ads::banner().placement, "bannerAD");

    // Readiness gates changes, not the display: while no ad is ready, a visible banner stays
    // visible and a hidden one stays hidden.
    ads::setScriptedReady(false);  // not ready any more: the banner keeps its state
    m.t->frames(2);
    EXPECT_TRUE(ads::banner().visible);
    ads::setScriptedReady(true);

    // The tap ends with a frame, so the banner has already followed the menu's flag when the check
    // runs.
    m.tap("Canvas/Play");
    EXPECT_FALSE(ads::banner().visible);
    m.tap("Canvas/Back");
    EXPECT_TRUE(ads::banner().visible);
    m.tap("Canvas/RateUs");
    EXPECT_TRUE(ads::banner().visible);
    m.tap("Canvas/RateBack");
    EXPECT_TRUE(ads::banner().visible);

    // The banner's own switch hides it although the menu still asks for it, so both must be on.
    m.at("Banner").get<game::BannerReklam>()->bannerGosterilecek = false;
    m.t->frames(1);
    EXPECT_FALSE(ads::banner().visible);
}

// An ad is ready here, so the missing menu alone keeps the banner hidden.
TEST(Banner, StaysHiddenInASceneWithoutTheMenu) {
    Menu m;
    ads::setScriptedReady(true);
    ASSERT_TRUE(m.open("NoMenu"));
    m.t->frames(5);
    EXPECT_FALSE(ads::banner().visible);
    EXPECT_FALSE(m.at("Banner").get<game::BannerReklam>()->mainmenu_script);
}

TEST(StorePage, AddressKeepsUnreservedCharactersAndEncodesTheRest) {
    struct Case {
        const char* host;
        const char* package;
        // Empty when the host or the package is refused.
        const char* url;
    };
    // The package is encoded byte by byte: a space becomes %20, "&" becomes %26, and an accented
    // letter of two UTF-8 bytes becomes two escapes. The host is never encoded; one with a path, a
    // user part, a port or an empty label gives an empty address instead.
    const Case cases[] = {
        {"play.google.com", "com.autogun.game", "https://play.google.com/store/apps/details?id=com.autogun.game"},
        {"play.google.com", "a-b_c~d.e", "https://play.google.com/store/apps/details?id=a-b_c~d.e"},
        {"store.example.org", "com.x y&id=evil#/?%",
         "https://store.example.org/store/apps/details?id=com.x%20y%26id%3Devil%23%2F%3F%25"},
        {"play.google.com", "\xC3\xA9t\xC3\xA9", "https://play.google.com/store/apps/details?id=%C3%A9t%C3%A9"},
        {"evil.example/phish?x=", "com.autogun.game", ""},
        {"user@evil.example", "com.autogun.game", ""},
        {"", "com.autogun.game", ""},
        {"play.google.com", "", ""},
        // Only a syntactically valid host name: labels of letters, digits and inner hyphens.
        {".", "com.autogun.game", ""},
        {"..", "com.autogun.game", ""},
        {"-", "com.autogun.game", ""},
        {"play..google.com", "com.autogun.game", ""},
        {"-play.google.com", "com.autogun.game", ""},
        {"play-.google.com", "com.autogun.game", ""},
        {"play.google.com.", "com.autogun.game", ""},
        {"play.google.com:443", "com.autogun.game", ""},
        {"a-b.c9", "x", "https://a-b.c9/store/apps/details?id=x"},
        {"localhost", "x", "https://localhost/store/apps/details?id=x"},
    };
    for (const Case& c : cases) EXPECT_EQ(game::storePageUrl(c.host, c.package), c.url) << c.host << " " << c.package;
}

// Storing the rating and quitting do not depend on the address: both cases expect them, and only
// the list of opened pages differs.
TEST(StorePage, RateNowStoresTheRatingOpensTheEncodedPageAndQuits) {
    struct Case {
        const char* host;
        const char* package;
        std::vector<std::string> opened;
    };
    const Case cases[] = {
        {"store.example.org", "org.example menu&x", {"https://store.example.org/store/apps/details?id=org.example%20menu%26x"}},
        {"store.example.org/evil?", "org.example.menu", {}},  // a host that is not one opens nothing
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.host);
        StoreDir dir;
        // The configuration has to be on disk before the engine is built on the folder.
        dir.writeConfig({{"store", {{"host", c.host}, {"packageId", c.package}}}});
        // Progress 4 without a rating is the state in which the panel offers the rate-now button.
        Menu m({.openLevel = 4}, dir.path);
        ASSERT_TRUE(m.open());
        m.tap("Canvas/RateUs");
        ASSERT_TRUE(m.shown("Canvas/RateNow"));
        // The click alone, outside any frame end: whatever is on the disk now was put there
        // by the rate-now button itself.
        ASSERT_TRUE(ui::click(m.at("Canvas/RateNow")));
        // The click alone stops the engine, so no later frame can be counted on to save the
        // rating.
        EXPECT_FALSE((*m.t)->running());
        EXPECT_EQ(m.t->device->openedUrls, c.opened);
        // A second settings object reads the folder anew; the engine's own would answer from what
        // it holds and prove nothing about the disk.
        StoredSettings onDisk(dir.path);
        // The literal pins the stored text itself: if the constant changed, ratings saved earlier
        // would no longer be recognised.
        EXPECT_EQ(onDisk.getString(game::keys::rateUs), "openSurvive");
    }
}

}  // namespace

// ---- the game's own menu scene

std::string levelPath(int n) {
    // The longest path the tests ask for has 25 characters, plus the terminator. The number is
    // padded to two digits to match the entity names: 7 gives "Level07", 12 gives "Level12".
    char name[40];
    std::snprintf(name, sizeof name, "Canvas/LevelPanel/Level%02d", n);
    return name;
}

// The menu is not opened in a SetUp, because each test picks its own stored values and content.
// The pointer is null until open() has run.
struct RealMenu : ::testing::Test {
    static constexpr int kLevels = 20;
    std::unique_ptr<Menu> m;
    void open(const Store& s = {}, const std::string& content = AUTOGUN_SOURCE_CONTENT) {
        m = std::make_unique<Menu>(s, "", content);
        ASSERT_EQ((*m->t)->content().sceneNameOf(0), "MainMenu");
        ASSERT_TRUE(m->open()) << (*m->t)->lastLoadError();
    }
    // Works while the level panel is closed too, since the lookup also finds hidden entities.
    int lockOf(int n) { return m->at(levelPath(n)).get<game::OpenLevelLock>()->lockLevel; }
};

TEST_F(RealMenu, FreshStoreOffersOnlyLevelOneAndEveryButtonLoadsItsLevel) {
    open();
    EXPECT_FALSE(m->usable("Canvas/SurvivalButton"));
    EXPECT_EQ(m->at("Canvas/BestScore/Value").get<UIText>()->text(), "0");
    EXPECT_TRUE(m->shown("Canvas/SoundOn"));
    EXPECT_FALSE(m->shown("Canvas/SoundOff"));
    // Drops the sounds recorded while opening, so a click found below comes from the tap on Play.
    audio::clearRecorded();
    m->tap("Canvas/PlayButton");
    ASSERT_TRUE(m->shown("Canvas/LevelPanel"));
    bool clicked = false;
    for (auto& p : audio::recorded()) clicked = clicked || p.clip == "buttonClick";
    EXPECT_TRUE(clicked);
    for (int n = 1; n <= kLevels; ++n) {
        SCOPED_TRACE(levelPath(n));
        // Level 1 has lock 0 and every other level its own number, so progress 0 opens the first
        // level alone.
        EXPECT_EQ(lockOf(n), n == 1 ? 0 : n);
        EXPECT_EQ(m->usable(levelPath(n)), n == 1);
        const auto& clicks = m->at(levelPath(n)).get<UIButton>()->onClick;
        // Fatal, because the lines below read the first entry.
        ASSERT_EQ(clicks.size(), 1u);
        ASSERT_NE(clicks[0].method, nullptr);
        EXPECT_EQ(clicks[0].method->name, "LoadLevel");
        // The button's argument is the build index to load. Checking the wiring here covers all
        // twenty buttons without loading twenty scenes.
        EXPECT_EQ(clicks[0].arg, n);
        EXPECT_EQ(clicks[0].target.get(), &m->menu());
    }
}

TEST_F(RealMenu, ALevelWithoutASceneIsReportedAndTheMenuStaysUsable) {
    // The shipped content with level 7's scene taken out of the build list.
    constexpr int missing = 7;
    // A copy, since the build list is rewritten below and the source content must stay as it is.
    StoreDir copy;
    std::filesystem::copy(AUTOGUN_SOURCE_CONTENT, copy.path, std::filesystem::copy_options::recursive);
    nlohmann::json build = nlohmann::json::parse(std::ifstream(copy.path + "/build.json"));
    auto& scenes = build["scenes"];
    const auto before = scenes.size();
    // Each entry carries its own index, so taking one out does not shift the others.
    scenes.erase(std::remove_if(scenes.begin(), scenes.end(), [](const nlohmann::json& s) { return s["index"] == missing; }),
                 scenes.end());
    // Exactly one entry must go; if none matched, the rest of the test would run with the scene
    // still there.
    ASSERT_EQ(scenes.size(), before - 1);
    std::ofstream(copy.path + "/build.json") << build.dump();
    // Progress 21 lies above the highest lock, 20, so every level button is usable, the one
    // without a scene included.
    open({.openLevel = 21}, copy.path);
    ASSERT_TRUE((*m->t)->content().sceneNameOf(missing).empty());
    m->tap("Canvas/PlayButton");
    for (int n = 1; n <= kLevels; ++n) EXPECT_TRUE(m->usable(levelPath(n))) << n;
    m->tap(levelPath(missing));
    EXPECT_EQ(activeSceneName(), "MainMenu");
    ASSERT_EQ(m->t->device->notices.size(), 1u);
    EXPECT_EQ(m->t->device->notices[0], "no scene at build index " + std::to_string(missing));
    // Going back and in again shows that the failed load left the panels working.
    m->tap("Canvas/BackButton");
    EXPECT_TRUE(m->shown("Canvas/PlayButton"));
    m->tap("Canvas/PlayButton");
    EXPECT_TRUE(m->shown("Canvas/LevelPanel"));
}

TEST_F(RealMenu, EnteringEachStoryLevelOpensItsOwnButtonAndNotTheNext) {
    open();
    // Indexes 1 to 20 hold the levels' locks and 21 the end mark, so the last level has a next
    // value to compare with; index 0 is unused.
    int locks[kLevels + 2] = {};
    // Read now, while the menu scene is loaded; the tap below replaces it.
    for (int n = 1; n <= kLevels; ++n) locks[n] = lockOf(n);
    locks[kLevels + 1] = 21;  // finishing the story records 21
    EXPECT_LE(locks[1], 0);   // a fresh store offers level 1
    // Level 1 from the level panel, as a player starts it.
    m->tap("Canvas/PlayButton");
    m->tap(levelPath(1));
    ASSERT_EQ(activeSceneName(), "Level1");
    for (int n = 1; n <= kLevels; ++n) {
        const std::string scene = (*m->t)->content().sceneNameOf(n);
        if (scene.empty()) continue;
        SCOPED_TRACE(scene);
        // Each level gets an engine and a store of its own, so progress recorded by an earlier
        // level cannot help a later one.
        Menu fresh({}, "", AUTOGUN_SOURCE_CONTENT);
        ASSERT_TRUE((*fresh.t)->loadSceneNow(n)) << (*fresh.t)->lastLoadError();
        // Gives the level's scripts time to record the progress.
        fresh.t->frames(2);
        const int reached = fresh.store().getInt(game::keys::openLevel);
        // The progress must reach this level's lock and stay below the next one. For level 7 the
        // locks are 7 and 8, so only 7 passes; for level 1 they are 0 and 2, so 0 or 1 does.
        EXPECT_GE(reached, locks[n]);
        EXPECT_LT(reached, locks[n + 1]);
    }
}
