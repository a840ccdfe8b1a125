/*
 * Checks what the game asks of its host: opening web addresses, quitting, and reading the ads and
 * store settings. Each test starts a TestEngine on a temporary content folder or on the game's
 * own; the calls under test take no engine and act on the running one. Where a store folder is
 * used, the engine lives in an inner block, so it is gone before the files are read back or
 * rewritten.
 */
#include "platform/services/app_services.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "content_dir.h"
#include "platform/ads/ads.h"
#include "platform/engine/engine.h"
#include "platform/base/log.h"
#include "platform/store/settings.h"
#include "support.h"

namespace {

using namespace platform;
using testing_support::ContentDir;
using testing_support::TestEngine;
using nlohmann::json;

TEST(AppServices, OnlyPlainHttpsAddressesAreOpened) {
    ContentDir content;
    TestEngine t(content.path());
    struct Case {
        const char* url;
        bool opened;
    } cases[] = {
        {"https://play.google.com/store/apps/details?id=com.autogun.game", true},
        {"HTTPS://example.org/", true},
        {"http://play.google.com/store/apps/details?id=x", false},
        {"javascript:alert(1)", false},
        {"file:///etc/passwd", false},
        {"https://", false},
        {"https:///path", false},
        {"https://exa mple.org/", false},
        {"https://example.org/\n", false},
        {"", false},
    };
    int warnings = 0;
    log::setSink([&](log::Level l, std::string_view) { warnings += l == log::Level::Warning; });
    for (const Case& c : cases) {
        const size_t before = t.device->openedUrls.size();
        EXPECT_EQ(app::openUrl(c.url), c.opened) << c.url;
        // Counting what reached the device catches an address that is opened even though openUrl
        // returned false.
        EXPECT_EQ(t.device->openedUrls.size(), before + (c.opened ? 1 : 0)) << c.url;
    }
    // The sink holds a reference to the local counter, so it is removed before the counter goes
    // out of scope.
    log::setSink(nullptr);
    EXPECT_EQ(warnings, 8) << "every refusal is a warning";
}

TEST(AppServices, QuitPersistsStoredSettingsAndEndsTheLoop) {
    ContentDir content;
    const std::string store = content.path() + "/store";
    std::filesystem::create_directories(store);
    {
        TestEngine t(content.path(), store);
        ASSERT_TRUE(t->loadSceneNow("Main"));
        t->settings().setInt("openLevel", 7);
        ASSERT_TRUE(t->settings().dirty());
        app::quit();
        EXPECT_FALSE(t->running());
        // Checked while the engine still lives, so quit() itself must have saved, not the engine's
        // destruction.
        EXPECT_FALSE(t->settings().dirty()) << "persisted before the loop ends";
    }
    StoredSettings reopened(store);
    EXPECT_EQ(reopened.getInt("openLevel"), 7);
}

TEST(AppServices, UserSettingsMergeOverContentSettings) {
    ContentDir content;
    content.json("config.json", {{"ads", {{"gameId", "1111111"}, {"testMode", true}, {"loadDelay", 2}}},
                                 {"store", {{"host", "play.google.com"}, {"packageId", "com.autogun.game"}}}});
    // The store lies inside the content folder, so ContentDir's destructor removes it as well.
    const std::string store = content.path() + "/store";
    std::filesystem::create_directories(store);
    // The temporary stream closes at the end of the statement, so the file is complete before the
    // engine starts.
    std::ofstream(store + "/config.json") << R"({"ads": {"gameId": "7654321", "testMode": false}, "store": {"packageId": "com.example.other"}})";
    {
        TestEngine t(content.path(), store);
        EXPECT_EQ(ads::configuredGameId(), "7654321");
        EXPECT_FALSE(ads::configuredTestMode());
        EXPECT_EQ(app::config()["ads"]["loadDelay"], 2) << "keys the user config lacks stay";
        EXPECT_EQ(app::storeHost(), "play.google.com");
        EXPECT_EQ(app::packageId(), "com.example.other");
    }

    // A broken user config is reported and left out; bad values are reported and ignored.
    std::ofstream(store + "/config.json") << "{ not json";
    // Replaces the first content config. With no "store" section and no "testMode", the checks
    // below see the defaults: an empty package id and test mode on.
    content.json("config.json", {{"ads", {{"gameId", "12345"}, {"loadDelay", "soon"}}}});
    std::vector<std::string> warnings;
    // Set before the engine exists, so messages from its start-up are collected too, whatever
    // their level.
    log::setSink([&](log::Level, std::string_view m) { warnings.emplace_back(m); });
    {
        TestEngine t(content.path(), store);
        EXPECT_EQ(ads::configuredGameId(), "") << "not a 7-digit identifier";
        EXPECT_TRUE(ads::configuredTestMode());
        EXPECT_EQ(app::packageId(), "");
    }
    log::setSink(nullptr);
    auto mentions = [&](const char* s) {
        return std::any_of(warnings.begin(), warnings.end(), [&](const std::string& w) { return w.find(s) != std::string::npos; });
    };
    EXPECT_TRUE(mentions("config.json in")) << "the broken user file is named";
    EXPECT_TRUE(mentions("ads.gameId"));
    EXPECT_TRUE(mentions("ads.loadDelay"));
}

TEST(AppServices, TheGamesSettingsHoldTheIdentifiers) {
    TestEngine t(AUTOGUN_SOURCE_CONTENT);
    // Only the length is compared, so the identifier can change without touching this test.
    EXPECT_EQ(ads::configuredGameId().size(), 7u);
    EXPECT_FALSE(app::storeHost().empty());
    EXPECT_FALSE(app::packageId().empty());
}

}  // namespace
