#include "platform/sdl/sdl_device.h"

#include <SDL_image.h>

#include <algorithm>
#include <cmath>
#include <functional>

#include "platform/ads/ads.h"
#include "platform/base/log.h"
#include "platform/core/scene.h"
#include "platform/sdl/renderer_choice.h"
#include "platform/ui/ui.h"
#include "platform/sdl/window_icon.h"

namespace platform::sdl {

namespace {
constexpr Uint64 kNoticeMs = 4000;
constexpr size_t kMaxNotices = 4;

// The game's icon in the title bar and the task switcher (a desktop entry's icon reaches only
// menus, and a build folder has none).
void setWindowIcon(SDL_Window* window) {
#if !defined(__ANDROID__) && !defined(__EMSCRIPTEN__)
    SDL_Surface* icon = IMG_Load_RW(SDL_RWFromConstMem(kWindowIconPng, int(sizeof kWindowIconPng)), 1);
    if (!icon) {
        log::warning(std::string("cannot read the window's icon: ") + IMG_GetError());
        return;
    }
    SDL_SetWindowIcon(window, icon);
    SDL_FreeSurface(icon);
#endif
}
}  // namespace

std::unique_ptr<SdlDevice> SdlDevice::open(const DeviceOptions& options, std::string& error) {
    std::unique_ptr<SdlDevice> d(new SdlDevice());
    SDL_SetHint(SDL_HINT_ORIENTATIONS, "LandscapeLeft LandscapeRight");
    // The game reads fingers and the mouse separately; no synthetic copies of either.
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    SDL_SetHint(SDL_HINT_ANDROID_TRAP_BACK_BUTTON, "1");
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
    if (!SDL_WasInit(SDL_INIT_VIDEO)) {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
            error = std::string("cannot start SDL video: ") + SDL_GetError();
            return nullptr;
        }
        d->ownsSdl_ = true;
    }
    // Without a display SDL falls back to a driver that draws nowhere; unless the user asked
    // for one, that is a mistake to report rather than an invisible game to run.
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver) log::info(std::string("video driver: ") + driver);
    if (std::string why = noDisplayError(driver ? driver : "", SDL_getenv("SDL_VIDEODRIVER")); !why.empty()) {
        error = why;
        return nullptr;
    }
    Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (options.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    // A size kept from a bigger screen (or written by hand) opens no bigger than the display's
    // usable area: a window far past the screen draws at a frame a second, and is kept again.
    glm::ivec2 size = options.size;
    SDL_Rect usable{};
    if (SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.w > 0 && usable.h > 0) {
        size = glm::min(size, glm::ivec2(usable.w, usable.h));
        if (size != options.size) {
            log::info("the window's kept size " + std::to_string(options.size.x) + "x" + std::to_string(options.size.y) +
                      " is fitted to the display: " + std::to_string(size.x) + "x" + std::to_string(size.y));
        }
    }
    auto createWindow = [&] {
        return SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, size.x, size.y,
                                flags);
    };
    d->window_ = createWindow();
    if (!d->window_) {
        error = std::string("cannot open a window: ") + SDL_GetError();
        return nullptr;
    }
    SDL_SetWindowMinimumSize(d->window_, 320, 180);
    setWindowIcon(d->window_);
    // Game pads are optional: without the subsystem the game plays on without them.
    if (!SDL_WasInit(SDL_INIT_GAMECONTROLLER) && SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0) d->ownsPads_ = true;
    d->options_ = options;
    d->options_.size = size;
    d->windowedSize_ = size;
    if (!options.deferRenderer && !d->createRenderer(error)) return nullptr;
    return d;
}

bool SdlDevice::createRenderer(std::string& error) {
    if (sdlRenderer_) return true;
    const DeviceOptions& options = options_;
    Uint32 flags = SDL_GetWindowFlags(window_) & (SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI |
                                                  SDL_WINDOW_FULLSCREEN_DESKTOP);
    auto createWindow = [&] {
        int w = options.size.x, h = options.size.y;
        SDL_GetWindowSize(window_, &w, &h);
        return SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h, flags);
    };
    const Uint32 vsync = options.vsync ? SDL_RENDERER_PRESENTVSYNC : 0;
    bool software = options.software, checkAccelerated = options.checkAccelerated;
    if (options.chooseRenderer) options.chooseRenderer(software, checkAccelerated);
    if (!software) sdlRenderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED | vsync);
    if (sdlRenderer_ && checkAccelerated) {
        acceleratedDrawnBy_ = drawnBy(sdlRenderer_);
        if (isSoftwareRasteriser(acceleratedDrawnBy_)) {
            log::info("the accelerated renderer is " + acceleratedDrawnBy_ +
                      ", a software rasteriser: drawing with the software renderer instead");
            SDL_DestroyRenderer(sdlRenderer_);
            sdlRenderer_ = nullptr;
            // The window was remade for OpenGL; a fresh one takes the software renderer's surface.
            SDL_Window* fresh = createWindow();
            SDL_DestroyWindow(window_);
            window_ = fresh;
            if (!window_) {
                error = std::string("cannot open a window: ") + SDL_GetError();
                return false;
            }
            SDL_SetWindowMinimumSize(window_, 320, 180);
            setWindowIcon(window_);
            passedOver_ = true;
        }
    }
    if (!sdlRenderer_) {
        if (!software && !passedOver_)
            log::info(std::string("no accelerated renderer (") + SDL_GetError() + "), drawing in software");
        // Software drawing goes straight to the window (X shared memory and the like): left to
        // itself SDL backs the window with an OpenGL texture, which on a machine without a GPU
        // loads a second, software OpenGL rasteriser (tens of MiB and most of a core).
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        sdlRenderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
        software_ = true;
    }
    if (!sdlRenderer_) {
        error = std::string("cannot create a renderer: ") + SDL_GetError();
        return false;
    }
    SDL_RendererInfo info;
    if (SDL_GetRendererInfo(sdlRenderer_, &info) == 0) {
        vsync_ = (info.flags & SDL_RENDERER_PRESENTVSYNC) != 0;
        software_ = (info.flags & SDL_RENDERER_SOFTWARE) != 0 || software_;
        log::info(std::string("renderer: ") + info.name + (vsync_ ? ", vsync" : ", no vsync"));
    }
    renderer_ = std::make_unique<Renderer>(sdlRenderer_);
    const std::string font = Renderer::findFont(options.contentDir);
    if (font.empty() || !renderer_->setFont(font))
        notice("No UI font found (content/fonts, or Debian's fonts-dejavu-core): texts are not shown");
    return true;
}

SdlDevice::~SdlDevice() {
    renderer_.reset();
    if (sdlRenderer_) SDL_DestroyRenderer(sdlRenderer_);
    if (window_) SDL_DestroyWindow(window_);
    input_.closePads();  // before their subsystem goes
    if (ownsPads_) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    if (ownsSdl_) SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
}

glm::vec4 SdlDevice::safeInsets(glm::ivec2 screen) const {
#ifdef __ANDROID__
    // SDL 2 tells nothing of the cut-out: keep clear of where phones of this shape have one.
    return ui::phoneSafeInsets(screen);
#else
    return glm::vec4(0.0f);  // a desktop window has no cut-out
#endif
}

int SdlDevice::refreshRate() const {
    SDL_DisplayMode mode;
    const int display = SDL_GetWindowDisplayIndex(window_);
    if (display < 0 || SDL_GetCurrentDisplayMode(display, &mode) != 0) return 0;
    return mode.refresh_rate;
}

glm::ivec2 SdlDevice::screenSize() const {
    int w = 0, h = 0;
    // Before the renderer is made (a deferred one), the window's size in pixels.
    if (sdlRenderer_) SDL_GetRendererOutputSize(sdlRenderer_, &w, &h);
    else if (window_) SDL_GetWindowSizeInPixels(window_, &w, &h);
    if (w <= 0 || h <= 0) return {1280, 720};
    return {w, h};
}

void SdlDevice::handleWindowEvent(const SDL_Event& e, AppEvents& events) {
    auto toBackground = [&] {
        // Touches held when the app loses the screen are cancelled, never ended.
        input_.cancelAll();
        if (!background_) events.background = true;
        background_ = true;
    };
    switch (e.type) {
        case SDL_APP_WILLENTERBACKGROUND:
        case SDL_APP_DIDENTERBACKGROUND:
            toBackground();
            hidden_ = true;  // no drawing at all in the background (phones drop the surface)
            break;
        case SDL_APP_WILLENTERFOREGROUND:
            break;  // still suspended until the app is in the foreground
        case SDL_APP_DIDENTERFOREGROUND:
            background_ = hidden_ = false;
            if (renderer_) renderer_->forgetShownFrame();  // a new surface: draw it whole
            break;
        case SDL_WINDOWEVENT:
            switch (e.window.event) {
                case SDL_WINDOWEVENT_RESIZED:
                    // Resized from outside (the player, the window manager), not SDL's own
                    // report of a full-screen change, which can come after the change is over.
                    if (!fullscreen() && e.window.data1 > 0 && e.window.data2 > 0)
                        windowedSize_ = {e.window.data1, e.window.data2};
                    if (renderer_) renderer_->forgetShownFrame();
                    break;
                case SDL_WINDOWEVENT_EXPOSED:
                case SDL_WINDOWEVENT_SIZE_CHANGED:
                    if (renderer_) renderer_->forgetShownFrame();  // the window needs its picture again
                    break;
                case SDL_WINDOWEVENT_FOCUS_LOST:
                    toBackground();  // the frozen frame is still drawn while the window is seen
                    break;
                case SDL_WINDOWEVENT_MINIMIZED:
                case SDL_WINDOWEVENT_HIDDEN:
                    toBackground();
                    hidden_ = true;
                    break;
                case SDL_WINDOWEVENT_FOCUS_GAINED:
                case SDL_WINDOWEVENT_RESTORED:
                case SDL_WINDOWEVENT_SHOWN:
                    background_ = hidden_ = false;
                    if (renderer_) renderer_->forgetShownFrame();
                    break;
                default:
                    break;
            }
            break;
        default:
            break;
    }
}

void SdlDevice::poll(InputState& input, AppEvents& events) {
    const glm::ivec2 drawable = screenSize();
    int ww = 0, wh = 0;
    SDL_GetWindowSize(window_, &ww, &wh);
    const glm::vec2 windowToPixels{ww > 0 ? float(drawable.x) / float(ww) : 1.0f,
                                   wh > 0 ? float(drawable.y) / float(wh) : 1.0f};
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        switch (e.type) {
            case SDL_QUIT:
            case SDL_APP_TERMINATING:
                events.quit = true;
                break;
            case SDL_APP_LOWMEMORY:
                events.lowMemory = true;
                break;
            case SDL_APP_WILLENTERBACKGROUND:
            case SDL_APP_DIDENTERBACKGROUND:
            case SDL_APP_WILLENTERFOREGROUND:
            case SDL_APP_DIDENTERFOREGROUND:
            case SDL_WINDOWEVENT:
                handleWindowEvent(e, events);
                break;
            case SDL_RENDER_TARGETS_RESET:
            case SDL_RENDER_DEVICE_RESET:
                if (renderer_) renderer_->forgetWorldPicture();  // what the kept picture held is gone
                break;
            case SDL_FINGERDOWN:
            case SDL_MOUSEBUTTONDOWN:
                // A touch on a window in the background brings it back.
                background_ = hidden_ = false;
                input_.handle(e, windowToPixels, drawable);
                break;
            default:
                input_.handle(e, windowToPixels, drawable);
                break;
        }
    }
    events.suspended = background_;
    if (background_) {
        // Nothing reaches the game in the background. Touches cancelled on the way out are kept
        // and read as cancelled in the first frame back.
        input.touchCount = 0;
        input_.clearKeys();
        return;
    }
    input_.frame(input, drawable);
    if (input.keyDown[int(Key::F11)]) toggleFullscreen();
    routeToAd(input);
}

void SdlDevice::routeToAd(InputState& input) {
    if (!ads::fullscreen().active || !renderer_) return;
    // A full-screen ad owns the screen: its controls take the taps, the game sees none.
    auto inside = [](glm::vec4 r, glm::vec2 p) {
        return r.z > 0 && p.x >= r.x && p.y >= r.y && p.x < r.x + r.z && p.y < r.y + r.w;
    };
    for (int i = 0; i < input.touchCount; ++i) {
        const Touch& t = input.touches[i];
        if (t.phase != TouchPhase::Ended) continue;
        if (inside(renderer_->adCloseRect, t.position)) ads::pressClose();
        else if (inside(renderer_->adSkipRect, t.position)) ads::pressSkip();
    }
    input.touchCount = 0;
    for (bool& k : input.keyDown) k = false;
}

void SdlDevice::render(Scene& scene) {
    presented_ = false;
    if (!renderer_) return;
    if (hidden_) {
        // Nothing is seen; the loop waits for the window to return, which then needs its picture
        // again (a phone gives it a new surface).
        renderer_->forgetShownFrame();
        return;
    }
    const glm::ivec2 out = screenSize();
    if (ui::portrait(out)) {
        renderer_->drawTurnScreen(out);
        renderer_->drawNotices(liveNotices(), out);
        SDL_RenderPresent(sdlRenderer_);
        renderer_->forgetShownFrame();
        presented_ = true;
        return;
    }
    // What is drawn over the scene, as a key: a frozen frame under the same ads and notices is
    // not drawn again.
    const std::vector<std::string>& notices = liveNotices();
    PictureKey overlays;
    const ads::BannerState& banner = ads::banner();
    const ads::FullscreenState& ad = ads::fullscreen();
    overlays.add(uint64_t(banner.visible) | uint64_t(banner.position) << 1 | uint64_t(ad.active) << 8 |
                 uint64_t(ad.kind) << 9 | uint64_t(ad.canClose) << 12 | uint64_t(ad.canSkip) << 13);
    overlays.add(uint64_t(int(std::ceil(std::max(0.0f, ad.secondsLeft)))));
    for (const std::string& n : notices) overlays.add(uint64_t(std::hash<std::string>{}(n)));
    if (!renderer_->drawScene(scene, out, overlays.value())) return;
    renderer_->drawAds(out);
    renderer_->drawNotices(notices, out);
    SDL_RenderPresent(sdlRenderer_);
    presented_ = true;
}

const std::vector<std::string>& SdlDevice::liveNotices() {
    const Uint64 now = SDL_GetTicks64();
    const size_t before = notices_.size();
    notices_.erase(std::remove_if(notices_.begin(), notices_.end(), [now](const Notice& n) { return n.until <= now; }),
                   notices_.end());
    if (notices_.size() != before || noticesChanged_) {
        noticeLines_ = problems_;
        for (const Notice& n : notices_) noticeLines_.push_back(n.text);
        noticesChanged_ = false;
    }
    return noticeLines_;
}

void SdlDevice::notice(const std::string& message) {
    log::info("notice: " + message);
    // A message of several lines shows its first line (the log has the rest), and the line after
    // a heading that ends in a colon.
    std::string line = message.substr(0, message.find('\n'));
    if (!line.empty() && line.back() == ':' && line.size() < message.size()) {
        std::string next = message.substr(line.size() + 1);
        next = next.substr(0, next.find('\n'));
        next.erase(0, next.find_first_not_of(' '));
        line += " " + next;
    }
    for (Notice& n : notices_)
        if (n.text == line) {
            n.until = SDL_GetTicks64() + kNoticeMs;
            return;
        }
    if (notices_.size() == kMaxNotices) notices_.erase(notices_.begin());
    notices_.push_back(Notice{line, SDL_GetTicks64() + kNoticeMs});
    noticesChanged_ = true;
}

void SdlDevice::setProblems(std::vector<std::string> lines) {
    // A line is cut to what the screen's width holds at the notices' size; the log has it whole.
    constexpr size_t kWidest = 100, kMost = 12;
    problems_.clear();
    for (size_t i = 0; i < lines.size() && i < kMost; ++i) {
        const std::string& l = lines[i];
        size_t cut = kWidest - 3;
        while (cut > 0 && cut < l.size() && (static_cast<unsigned char>(l[cut]) & 0xC0) == 0x80) --cut;  // whole letters
        problems_.push_back(l.size() > kWidest ? l.substr(0, cut) + "..." : l);
    }
    if (lines.size() > kMost) problems_.push_back("... and " + std::to_string(lines.size() - kMost) + " more (see autogun check)");
    noticesChanged_ = true;
}

bool SdlDevice::openUrl(const std::string& url) {
    if (url.rfind("https://", 0) != 0) {
        log::warning("refused to open a URL that is not https");
        return false;
    }
    if (SDL_OpenURL(url.c_str()) != 0) {
        log::warning(std::string("cannot open the URL: ") + SDL_GetError());
        return false;
    }
    return true;
}

void SdlDevice::toggleFullscreen() {
    SDL_SetWindowFullscreen(window_, fullscreen() ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
}

bool SdlDevice::fullscreen() const {
    return (SDL_GetWindowFlags(window_) & (SDL_WINDOW_FULLSCREEN | SDL_WINDOW_FULLSCREEN_DESKTOP)) != 0;
}

}  // namespace platform::sdl
