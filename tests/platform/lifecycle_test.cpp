// The app lifecycle a phone goes through, as SDL2 reports it: synthesised SDL_APP_* events
// through the real SDL device (dummy video driver) and a real engine with a store on disk.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/engine/engine.h"
#include "platform/base/os.h"
#include "platform/sdl/sdl_device.h"
#include "platform/store/settings.h"
#include "support.h"

using namespace platform;

namespace {

struct Lifecycle : ::testing::Test {
    std::string store;
    std::unique_ptr<Engine> engine;

    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "dummy", 0);
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        store = os::makeTempFolder("autogun-lifecycle-");
        ASSERT_FALSE(store.empty());
        std::string error;
        sdl::DeviceOptions o;
        o.size = {400, 200};
        o.software = true;
        o.contentDir = testing_support::fixture("core");
        auto device = sdl::SdlDevice::open(o, error);
        ASSERT_NE(device, nullptr) << error;
        EngineConfig config;
        config.contentDir = o.contentDir;
        config.storeDir = store;
        config.headless = false;
        config.screen = device->screenSize();
        engine = std::make_unique<Engine>(config, std::move(device));
        ASSERT_TRUE(engine->loadSceneNow(0));
        engine->run(3, 1.0f / 60.0f);  // the window's own start-up events
    }
    void TearDown() override {
        engine.reset();
        std::error_code ec;
        std::filesystem::remove_all(store, ec);
    }
    static void push(Uint32 type) {
        SDL_Event e{};
        e.type = type;
        SDL_PushEvent(&e);
    }
    double clock() { return engine->time().clock; }
    // What a fresh process would find in the store folder now.
    int32_t onDisk(const char* key) {
        StoredSettings other(store);
        return other.getInt(key, -1);
    }
};

TEST_F(Lifecycle, BackgroundPausesAndSavesForegroundResumes) {
    engine->settings().setInt("Level", 4);
    push(SDL_APP_WILLENTERBACKGROUND);
    push(SDL_APP_DIDENTERBACKGROUND);
    engine->run(1, 1.0f / 60.0f);
    EXPECT_EQ(onDisk("Level"), 4) << "what the player earned is on disk before the app may be killed";
    const double paused = clock();
    engine->run(30, 1.0f / 60.0f);
    EXPECT_EQ(clock(), paused) << "no game time passes in the background";

    // Coming back: nothing moves until the app is in the foreground again.
    push(SDL_APP_WILLENTERFOREGROUND);
    engine->run(5, 1.0f / 60.0f);
    EXPECT_EQ(clock(), paused);
    push(SDL_APP_DIDENTERFOREGROUND);
    engine->run(10, 1.0f / 60.0f);
    EXPECT_GT(clock(), paused);
    EXPECT_TRUE(engine->running());
}

TEST_F(Lifecycle, AFrozenFrameIsNotPresentedAgainUntilTheWindowNeedsIt) {
    auto& dev = static_cast<sdl::SdlDevice&>(engine->device());
    setTimeScale(0.0f);  // the pause panel: the world stands still
    engine->run(6, 1.0f / 60.0f);
    EXPECT_FALSE(dev.presented()) << "the screen already shows this frame";
    const long repeated = dev.renderer().stats().framesRepeated;
    EXPECT_GT(repeated, 0);
    // Back from the background (a phone gives the window a new surface): drawn whole once more.
    push(SDL_APP_WILLENTERBACKGROUND);
    push(SDL_APP_DIDENTERBACKGROUND);
    engine->run(3, 1.0f / 60.0f);
    push(SDL_APP_DIDENTERFOREGROUND);
    engine->run(1, 1.0f / 60.0f);
    EXPECT_TRUE(dev.presented());
    engine->run(2, 1.0f / 60.0f);
    EXPECT_FALSE(dev.presented()) << "then it stands still again";
    // Time moves: every frame is drawn and presented.
    setTimeScale(1.0f);
    for (int i = 0; i < 3; ++i) {
        engine->run(1, 1.0f / 60.0f);
        EXPECT_TRUE(dev.presented()) << i;
    }
}

TEST_F(Lifecycle, LowMemorySavesAndPlaysOn) {
    engine->settings().setInt("Gems", 12);
    engine->run(1, 1.0f / 60.0f);
    const double before = clock();
    push(SDL_APP_LOWMEMORY);
    engine->run(1, 1.0f / 60.0f);
    EXPECT_EQ(onDisk("Gems"), 12);
    engine->run(5, 1.0f / 60.0f);
    EXPECT_GT(clock(), before) << "low memory is no reason to stop";
    EXPECT_TRUE(engine->running());
}

TEST_F(Lifecycle, TerminatingSavesAndStops) {
    engine->settings().setInt("Level", 7);
    push(SDL_APP_TERMINATING);
    engine->run(1, 1.0f / 60.0f);
    EXPECT_FALSE(engine->running());
    EXPECT_EQ(onDisk("Level"), 7);
}

}  // namespace

// A window size kept from a bigger screen (or written by hand) opens no bigger than the
// display's usable area: 16384 pixels a side would draw at one frame a second.
TEST(WindowSize, AKeptSizeIsFittedToTheDisplay) {
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    SDL_Rect usable{};
    ASSERT_EQ(SDL_GetDisplayUsableBounds(0, &usable), 0) << SDL_GetError();
    for (const glm::ivec2 wanted : {glm::ivec2(16384, 16384), glm::ivec2(usable.w + 1, 400), glm::ivec2(400, 300)}) {
        SCOPED_TRACE(std::to_string(wanted.x) + "x" + std::to_string(wanted.y));
        std::string error;
        sdl::DeviceOptions o;
        o.size = wanted;
        o.software = true;
        o.contentDir = testing_support::fixture("core");
        auto device = sdl::SdlDevice::open(o, error);
        ASSERT_NE(device, nullptr) << error;
        const glm::ivec2 fitted = glm::min(wanted, glm::ivec2(usable.w, usable.h));
        EXPECT_EQ(device->windowedSize(), fitted) << "kept for the next run";
        EXPECT_EQ(device->screenSize(), fitted);
    }
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}
