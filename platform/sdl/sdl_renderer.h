#pragma once
// Draws a scene with an SDL_Renderer: the world through the main view (sprite renderers and
// particles by sorting order, then enumeration order), the UI canvases on top, then the
// advertising overlays and notices. Works with any SDL_Renderer, so tests draw into a software
// renderer on a plain surface and read the pixels back.
//
//   Renderer(sdlRenderer[, surface])         draws with that SDL_Renderer (on that surface)
//   renderer.setFont(path), findFont(dir)    the UI font
//   renderer.drawScene(scene, output)        the world and the UI (false: the screen shows it already)
//   renderer.drawAds(output), drawNotices(lines, output)   overlays on top
//   renderer.stats()                         what was drawn, counted over all frames
#include <SDL.h>
#include <SDL_ttf.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <glm/glm.hpp>

#include "platform/render/render.h"
#include "platform/sdl/world_picture.h"
#include "platform/ui/ui.h"

namespace platform {
class Scene;
class ParticleEffect;
struct Particle;
}  // namespace platform

namespace platform::sdl {

struct RenderStats {
    long frames = 0;
    long spriteDraws = 0;     // sprite renderers drawn, all frames
    long particleDraws = 0;
    long uiDraws = 0;
    long textRenders = 0;     // texts rasterised by SDL_ttf (cache misses), all frames
    long textureLoads = 0;    // sprites rasterised
    long chunkBuilds = 0;     // tile chunks drawn into their cached texture, all frames
    long chunkDraws = 0;      // cached tile chunks copied to the screen, all frames
    long batches = 0;         // SDL_RenderGeometry calls for sprites that share a texture
    long batchedSprites = 0;  // sprites and particles drawn inside those calls
    long worldsKept = 0;      // frames whose world was copied from the kept picture
    long framesRepeated = 0;  // frames not drawn: the screen already showed them
    long turnedDraws = 0;     // turned sprites drawn, all frames
    long turnedCopied = 0;    // of those, drawn from a kept turned copy
    long ownBlits = 0;        // copies, blends and fills put on the screen by the renderer itself
};

class Renderer {
public:
    // `surface`: the one a software renderer made by SDL_CreateSoftwareRenderer draws on (a
    // window's own is found without it). Knowing it, the renderer puts the plain copies and
    // blends of each frame onto it itself, with the same pixels SDL's blitters give.
    explicit Renderer(SDL_Renderer* renderer, SDL_Surface* surface = nullptr);
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // The TTF font for UI text; without one, text is not drawn (a notice says so).
    bool setFont(const std::string& path);
    bool hasFont() const { return !fontPath_.empty(); }
    // The UI font: content/fonts/DejaVuSans.ttf (or any .ttf there), else the system's DejaVu Sans.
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
    // The "turn your phone" screen over everything (a portrait screen).
    void drawTurnScreen(glm::ivec2 out);
    void drawUIItems(Scene& scene, glm::ivec2 out);
    // Short messages stacked at the top of the screen.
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

    // Draws every sprite and tile on its own (no cached tile layers, no batches): the slow
    // reference that tests compare the fast path with.
    void setReferenceDrawing(bool on) { reference_ = on; }
    // Cached tile chunks that hold a texture.
    size_t chunkTextures() const;

private:
    // A large picture that is mostly clear or of one colour (a turret's reach painted on the
    // floor) kept as spans per row instead of a texture: clear pixels are not kept at all, and
    // a run of one colour is kept once. Only the renderer's own blits draw it.
    struct Span {
        uint16_t x = 0, n = 0;
        bool same = false;  // n pixels of colour `at`, else n pixels from pixels[at]
        uint32_t at = 0;
    };
    struct Spans {
        std::vector<Span> spans;
        std::vector<uint32_t> rows;  // the first span of each row, and one past the last
        std::vector<Uint32> pixels;
        size_t bytes() const { return spans.size() * sizeof(Span) + rows.size() * 4 + pixels.size() * 4; }
    };
    // A texture and the modulation last set on it (a batch leaves it unknown); on the software
    // renderer, where its pixels are (straight ARGB, blended), so that a frame can copy them.
    struct Tex {
        SDL_Texture* tex = nullptr;
        bool known = false;
        Uint8 mod[4] = {255, 255, 255, 255};
        const Uint32* px = nullptr;
        int pitch = 0, w = 0, h = 0;
        std::shared_ptr<const Spans> spans;  // instead of a texture
    };
    // A sprite already scaled (and mirrored) to the size it is drawn at, made once the same
    // size was asked for a few times: the software renderer then copies its pixels instead of
    // scaling them again at every draw.
    // A copy of a texture's pixels with a steady tint or alpha multiplied in: a draw without
    // modulation takes the software renderer's fast blend.
    struct Tinted {
        int w = 0, h = 0;  // of the texture it is made from
        Tex tex;
        Uint8 tint[4] = {255, 255, 255, 255};
        Uint8 asking[4] = {255, 255, 255, 255};
        int asked = 0;
        void release() {
            if (tex.tex) SDL_DestroyTexture(tex.tex);
            tex = Tex{};
        }
    };
    struct Scaled : Tex {
        int w = 0, h = 0;
        bool white = false, flip = false;
        int asked = 0;
        long lastUsed = -1;
        Tinted tinted;
    };
    // A sprite snapped to whole pixels at a scale that is not whole comes out a pixel wider or
    // taller depending on where it stands: four sizes, each plain, white, or mirrored.
    // Particles (of every size between their start and end) and UI images keep to the first
    // few, as they always did.
    static constexpr int kScaledPerSprite = 16;
    static constexpr int kScaledForEffects = 6;
    struct SpriteTex {
        Tex normal, white;
        int w = 0, h = 0;  // as rasterised
        float density = 0.0f;
        bool failed = false;
        std::array<Scaled, kScaledPerSprite> scaled;
    };
    // Where the world lands on screen this frame: `ppu` screen pixels per world unit, and the
    // screen position of the world's pixel grid (world origin, y down), in whole pixels so
    // that cached tiles and sprites drawn on their own meet the same pixels.
    struct Frame {
        float ppu = 1.0f;
        glm::ivec2 out{0};
        glm::ivec2 offset{0};
    };
    // One sprite as submitted: a texture, its modulation and a rect in whole pixels (of the
    // world's pixel grid until it is moved onto the screen or into a chunk).
    // A sprite already turned (and scaled, mirrored) as a draw asked for it, at one exact angle:
    // a bullet keeps its angle for its whole flight, so the software renderer copies these pixels
    // instead of turning the sprite again at every draw. Untinted draws only.
    struct Turned {
        uint64_t hash = 0;            // of what follows, looked at first
        SDL_Texture* from = nullptr;  // the texture it was turned from
        Tex copy;
        int w = 0, h = 0;             // the drawn size before turning
        double angle = 0.0;
        SDL_FPoint center{0, 0};
        bool flip = false;
        SDL_Point offset{0, 0};  // where the unturned rect's corner sits in the copy
        SDL_Point size{0, 0};
        int asked = 0;
        long lastUsed = 0;
    };
    struct Quad {
        Tex* tex = nullptr;
        Uint8 mod[4] = {255, 255, 255, 255};
        SDL_FRect dst{0, 0, 0, 0};
        double angle = 0.0;       // degrees, as SDL_RenderCopyEx takes them
        SDL_FPoint center{0, 0};  // the pivot, in dst
        bool flip = false;
        SDL_Texture* texture() const { return tex->tex; }
        // The pixels it may touch (a turned sprite: any turn about its pivot).
        SDL_Rect bounds() const;
    };
    // A tile of a cached layer, as it was when the layer was laid out.
    struct TileRec {
        uint32_t slot = 0, gen = 0;  // the entity
        uint64_t look = 0;           // sprite, colour, material, flip, shown
        uint64_t place = 0;          // the transform versions of the entity and its ancestors
        bool shown = false;
        Quad quad;
    };
    // Pixels per side of a cached chunk. Our own copies cost little per chunk: 128, so that
    // fewer pixels off the screen's edges are held, and more of the screen takes the one stacked
    // chunk of its cell. Through SDL few, large copies (smaller ones cost more per pixel on the
    // software renderer, and vary with where the allocator puts them): 256.
    int chunk_ = 256;
    struct Chunk {
        SDL_Texture* tex = nullptr;
        const Uint32* px = nullptr;  // its pixels, on the software renderer
        int pitch = 0;
        uint64_t key = 0;    // what its tiles look like now
        uint64_t built = 0;  // what they looked like when the texture was drawn
        bool opaque = false, empty = false;
        bool opaqueTex = false;  // its texture has the screen's format (no alpha channel)
        long lastDrawn = 0;
        std::vector<uint32_t> tiles;  // indices in the layer, in draw order
    };
    // A run of tiles that sort next to each other with nothing else between them, drawn from
    // chunk textures.
    struct TileLayer {
        uint32_t slot = 0, gen = 0;  // its first tile
        bool used = false;
        // The first thing drawn over the background: its chunks hold the background too, so
        // they are opaque and copied without blending.
        bool base = false;
        Uint32 background = 0;
        float ppu = 0.0f, density = 0.0f;
        std::vector<TileRec> tiles;
        std::unordered_map<uint64_t, Chunk> chunks;  // by chunk column and row
        // On the base layer: chunks of every tile layer of the frame composed over the
        // background, drawn where nothing that sorts between the layers touches the chunk.
        std::unordered_map<uint64_t, Chunk> stacked;
    };
    // A run of tiles in this frame's draw order and the layer that draws it.
    struct Run {
        size_t begin = 0, end = 0;
        size_t layer = 0;
    };
    struct TextTex {
        uint64_t serial = 0;
        uint32_t version = 0;
        int pixelSize = 0;
        int wrap = 0;
        TextAlign align = TextAlign::Center;
        SDL_Texture* tex = nullptr;
        const Uint32* px = nullptr;  // its pixels, on the software renderer
        int pitch = 0;
        glm::ivec2 size{0};        // as laid out
        glm::ivec4 inked{0};       // the part the texture holds: x, y, w, h within `size`
        long lastFrame = 0;
        Tinted tinted;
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
        bool tile;
    };

    // A texture of those pixels (ARGB8888 unless told); on the software renderer one whose
    // pixels `into` keeps a pointer to (there the texture is a plain surface in memory).
    SDL_Texture* makeTexture(int w, int h, const void* pixels, int pitch, Tex* into, Uint32 format = SDL_PIXELFORMAT_ARGB8888);
    // The surface this frame draws on when the renderer puts pixels there itself; null: SDL
    // draws everything.
    SDL_Surface* screenNow();
    // Copies or blends pixels onto the screen as SDL's copy of an unscaled, unturned texture to
    // `dst` would; false when the screen is not at hand (SDL draws it then).
    bool blitDirect(const Uint32* px, int pitch, int w, int h, bool blend, const SDL_FRect& dst, const Uint8* mod);
    bool drawDirect(const Tex& t, const SDL_FRect& dst, const Uint8* mod) {
        if (t.spans) return blitSpans(*t.spans, t.w, t.h, dst, mod);
        return t.px && blitDirect(t.px, t.pitch, t.w, t.h, true, dst, mod);
    }
    bool blitSpans(const Spans& s, int w, int h, const SDL_FRect& dst, const Uint8* mod);
    // The screen takes its pixels directly now (none of a texture's for the kept picture).
    bool screenHere() const { return screen_ && !SDL_GetRenderTarget(r_); }
    // A quad the screen takes directly: not turned or mirrored, at its texture's size.
    bool direct(const Quad& q) const {
        return screen_ && (q.tex->px || q.tex->spans) && q.angle == 0.0 && !q.flip && int(q.dst.w) == q.tex->w &&
               int(q.dst.h) == q.tex->h;
    }
    SpriteTex* texture(const Sprite& s, bool white);
    void release(SpriteTex& t);
    // The scaled copy of a sprite for a draw of that size, when there is one (null: scale the
    // sprite itself).
    Scaled* scaledFor(SpriteTex& t, bool white, bool flip, int w, int h, int slots = kScaledPerSprite);
    bool makeScaled(Tex& base, Scaled& s);
    // Copies this large or larger (in pixels) are kept as spans when that takes at most half
    // the memory.
    static constexpr int kSpansFrom = 256 * 256;
    static Spans spansOf(const std::vector<Uint32>& pixels, int w, int h);
    // A quad of a scaled copy takes the copy with its modulation multiplied in, when the same
    // modulation has been asked for a few times.
    void useTinted(Tinted& t, Quad& q);
    // A texture's pixels as they are (straight ARGB), drawn into a target and read back.
    bool readBack(SDL_Texture* tex, int w, int h, std::vector<Uint32>& pixels);
    SDL_Surface* rasterise(const Sprite& s, float density);
    TTF_Font* font(int pixelSize);
    TextTex* text(const UIText& t, int pixelSize, int wrap);
    // A cached single line of text (overlays, notices).
    const Label* label(std::string_view text, int pixelSize);
    // The world through the view: tile layers, sprites and particles in draw order.
    void drawWorld(const view::Frame& frame);
    // A sprite renderer's quad in the world's pixel grid; false when it has nothing to draw.
    // `scaledCopy`: a scaled copy may be used (not for tiles, whose quads outlive the frame).
    bool place(const Entity& e, const SpriteRenderer& r, float ppu, Quad& q, bool scaledCopy);
    void drawParticles(const ParticleEffect& fx, const Frame& f);
    // Draws now (reference) or adds to the batch of its texture.
    void submit(const Quad& q);
    void drawQuad(const Quad& q);
    void flushBatch();
    // Tiles (sdl_tile_layers.cpp).
    // The layer of a run, laid out again when its tiles changed.
    size_t prepareRun(const WorldItem* begin, const WorldItem* end, const Frame& f, bool base);
    // Marks the chunks that things sorting between tile layers touch (not stacked there).
    void markBetween(const Frame& f);
    void touch(const SDL_Rect& worldPixels);
    void drawRun(size_t run, const Frame& f);
    void clearNow();
    void layOut(TileLayer& layer, const WorldItem* begin, const WorldItem* end, float ppu);
    // Draws the tiles that these layers have in chunk (cx, cy) into the chunk's texture.
    void buildChunk(Chunk& c, uint64_t key, const TileLayer* const* layers, size_t count, bool opaque, int cx, int cy);
    bool particleQuad(const Particle& p, const Sprite* fallback, const Frame& f, Quad& q);
    void endTileFrame();
    void freeChunk(Chunk& c);
    // A chunk its cell has shown the other of its twin (stacked or own) instead of for a while.
    void idleTwin(Chunk& c);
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
    SDL_Surface* surface_ = nullptr;  // as given
    SDL_Surface* screen_ = nullptr;   // while a scene is drawn, when its pixels are ours to set
    bool ownBlits_ = false;           // software rendering, with SDL's x86 blitters to match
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
    static constexpr size_t kTurnedCopies = 256;
    std::vector<Turned> turned_;
    long turnedLoads_ = -1;  // textureLoads when the copies were last known good
    bool drawTurned(const Quad& q);
    bool makeTurned(Turned& t, const Quad& q);
    // A turned quad of a texture at its own size, turned as SDL's software renderer turns it;
    // false when its pixels are not at hand or SDL turns it another way.
    bool turnNow(const Quad& q, SDL_Rect& at, std::vector<Uint32>& pixels);
    // Turns it and blends it onto the screen directly (a gun whose aim changes every frame).
    bool turnDirect(const Quad& q);
    std::vector<Uint32> turnPixels_;
    std::vector<Uint32> spanRow_;  // a run of one colour, spelled out for the blend
    // A texture drawn at another size (a particle that grows): stretched by SDL's own linear
    // stretch into a kept surface, then blended directly, as SDL would stretch and blend it.
    bool stretchDirect(const Quad& q);
    static constexpr int kStretchedAtMost = 256 * 256;  // pixels
    SDL_Surface* stretched_ = nullptr;
    std::unordered_map<const Uint32*, SDL_Surface*> stretchFrom_;  // surfaces over textures' pixels
    void forgetTurned();
    bool ttfOwned_ = false;
    bool reference_ = false;
    bool canTarget_ = false;  // the renderer draws into textures (chunks, scaled copies)
    // The screen's own pixel format, for pictures with no see-through pixel: a copy between
    // equal formats is a plain memory copy on the software renderer, while an alpha channel on
    // one side only costs a pass over every pixel.
    Uint32 opaqueFormat_ = SDL_PIXELFORMAT_RGB888;
    // Scaled and tinted copies spare SDL's software renderer a scaling or modulating blend; a
    // GPU (or a rasteriser behind OpenGL) does either at no cost, and a copy would only take
    // memory and read pixels back.
    bool copies_ = false;
    // The frame's background colour, and whether it is still to be cleared to (a base tile
    // layer that covers the screen makes the clear needless).
    SDL_Color background_{0, 0, 0, 255};
    bool clearPending_ = false;
    // The batch being gathered: quads of one texture, in draw order.
    Quad batchHead_;
    std::vector<SDL_Vertex> batchVerts_;
    std::vector<int> batchIndex_;
    int batchCount_ = 0;
    std::vector<TileLayer> layers_;
    std::vector<Run> runs_;
    bool stack_ = false;       // the frame starts with a tile layer: chunks may be stacked
    glm::ivec2 grid0_{0}, gridSize_{0};  // the chunks on screen (first column and row, count)
    std::vector<Uint8> touched_;         // per chunk on screen: something sorts between layers there
    std::vector<const TileLayer*> stackLayers_;
    SDL_Texture* chunkTarget_ = nullptr;
    std::vector<Uint32> chunkPixels_;
    size_t chunkTexCount_ = 0;
};

}  // namespace platform::sdl
