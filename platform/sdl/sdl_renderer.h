#pragma once
// Draws a scene with an SDL_Renderer: the world through the main view (sprite renderers and
// particles by sorting order, then enumeration order), the UI canvases on top, then the
// advertising overlays and notices. Works with any SDL_Renderer, so tests draw into a software
// renderer on a plain surface and read the pixels back.
#include <SDL.h>
#include <SDL_ttf.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <glm/glm.hpp>

#include "platform/render.h"
#include "platform/sdl/world_picture.h"
#include "platform/ui.h"

namespace platform {
class Scene;
class ParticleEffect;
}  // namespace platform

namespace platform::sdl {

struct RenderStats {
    long frames = 0;
    long spriteDraws = 0;     // sprite renderers drawn, all frames
    long particleDraws = 0;
    long uiDraws = 0;
    long textRenders = 0;     // texts rasterised by SDL_ttf (cache misses), all frames
    long textureLoads = 0;    // sprites rasterised
    long worldsKept = 0;      // frames whose world was copied from the kept picture
    long framesRepeated = 0;  // frames not drawn: the screen already showed them
};

class Renderer {
public:
    explicit Renderer(SDL_Renderer* renderer);
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // The TTF font for UI text; without one, text is not drawn (a notice says so).
    bool setFont(const std::string& path);
    bool hasFont() const { return !fontPath_.empty(); }
    // The UI font: content/fonts/DejaVuSans.ttf (or any .ttf there), else the build's copy.
    static std::string findFont(const std::string& contentDir);

    // Clears and draws the world and the UI for an output of that size (no present). While the
    // world is frozen, a frame whose UI and `overlays` (a key of what the caller draws on top)
    // are those of the frame drawn last is not drawn at all: false then, and the screen still
    // shows it.
    bool drawScene(Scene& scene, glm::ivec2 output, uint64_t overlays = 0);
    // The screen no longer shows the last frame drawn (exposed, presented elsewhere).
    void forgetShownFrame() { shownKnown_ = false; }
    // The banner strip and the full-screen ad card of the advertising service.
    void drawAds(glm::ivec2 output);
    // Short messages stacked at the top of the screen.
    // The "turn your phone" screen over everything (a portrait screen).
    void drawTurnScreen(glm::ivec2 out);
    void drawUIItems(Scene& scene, glm::ivec2 out);
    void drawNotices(const std::vector<std::string>& lines, glm::ivec2 output);

    // Controls of the full-screen ad as last drawn (x, y, w, h in pixels; zero when absent).
    glm::vec4 adCloseRect{0.0f};
    glm::vec4 adSkipRect{0.0f};

    // The kept world picture is lost (the renderer's targets were reset): draw it again.
    void forgetWorldPicture() {
        worldPicture_.forget();
        shownKnown_ = false;
    }

    const RenderStats& stats() const { return stats_; }
    SDL_Renderer* sdl() const { return r_; }

private:
    struct SpriteTex {
        SDL_Texture* normal = nullptr;
        SDL_Texture* white = nullptr;
        float density = 0.0f;
        bool failed = false;
        Uint8 mod[4] = {255, 255, 255, 255};
        Uint8 whiteAlpha = 255;
    };
    struct TextTex {
        uint64_t serial = 0;
        uint32_t version = 0;
        int pixelSize = 0;
        int wrap = 0;
        TextAlign align = TextAlign::Center;
        SDL_Texture* tex = nullptr;
        glm::ivec2 size{0};
        long lastFrame = 0;
    };
    struct Label {
        std::string text;
        int pixelSize = 0;
        SDL_Texture* tex = nullptr;
        glm::ivec2 size{0};
        long lastFrame = 0;
    };
    struct WorldItem {
        int order;
        uint32_t seq;
        const Entity* entity;
        const SpriteRenderer* sprite;
        const ParticleEffect* particles;
    };

    SpriteTex* texture(const Sprite& s, bool white);
    SDL_Surface* rasterise(const Sprite& s, float density);
    TTF_Font* font(int pixelSize);
    const TextTex* text(const UIText& t, int pixelSize, int wrap);
    // A cached single line of text (overlays, notices).
    const Label* label(std::string_view text, int pixelSize);
    void drawSpriteRenderer(const Entity& e, const SpriteRenderer& r, glm::vec2 viewCenter, float ppu, glm::ivec2 out);
    void drawParticles(const ParticleEffect& fx, glm::vec2 viewCenter, float ppu, glm::ivec2 out);
    void drawSprite(const Sprite& s, bool white, Color c, glm::vec2 screenPos, glm::vec2 sizePx, float angleDeg,
                    bool flip, glm::vec2 pivot);
    void drawUI(Scene& scene, glm::ivec2 output);
    void fillRect(glm::vec4 rect, Color c);
    void drawLabel(std::string_view text, int pixelSize, glm::vec2 center, Color c);
    void collectGarbage();
    // The key of the world as about to be drawn (items_ collected and sorted).
    uint64_t worldKey(glm::vec2 viewCenter, float ppu, Color background, glm::ivec2 out) const;
    // The kept world picture at that size; null when the renderer cannot draw into textures.
    SDL_Texture* keptPicture(glm::ivec2 out);
    // The key of the UI as about to be drawn.
    uint64_t uiKey(Scene& scene, glm::ivec2 out) const;

    SDL_Renderer* r_;
    std::string fontPath_;
    std::unordered_map<int, TTF_Font*> fonts_;
    std::unordered_map<const Sprite*, SpriteTex> sprites_;
    std::unordered_map<const UIText*, TextTex> texts_;
    std::vector<Label> labels_;
    std::vector<WorldItem> items_;
    float density_ = 1.0f;
    WorldPicture worldPicture_;
    SDL_Texture* picture_ = nullptr;
    glm::ivec2 pictureSize_{0};
    bool canKeepPicture_ = true;
    double lastClock_ = -1.0;
    bool shownKnown_ = false;
    uint64_t shownKey_ = 0;
    RenderStats stats_;
    bool ttfOwned_ = false;
};

}  // namespace platform::sdl
