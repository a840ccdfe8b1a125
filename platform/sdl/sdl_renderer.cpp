#include "platform/sdl/sdl_renderer.h"

#include <SDL_image.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>

#include "platform/ads/ads.h"
#include "platform/content/content.h"
#include "platform/content/content_index.h"
#include "platform/engine/engine.h"
#include "platform/particles/particles.h"
#include "platform/base/log.h"
#include "platform/core/scene.h"
#include "platform/sdl/pixel_blend.h"

namespace platform::sdl {

namespace {
constexpr float kPi = 3.14159265358979f;

Uint8 byte(float v) { return Uint8(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); }

// Rasterisation density: screen pixels per sprite pixel, in quarter steps so that small window
// resizes do not rasterise everything again.
float quantiseDensity(float d) { return std::clamp(std::ceil(d * 4.0f) / 4.0f, 0.5f, 4.0f); }

}  // namespace

Renderer::Renderer(SDL_Renderer* renderer, SDL_Surface* surface) : r_(renderer), surface_(surface) {
    if (!TTF_WasInit()) {
        if (TTF_Init() == 0) ttfOwned_ = true;
        else log::warning(std::string("SDL_ttf did not start: ") + TTF_GetError());
    }
    SDL_SetRenderDrawBlendMode(r_, SDL_BLENDMODE_BLEND);
    // Tile chunks and scaled copies are drawn into textures first.
    SDL_RendererInfo info;
    const bool known = SDL_GetRendererInfo(r_, &info) == 0;
    canTarget_ = known && (info.flags & SDL_RENDERER_TARGETTEXTURE);
    copies_ = known && (info.flags & SDL_RENDERER_SOFTWARE);
    ownBlits_ = copies_ && blend::available();
    if (ownBlits_) chunk_ = 128;
    turned_.reserve(kTurnedCopies);
    // Our pixels are laid out as ARGB8888; the screen's format is taken only when it is that
    // layout without alpha (an offscreen surface has no window: RGB888, as on a desktop).
    if (SDL_Window* w = SDL_RenderGetWindow(r_)) {
        const Uint32 f = SDL_GetWindowPixelFormat(w);
        if (f != SDL_PIXELFORMAT_RGB888 && f != SDL_PIXELFORMAT_UNKNOWN && copies_) {
            std::string line = "the screen's pixel format is ";
            line += SDL_GetPixelFormatName(f);
            line += ": opaque pictures are converted into it pixel by pixel";
            log::info(line);
        }
    }
}

Renderer::~Renderer() {
    for (TileLayer& l : layers_) {
        for (auto& [k, c] : l.chunks) freeChunk(c);
        for (auto& [k, c] : l.stacked) freeChunk(c);
    }
    if (chunkTarget_) SDL_DestroyTexture(chunkTarget_);
    for (auto& [s, t] : sprites_) release(t);
    for (auto& [p, t] : texts_) {
        if (t.tex) SDL_DestroyTexture(t.tex);
        t.tinted.release();
    }
    for (auto& l : labels_)
        if (l.tex) SDL_DestroyTexture(l.tex);
    for (auto& [px, f] : fonts_) TTF_CloseFont(f);
    forgetTurned();
    for (auto& [px, sf] : stretchFrom_) SDL_FreeSurface(sf);
    if (stretched_) SDL_FreeSurface(stretched_);
    if (picture_) SDL_DestroyTexture(picture_);
    if (ttfOwned_) TTF_Quit();
}

bool Renderer::setFont(const std::string& path) {
    for (auto& [px, f] : fonts_) TTF_CloseFont(f);
    fonts_.clear();
    fontPath_.clear();
    if (path.empty()) return false;
    SDL_RWops* rw = files::open(path);
    TTF_Font* probe = rw ? TTF_OpenFontRW(rw, 1, 16) : nullptr;
    if (!probe) {
        log::warning("cannot open the UI font " + path + ": " + TTF_GetError());
        return false;
    }
    fonts_[16] = probe;
    fontPath_ = path;
    return true;
}

std::string Renderer::findFont(const std::string& contentDir) {
    std::vector<std::string> index;
    std::string why;
    if (content_index::read(contentDir, index, why)) {
        const std::vector<std::string> ttf = content_index::inFolder(index, "fonts", ".ttf");
        if (!ttf.empty()) {
            const bool dejavu = std::find(ttf.begin(), ttf.end(), "DejaVuSans.ttf") != ttf.end();
            return files::join(contentDir, "fonts/" + (dejavu ? std::string("DejaVuSans.ttf") : ttf.front()));
        }
    }
#if !defined(__ANDROID__) && !defined(__EMSCRIPTEN__) && !defined(_WIN32)
    // A desktop's packaged game uses the system's copy (Debian's fonts-dejavu-core) rather than
    // carrying its own.
    if (const char* system = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"; files::exists(system)) return system;
#endif
    return {};
}

TTF_Font* Renderer::font(int pixelSize) {
    if (fontPath_.empty()) return nullptr;
    if (auto it = fonts_.find(pixelSize); it != fonts_.end()) return it->second;
    SDL_RWops* rw = files::open(fontPath_);
    TTF_Font* f = rw ? TTF_OpenFontRW(rw, 1, pixelSize) : nullptr;
    if (!f) log::warning("cannot open the UI font at size " + std::to_string(pixelSize) + ": " + TTF_GetError());
    fonts_[pixelSize] = f;
    return f;
}

// ---------------------------------------------------------------- sprites

SDL_Surface* Renderer::rasterise(const Sprite& s, float density) {
    SDL_Surface* raw = nullptr;
    const bool svg = s.file.size() > 4 && s.file.compare(s.file.size() - 4, 4, ".svg") == 0;
    if (svg) {
        SDL_RWops* rw = files::open(s.file);
        if (rw) {
            const int w = std::max(1, int(std::lround(s.sizePixels.x * density)));
            const int h = std::max(1, int(std::lround(s.sizePixels.y * density)));
            raw = IMG_LoadSizedSVG_RW(rw, w, h);
            SDL_RWclose(rw);
        }
    } else {
        if (SDL_RWops* rw = files::open(s.file)) raw = IMG_Load_RW(rw, 1);
    }
    if (!raw) {
        log::warning("cannot draw sprite \"" + s.name + "\" from " + s.file + ": " + IMG_GetError());
        return nullptr;
    }
    SDL_Surface* argb = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(raw);
    return argb;
}

void Renderer::release(SpriteTex& t) {
    if (t.normal.tex) SDL_DestroyTexture(t.normal.tex);
    if (t.white.tex) SDL_DestroyTexture(t.white.tex);
    for (Scaled& c : t.scaled) {
        if (c.tex) SDL_DestroyTexture(c.tex);
        c.tinted.release();
    }
    t = SpriteTex{};
}

Renderer::SpriteTex* Renderer::texture(const Sprite& s, bool white) {
    SpriteTex& t = sprites_[&s];
    if (t.failed) return nullptr;
    if (t.density != density_) {
        release(t);
        t.density = density_;
    }
    if (t.normal.tex && (!white || t.white.tex)) return &t;
    SDL_Surface* surf = rasterise(s, density_);
    if (!surf) {
        t.failed = true;
        return nullptr;
    }
    ++stats_.textureLoads;
    t.w = surf->w;
    t.h = surf->h;
    if (!t.normal.tex) {
        if (ownBlits_) makeTexture(surf->w, surf->h, surf->pixels, surf->pitch, &t.normal);
        else t.normal.tex = SDL_CreateTextureFromSurface(r_, surf);
        if (t.normal.tex) {
            SDL_SetTextureBlendMode(t.normal.tex, SDL_BLENDMODE_BLEND);
            SDL_SetTextureScaleMode(t.normal.tex, SDL_ScaleModeLinear);
        }
    }
    if (white && !t.white.tex) {
        // The hit-flash material: the same shape, every pixel white, alpha kept.
        SDL_LockSurface(surf);
        for (int y = 0; y < surf->h; ++y) {
            auto* row = reinterpret_cast<Uint32*>(static_cast<Uint8*>(surf->pixels) + y * surf->pitch);
            for (int x = 0; x < surf->w; ++x) row[x] |= 0x00FFFFFFu;
        }
        SDL_UnlockSurface(surf);
        if (ownBlits_) makeTexture(surf->w, surf->h, surf->pixels, surf->pitch, &t.white);
        else t.white.tex = SDL_CreateTextureFromSurface(r_, surf);
        if (t.white.tex) {
            SDL_SetTextureBlendMode(t.white.tex, SDL_BLENDMODE_BLEND);
            SDL_SetTextureScaleMode(t.white.tex, SDL_ScaleModeLinear);
        }
    }
    SDL_FreeSurface(surf);
    if (!t.normal.tex) {
        log::warning("cannot make a texture for sprite \"" + s.name + "\": " + SDL_GetError());
        t.failed = true;
        return nullptr;
    }
    return &t;
}

Renderer::Scaled* Renderer::scaledFor(SpriteTex& t, bool white, bool flip, int w, int h, int slots) {
    if (reference_ || !canTarget_ || !copies_ || w <= 0 || h <= 0 || w > 2048 || h > 2048) return nullptr;
    Tex& base = white ? t.white : t.normal;
    if (!base.tex) return nullptr;
    // Drawn at the size it was rasterised at, the sprite is copied as it is: a copy would be the
    // same pixels again.
    if (w == t.w && h == t.h && !flip) return nullptr;
    Scaled* victim = nullptr;
    // Which slot a new size takes: a free one, else the stalest that holds no copy yet, else a
    // copy not drawn for a second; a size that keeps changing must not push out steady ones.
    auto rank = [this](const Scaled& c) {
        if (c.w == 0) return 3;
        if (!c.tex && !c.spans) return 2;
        return c.lastUsed < stats_.frames - 60 ? 1 : 0;
    };
    for (int i = 0; i < slots; ++i) {
        Scaled& c = t.scaled[size_t(i)];
        if (c.w == w && c.h == h && c.white == white && c.flip == flip) {
            c.lastUsed = stats_.frames;
            if (c.tex || c.spans) return &c;
            // Sizes that change every frame (a growing effect) are not worth a copy each.
            if (++c.asked < 3) return nullptr;
            return makeScaled(base, c) ? &c : nullptr;
        }
        if (!victim || rank(c) > rank(*victim) || (rank(c) == rank(*victim) && c.lastUsed < victim->lastUsed))
            victim = &c;
    }
    // Copies used in this frame stay (a batch may still point at them).
    if (rank(*victim) == 0 || victim->lastUsed == stats_.frames) return nullptr;
    if (victim->tex) SDL_DestroyTexture(victim->tex);
    victim->tinted.release();
    *victim = Scaled{};
    victim->w = w;
    victim->h = h;
    victim->white = white;
    victim->flip = flip;
    victim->asked = 1;
    victim->lastUsed = stats_.frames;
    return nullptr;
}

bool Renderer::makeScaled(Tex& base, Scaled& s) {
    s.asked = -1 << 20;  // one try: a failure falls back to scaling at every draw
    int bw = 0, bh = 0;
    if (SDL_QueryTexture(base.tex, nullptr, nullptr, &bw, &bh) != 0) return false;
    SDL_Texture* target = SDL_CreateTexture(r_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, s.w, s.h);
    if (!target) return false;
    SDL_Texture* previous = SDL_GetRenderTarget(r_);
    bool ok = SDL_SetRenderTarget(r_, target) == 0;
    std::vector<Uint32> pixels;
    if (ok) {
        // The plain scaled pixels, as a scaled draw would blend them; the draw modulates.
        SDL_SetRenderDrawColor(r_, 0, 0, 0, 0);
        SDL_RenderClear(r_);
        SDL_BlendMode mode = SDL_BLENDMODE_BLEND;
        SDL_GetTextureBlendMode(base.tex, &mode);
        SDL_SetTextureBlendMode(base.tex, SDL_BLENDMODE_NONE);
        SDL_SetTextureColorMod(base.tex, 255, 255, 255);
        SDL_SetTextureAlphaMod(base.tex, 255);
        base.known = false;
        const SDL_FRect dst{0.0f, 0.0f, float(s.w), float(s.h)};
        SDL_RenderCopyF(r_, base.tex, nullptr, &dst);
        pixels.resize(size_t(s.w) * size_t(s.h));
        ok = SDL_RenderReadPixels(r_, nullptr, SDL_PIXELFORMAT_ARGB8888, pixels.data(), s.w * 4) == 0;
        SDL_SetTextureBlendMode(base.tex, mode);
    }
    SDL_SetRenderTarget(r_, previous);
    SDL_DestroyTexture(target);
    if (!ok) return false;
    if (s.flip)
        for (int y = 0; y < s.h; ++y) std::reverse(pixels.begin() + long(y) * s.w, pixels.begin() + long(y + 1) * s.w);
    if (screenHere() && s.w * s.h >= kSpansFrom) {
        auto spans = std::make_shared<Spans>(spansOf(pixels, s.w, s.h));
        if (spans->bytes() * 2 <= size_t(s.w) * size_t(s.h) * 4) {
            // Kept as spans only: drawn by our own blits, tinted as it is drawn.
            Tex& t = s;
            t = Tex{};
            t.w = s.w;
            t.h = s.h;
            t.spans = std::move(spans);
            s.tinted.w = s.tinted.h = 0;
            ++stats_.textureLoads;
            return true;
        }
    }
    if (!makeTexture(s.w, s.h, pixels.data(), s.w * 4, &s)) return false;
    // The copy's pixels live in its texture only: a tinted copy reads them back, once.
    s.tinted.w = s.w;
    s.tinted.h = s.h;
    SDL_SetTextureBlendMode(s.tex, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(s.tex, SDL_ScaleModeLinear);
    s.known = false;
    ++stats_.textureLoads;
    return true;
}

SDL_Rect Renderer::Quad::bounds() const {
    if (angle == 0.0) return SDL_Rect{int(dst.x), int(dst.y), int(dst.w), int(dst.h)};
    const float rx = std::max(center.x, dst.w - center.x), ry = std::max(center.y, dst.h - center.y);
    const float r = std::sqrt(rx * rx + ry * ry) + 1.0f;
    const float px = dst.x + center.x, py = dst.y + center.y;
    return SDL_Rect{int(std::floor(px - r)), int(std::floor(py - r)), int(std::ceil(2 * r)) + 1, int(std::ceil(2 * r)) + 1};
}

namespace {
// The whole-pixel rect of a sprite whose pivot sits at `pixel` (the world's pixel grid). Both
// edges are snapped, not the size: tiles that meet in the world then meet on screen at every
// scale (a floored size left a one-pixel seam wherever the scale is not a whole number).
SDL_FRect snapped(glm::vec2 pixel, glm::vec2 pivotPx, glm::vec2 sizePx) {
    const float x0 = std::floor(pixel.x - pivotPx.x), y0 = std::floor(pixel.y - pivotPx.y);
    const float x1 = std::floor(pixel.x - pivotPx.x + sizePx.x), y1 = std::floor(pixel.y - pivotPx.y + sizePx.y);
    return SDL_FRect{x0, y0, x1 - x0, y1 - y0};
}

bool overlaps(const SDL_Rect& r, glm::ivec2 offset, glm::ivec2 out) {
    return r.x + offset.x < out.x && r.y + offset.y < out.y && r.x + r.w + offset.x > 0 && r.y + r.h + offset.y > 0;
}
}  // namespace

bool Renderer::place(const Entity& e, const SpriteRenderer& r, float ppu, Quad& q, bool scaledCopy) {
    const Sprite& s = *r.sprite.sprite;
    const bool white = r.material.kind == Material::Kind::White;
    SpriteTex* t = texture(s, white);
    if (!t) return false;
    const glm::mat4 m = e.worldMatrix();
    const glm::vec2 ax{m[0].x, m[0].y}, ay{m[1].x, m[1].y};
    // A transform that reverses the screen's handedness (turned 180 degrees about y, or a
    // negative scale) draws the sprite mirrored; what remains is a rotation about z.
    const bool mirrored = ax.x * ay.y - ax.y * ay.x < 0.0f;
    const glm::vec2 dir = mirrored ? -ax : ax;
    const float angle = std::atan2(dir.y, dir.x) * 180.0f / kPi;
    const glm::vec2 scale{glm::length(ax), glm::length(ay)};
    const glm::vec2 sizePx = s.worldSize() * scale * ppu;
    const bool flip = mirrored != r.flipX;
    // The pivot (origin bottom left) in the drawn rect (origin top left), mirrored with the sprite.
    const glm::vec2 pivotPx{(flip ? 1.0f - s.pivot.x : s.pivot.x) * sizePx.x, (1.0f - s.pivot.y) * sizePx.y};
    const bool whiteTex = white && t->white.tex;
    q.tex = whiteTex ? &t->white : &t->normal;
    q.mod[0] = white ? 255 : byte(r.color.r);
    q.mod[1] = white ? 255 : byte(r.color.g);
    q.mod[2] = white ? 255 : byte(r.color.b);
    q.mod[3] = byte(r.color.a);
    q.dst = snapped({m[3].x * ppu, -m[3].y * ppu}, pivotPx, sizePx);
    q.center = SDL_FPoint{pivotPx.x, pivotPx.y};
    q.angle = std::fabs(angle) < 1e-3f ? 0.0 : double(-angle);
    q.flip = flip;
    if (q.dst.w <= 0.0f || q.dst.h <= 0.0f) return false;
    if (scaledCopy) {
        // An unturned mirrored sprite takes a mirrored copy (a plain copy then, no flip).
        const bool bake = flip && q.angle == 0.0;
        Scaled* c = scaledFor(*t, whiteTex, bake, int(q.dst.w), int(q.dst.h));
        // A copy kept as spans is drawn onto the screen directly, unturned, or not at all.
        if (c && c->spans && !(screenHere() && q.angle == 0.0 && (bake || !q.flip))) c = nullptr;
        if (c) {
            q.tex = c;
            useTinted(c->tinted, q);
            if (bake) q.flip = false;
        }
    }
    return true;
}

void Renderer::useTinted(Tinted& t, Quad& q) {
    const bool plain = q.mod[0] == 255 && q.mod[1] == 255 && q.mod[2] == 255 && q.mod[3] == 255;
    const Spans* spans = q.tex->spans.get();
    if (plain || reference_ || !copies_ || (!spans && (t.w <= 0 || t.h <= 0))) return;
    auto same = [&q](const Uint8* m) { return std::equal(m, m + 4, q.mod); };
    // As the software renderer modulates: each channel times its factor, over 255.
    auto tint = [&q](Uint32 p) {
        const Uint32 a = (p >> 24) * q.mod[3] / 255, r = ((p >> 16) & 0xff) * q.mod[0] / 255,
                     g = ((p >> 8) & 0xff) * q.mod[1] / 255, b = (p & 0xff) * q.mod[2] / 255;
        return a << 24 | r << 16 | g << 8 | b;
    };
    if (!((t.tex.tex || t.tex.spans) && same(t.tint))) {
        // Tints that change every frame (a fade) keep modulating the plain pixels.
        if (!same(t.asking)) {
            std::copy(q.mod, q.mod + 4, t.asking);
            t.asked = 0;
        }
        if (++t.asked < 3) return;
        if (spans) {
            // A copy kept as spans is tinted as spans.
            auto tinted = std::make_shared<Spans>(*spans);
            for (Uint32& p : tinted->pixels) p = tint(p);
            for (Span& s : tinted->spans)
                if (s.same) s.at = tint(s.at);
            t.tex = Tex{};
            t.tex.w = q.tex->w;
            t.tex.h = q.tex->h;
            t.tex.spans = std::move(tinted);
        } else {
            if (!t.tex.tex) {
                if (!makeTexture(t.w, t.h, nullptr, 0, &t.tex)) return;
                SDL_SetTextureBlendMode(t.tex.tex, SDL_BLENDMODE_BLEND);
                SDL_SetTextureScaleMode(t.tex.tex, SDL_ScaleModeLinear);
                t.tex.known = false;
            }
            std::vector<Uint32>& out = chunkPixels_;
            if (!readBack(q.tex->tex, t.w, t.h, out)) return;
            for (Uint32& p : out) p = tint(p);
            SDL_UpdateTexture(t.tex.tex, nullptr, out.data(), t.w * 4);
        }
        std::copy(q.mod, q.mod + 4, t.tint);
        ++stats_.textureLoads;
    }
    q.tex = &t.tex;
    std::fill(q.mod, q.mod + 4, Uint8(255));
}

bool Renderer::readBack(SDL_Texture* tex, int w, int h, std::vector<Uint32>& pixels) {
    SDL_Texture* target = SDL_CreateTexture(r_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, w, h);
    if (!target) return false;
    SDL_Texture* previous = SDL_GetRenderTarget(r_);
    bool ok = SDL_SetRenderTarget(r_, target) == 0;
    if (ok) {
        // Copied as they are: no blending, no modulation (the texture's own state is put back).
        SDL_BlendMode mode = SDL_BLENDMODE_BLEND;
        Uint8 m[4] = {255, 255, 255, 255};
        SDL_GetTextureBlendMode(tex, &mode);
        SDL_GetTextureColorMod(tex, &m[0], &m[1], &m[2]);
        SDL_GetTextureAlphaMod(tex, &m[3]);
        SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_NONE);
        SDL_SetTextureColorMod(tex, 255, 255, 255);
        SDL_SetTextureAlphaMod(tex, 255);
        SDL_RenderCopy(r_, tex, nullptr, nullptr);
        pixels.resize(size_t(w) * size_t(h));
        ok = SDL_RenderReadPixels(r_, nullptr, SDL_PIXELFORMAT_ARGB8888, pixels.data(), w * 4) == 0;
        SDL_SetTextureBlendMode(tex, mode);
        SDL_SetTextureColorMod(tex, m[0], m[1], m[2]);
        SDL_SetTextureAlphaMod(tex, m[3]);
    }
    SDL_SetRenderTarget(r_, previous);
    SDL_DestroyTexture(target);
    return ok;
}

void Renderer::drawQuad(const Quad& q) {
    if (direct(q) && drawDirect(*q.tex, q.dst, q.mod)) return;
    if (stretchDirect(q)) return;
    Tex& t = *q.tex;
    SDL_Texture* tex = t.tex;
    // Only touch texture state when it changes (runs of the same sprite and colour are common).
    if (!t.known || q.mod[0] != t.mod[0] || q.mod[1] != t.mod[1] || q.mod[2] != t.mod[2])
        SDL_SetTextureColorMod(tex, q.mod[0], q.mod[1], q.mod[2]);
    if (!t.known || q.mod[3] != t.mod[3]) SDL_SetTextureAlphaMod(tex, q.mod[3]);
    std::copy(q.mod, q.mod + 4, t.mod);
    t.known = true;
    // Unturned sprites take the plain copy: far cheaper on the software renderer.
    if (!q.flip && q.angle == 0.0) {
        SDL_RenderCopyF(r_, tex, nullptr, &q.dst);
        return;
    }
    if (q.angle != 0.0) {
        ++stats_.turnedDraws;
        if (drawTurned(q) || turnDirect(q)) return;
    }
    SDL_RenderCopyExF(r_, tex, nullptr, &q.dst, q.angle, &q.center, q.flip ? SDL_FLIP_HORIZONTAL : SDL_FLIP_NONE);
}

void Renderer::forgetTurned() {
    for (Turned& t : turned_)
        if (t.copy.tex) SDL_DestroyTexture(t.copy.tex);
    turned_.clear();
}

bool Renderer::drawTurned(const Quad& q) {
    if (reference_ || !canTarget_ || !copies_) return false;
    if (q.mod[0] != 255 || q.mod[1] != 255 || q.mod[2] != 255 || q.mod[3] != 255) return false;
    // Whole-pixel places only: the copy is put down at the draw's corner, moved by whole pixels.
    if (q.dst.x != std::floor(q.dst.x) || q.dst.y != std::floor(q.dst.y)) return false;
    // A texture made or changed since (a new density, a scaled copy, a tint) may sit at the
    // address of one that is gone: start again rather than show an old picture.
    if (turnedLoads_ != stats_.textureLoads) {
        forgetTurned();
        turnedLoads_ = stats_.textureLoads;
    }
    const int w = int(q.dst.w), h = int(q.dst.h);
    uint64_t hash = std::hash<const void*>{}(q.tex->tex);
    auto mixIn = [&hash](uint64_t v) { hash ^= v + 0x9e3779b97f4a7c15ull + (hash << 6) + (hash >> 2); };
    mixIn(std::hash<double>{}(q.angle));
    mixIn(uint64_t(w) << 32 | uint64_t(h) << 1 | uint64_t(q.flip));
    mixIn(std::hash<float>{}(q.center.x) ^ std::hash<float>{}(q.center.y) << 1);
    Turned* hit = nullptr;
    Turned* victim = nullptr;
    for (Turned& t : turned_) {
        if (t.hash == hash && t.from == q.tex->tex && t.w == w && t.h == h && t.angle == q.angle &&
            t.flip == q.flip && t.center.x == q.center.x && t.center.y == q.center.y) {
            hit = &t;
            break;
        }
        if (!victim || t.lastUsed < victim->lastUsed) victim = &t;
    }
    if (!hit) {
        if (turned_.size() < kTurnedCopies) {
            hit = &turned_.emplace_back();
        } else {
            if (victim->lastUsed >= stats_.frames - 1) return false;  // every copy is in use
            if (victim->copy.tex) SDL_DestroyTexture(victim->copy.tex);
            hit = victim;
        }
        *hit = Turned{};
        hit->hash = hash;
        hit->from = q.tex->tex;
        hit->w = w;
        hit->h = h;
        hit->angle = q.angle;
        hit->center = q.center;
        hit->flip = q.flip;
    }
    hit->lastUsed = stats_.frames;
    if (!hit->copy.tex) {
        // An angle seen once may be a turning gun; one seen again is worth the copy.
        if (++hit->asked < 2) return false;
        if (!makeTurned(*hit, q)) {
            hit->asked = -1 << 20;
            return false;
        }
    }
    const SDL_Rect dst{int(q.dst.x) - hit->offset.x, int(q.dst.y) - hit->offset.y, hit->size.x, hit->size.y};
    const SDL_FRect at{float(dst.x), float(dst.y), float(dst.w), float(dst.h)};
    if (!drawDirect(hit->copy, at, nullptr)) SDL_RenderCopy(r_, hit->copy.tex, nullptr, &dst);
    ++stats_.turnedCopied;
    return true;
}

bool Renderer::stretchDirect(const Quad& q) {
    const Tex& t = *q.tex;
    if (!screen_ || !t.px || q.angle != 0.0 || q.flip || SDL_GetRenderTarget(r_)) return false;
    const int w = int(q.dst.w), h = int(q.dst.h);
    // Small ones only: the kept surface is as large as the largest (SDL's own, made per draw,
    // is given back at once).
    if (w <= 0 || h <= 0 || (w == t.w && h == t.h) || w * h > kStretchedAtMost) return false;
    SDL_ScaleMode mode = SDL_ScaleModeNearest;
    SDL_GetTextureScaleMode(t.tex, &mode);
    if (mode == SDL_ScaleModeNearest) return false;
    // SDL wraps nothing it need not: a surface over the texture's own pixels, kept.
    SDL_Surface*& from = stretchFrom_[t.px];
    if (from && (from->w != t.w || from->h != t.h || from->pitch != t.pitch)) {
        SDL_FreeSurface(from);
        from = nullptr;
    }
    if (!from) {
        if (stretchFrom_.size() > 512) {  // textures come and go: start the list again
            for (auto& [px, sf] : stretchFrom_) SDL_FreeSurface(sf);
            stretchFrom_.clear();
            return stretchDirect(q);
        }
        from = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<Uint32*>(t.px), t.w, t.h, 32, t.pitch, SDL_PIXELFORMAT_ARGB8888);
        if (!from) return false;
    }
    if (!stretched_ || stretched_->w < w || stretched_->h < h) {
        const int sw = std::max(w, stretched_ ? stretched_->w : 0), sh = std::max(h, stretched_ ? stretched_->h : 0);
        if (stretched_) SDL_FreeSurface(stretched_);
        stretched_ = SDL_CreateRGBSurfaceWithFormat(0, sw, sh, 32, SDL_PIXELFORMAT_ARGB8888);
        if (!stretched_) return false;
    }
    SDL_Rect all{0, 0, w, h};
    if (SDL_SoftStretchLinear(from, nullptr, stretched_, &all) != 0) return false;
    const SDL_FRect dst{q.dst.x, q.dst.y, float(w), float(h)};
    return blitDirect(static_cast<const Uint32*>(stretched_->pixels), stretched_->pitch, w, h, true, dst, q.mod);
}

bool Renderer::turnNow(const Quad& q, SDL_Rect& at, std::vector<Uint32>& pixels) {
    const Tex& t = *q.tex;
    if (!t.px || int(q.dst.w) != t.w || int(q.dst.h) != t.h) return false;
    SDL_ScaleMode mode = SDL_ScaleModeNearest;
    SDL_GetTextureScaleMode(t.tex, &mode);
    return blend::turn(t.px, t.pitch, t.w, t.h, q.angle, q.center, q.flip, mode != SDL_ScaleModeNearest, at, pixels);
}

bool Renderer::turnDirect(const Quad& q) {
    if (!screen_ || SDL_GetRenderTarget(r_)) return false;
    SDL_Rect at{};
    if (!turnNow(q, at, turnPixels_)) return false;
    // Where SDL puts the turned picture: the draw's corner (truncated) plus the turned box's.
    const SDL_FRect dst{float(int(q.dst.x) + at.x), float(int(q.dst.y) + at.y), float(at.w), float(at.h)};
    return blitDirect(turnPixels_.data(), at.w * 4, at.w, at.h, true, dst, q.mod);
}

bool Renderer::makeTurned(Turned& t, const Quad& q) {
    SDL_Rect at{};
    if (turnNow(q, at, chunkPixels_)) {
        // The very picture SDL would turn and blend at every draw.
        t.offset = {-at.x, -at.y};
        t.size = {at.w, at.h};
        if (!makeTexture(at.w, at.h, chunkPixels_.data(), at.w * 4, &t.copy)) return false;
        SDL_SetTextureBlendMode(t.copy.tex, SDL_BLENDMODE_BLEND);
        return true;
    }
    const SDL_Rect b = q.bounds();
    if (b.w <= 0 || b.h <= 0 || b.w > 1024 || b.h > 1024) return false;
    t.offset = {int(q.dst.x) - b.x, int(q.dst.y) - b.y};
    t.size = {b.w, b.h};
    SDL_Texture* target = SDL_CreateTexture(r_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, b.w, b.h);
    if (!target) return false;
    SDL_Texture* previous = SDL_GetRenderTarget(r_);
    bool ok = SDL_SetRenderTarget(r_, target) == 0;
    std::vector<Uint32>& pixels = chunkPixels_;
    if (ok) {
        // Turned as a draw on the screen turns it (blended: the software renderer smooths and
        // masks differently without blending), over a clear picture.
        SDL_SetRenderDrawColor(r_, 0, 0, 0, 0);
        SDL_RenderClear(r_);
        const SDL_FRect d{float(t.offset.x), float(t.offset.y), q.dst.w, q.dst.h};
        SDL_RenderCopyExF(r_, q.tex->tex, nullptr, &d, q.angle, &q.center, q.flip ? SDL_FLIP_HORIZONTAL : SDL_FLIP_NONE);
        pixels.resize(size_t(b.w) * size_t(b.h));
        ok = SDL_RenderReadPixels(r_, nullptr, SDL_PIXELFORMAT_ARGB8888, pixels.data(), b.w * 4) == 0;
    }
    SDL_SetRenderTarget(r_, previous);
    SDL_DestroyTexture(target);
    if (!ok) return false;
    // Blended over clear pixels, colours come out multiplied by their alpha: divide it out, so
    // the copy blends onto the screen as the sprite itself would.
    for (Uint32& p : pixels) {
        const Uint32 a = p >> 24;
        if (a == 255 || a == 0) continue;
        auto un = [a](Uint32 v) { return std::min<Uint32>(255, (v * 255 + a / 2) / a); };
        p = a << 24 | un((p >> 16) & 0xff) << 16 | un((p >> 8) & 0xff) << 8 | un(p & 0xff);
    }
    if (!makeTexture(b.w, b.h, pixels.data(), b.w * 4, &t.copy)) return false;
    SDL_SetTextureBlendMode(t.copy.tex, SDL_BLENDMODE_BLEND);
    return true;
}

void Renderer::submit(const Quad& q) {
    if (reference_) return drawQuad(q);
    // What the screen takes directly costs no SDL call, batched or not.
    if (direct(q)) {
        flushBatch();
        return drawQuad(q);
    }
    // Turned and mirrored sprites go on their own: as triangles the software renderer would
    // draw them differently from a turned copy.
    if (q.angle != 0.0 || q.flip) {
        flushBatch();
        return drawQuad(q);
    }
    if (batchCount_ > 0 && batchHead_.texture() != q.texture()) flushBatch();
    auto addVertices = [this](const Quad& a) {
        const SDL_Color c{a.mod[0], a.mod[1], a.mod[2], a.mod[3]};
        const float x0 = a.dst.x, y0 = a.dst.y, x1 = a.dst.x + a.dst.w, y1 = a.dst.y + a.dst.h;
        const float u0 = 0.0f, u1 = 1.0f;
        const int base = int(batchVerts_.size());
        batchVerts_.push_back(SDL_Vertex{{x0, y0}, c, {u0, 0.0f}});
        batchVerts_.push_back(SDL_Vertex{{x1, y0}, c, {u1, 0.0f}});
        batchVerts_.push_back(SDL_Vertex{{x1, y1}, c, {u1, 1.0f}});
        batchVerts_.push_back(SDL_Vertex{{x0, y1}, c, {u0, 1.0f}});
        for (int i : {0, 1, 2, 0, 2, 3}) batchIndex_.push_back(base + i);
    };
    if (batchCount_ == 0) {
        batchHead_ = q;
    } else {
        if (batchCount_ == 1) addVertices(batchHead_);
        addVertices(q);
    }
    ++batchCount_;
}

void Renderer::flushBatch() {
    if (batchCount_ == 1) {
        drawQuad(batchHead_);
    } else if (batchCount_ > 1) {
        SDL_RenderGeometry(r_, batchHead_.texture(), batchVerts_.data(), int(batchVerts_.size()), batchIndex_.data(),
                           int(batchIndex_.size()));
        ++stats_.batches;
        stats_.batchedSprites += batchCount_;
        // The software renderer sets the texture's modulation from the vertices.
        batchHead_.tex->known = false;
    }
    batchCount_ = 0;
    batchVerts_.clear();
    batchIndex_.clear();
}

bool Renderer::particleQuad(const Particle& p, const Sprite* fallback, const Frame& f, Quad& q) {
    const Sprite* s = p.sprite ? p.sprite : fallback;
    if (!s || s->sizePixels.x <= 0.0f || p.size <= 0.0f || p.color.a <= 0.0f) return false;
    SpriteTex* t = texture(*s, false);
    if (!t) return false;
    // `size` is the drawn width; the sprite keeps its aspect and turns about its centre.
    const glm::vec2 sizePx{p.size * f.ppu, p.size * f.ppu * s->sizePixels.y / s->sizePixels.x};
    q.tex = &t->normal;
    q.mod[0] = byte(p.color.r);
    q.mod[1] = byte(p.color.g);
    q.mod[2] = byte(p.color.b);
    q.mod[3] = byte(p.color.a);
    q.dst = snapped({p.position.x * f.ppu, -p.position.y * f.ppu}, sizePx * 0.5f, sizePx);
    q.center = SDL_FPoint{sizePx.x * 0.5f, sizePx.y * 0.5f};
    q.angle = std::fabs(p.rotation) < 1e-3f ? 0.0 : double(-p.rotation);
    return q.dst.w > 0.0f && q.dst.h > 0.0f;
}

void Renderer::drawParticles(const ParticleEffect& fx, const Frame& f) {
    const Sprite* fallback = fx.effect() ? fx.effect()->sprite : nullptr;
    for (const Particle& p : fx.particles()) {
        Quad q;
        if (!particleQuad(p, fallback, f, q) || !overlaps(q.bounds(), f.offset, f.out)) continue;
        const Sprite* s = p.sprite ? p.sprite : fallback;
        Scaled* c = scaledFor(*texture(*s, false), false, false, int(q.dst.w), int(q.dst.h), kScaledForEffects);
        if (c && c->spans && !(screenHere() && q.angle == 0.0)) c = nullptr;
        if (c) {
            q.tex = c;
            useTinted(c->tinted, q);
        }
        q.dst.x += float(f.offset.x);
        q.dst.y += float(f.offset.y);
        submit(q);
        ++stats_.particleDraws;
    }
}

// ---------------------------------------------------------------- text

Renderer::TextTex* Renderer::text(const UIText& t, int pixelSize, int wrap) {
    TextTex& c = texts_[&t];
    c.lastFrame = stats_.frames;
    if (c.serial == t.serial() && c.version == t.version() && c.pixelSize == pixelSize && c.wrap == wrap &&
        c.align == t.align)
        return c.tex ? &c : nullptr;
    if (c.tex) SDL_DestroyTexture(c.tex);
    c.tex = nullptr;
    c.px = nullptr;
    c.tinted.release();
    c.serial = t.serial();
    c.version = t.version();
    c.pixelSize = pixelSize;
    c.wrap = wrap;
    c.align = t.align;
    if (t.text().empty()) return nullptr;
    TTF_Font* f = font(pixelSize);
    if (!f) return nullptr;
    const int h = int(t.align) % 3;
    TTF_SetFontWrappedAlign(f, h == 0 ? TTF_WRAPPED_ALIGN_LEFT : h == 1 ? TTF_WRAPPED_ALIGN_CENTER : TTF_WRAPPED_ALIGN_RIGHT);
    // Rendered white once; the label's colour is a texture modulation, so recolouring is free.
    SDL_Surface* s = TTF_RenderUTF8_Blended_Wrapped(f, t.text().c_str(), SDL_Color{255, 255, 255, 255}, Uint32(wrap));
    ++stats_.textRenders;
    if (!s) return nullptr;
    c.size = {s->w, s->h};
    SDL_Surface* argb = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(s);
    if (!argb) return nullptr;
    // A wrapped line is as wide as the wrap: keep only the inked pixels (the clear rest would
    // be blended for nothing at every draw).
    auto at = [argb](int x, int y) {
        return reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(argb->pixels) + y * argb->pitch)[x];
    };
    int x0 = argb->w, y0 = argb->h, x1 = -1, y1 = -1;
    for (int y = 0; y < argb->h; ++y)
        for (int x = 0; x < argb->w; ++x)
            if (at(x, y) >> 24) {
                x0 = std::min(x0, x);
                x1 = std::max(x1, x);
                y0 = std::min(y0, y);
                y1 = std::max(y1, y);
            }
    if (x1 < 0) {  // nothing inked (spaces)
        SDL_FreeSurface(argb);
        return nullptr;
    }
    c.inked = {x0, y0, x1 - x0 + 1, y1 - y0 + 1};
    c.tinted.w = c.inked.z;
    c.tinted.h = c.inked.w;
    Tex made;
    c.tex = makeTexture(c.inked.z, c.inked.w, static_cast<const Uint8*>(argb->pixels) + y0 * argb->pitch + x0 * 4,
                        argb->pitch, &made);
    c.px = made.px;
    c.pitch = made.pitch;
    SDL_FreeSurface(argb);
    if (!c.tex) return nullptr;
    SDL_SetTextureBlendMode(c.tex, SDL_BLENDMODE_BLEND);
    return &c;
}

const Renderer::Label* Renderer::label(std::string_view text, int pixelSize) {
    // Found by content and size, so equal strings share a texture. The returned pointer leads into
    // labels_, which later calls append to; use it before asking for another label, as drawLabel()
    // does.
    for (Label& l : labels_)
        if (l.pixelSize == pixelSize && l.text == text) {
            l.lastFrame = stats_.frames;
            return l.tex ? &l : nullptr;
        }
    Label l;
    l.text = std::string(text);
    l.pixelSize = pixelSize;
    l.lastFrame = stats_.frames;
    if (TTF_Font* f = font(pixelSize); f && !text.empty()) {
        if (SDL_Surface* s = TTF_RenderUTF8_Blended(f, l.text.c_str(), SDL_Color{255, 255, 255, 255})) {
            ++stats_.textRenders;
            l.tex = SDL_CreateTextureFromSurface(r_, s);
            l.size = {s->w, s->h};
            SDL_FreeSurface(s);
            if (l.tex) SDL_SetTextureBlendMode(l.tex, SDL_BLENDMODE_BLEND);
        }
    }
    // Stored even without a texture, so a string that cannot be rendered is not attempted on each
    // frame.
    labels_.push_back(std::move(l));
    return labels_.back().tex ? &labels_.back() : nullptr;
}

void Renderer::drawLabel(std::string_view text, int pixelSize, glm::vec2 center, Color c) {
    const Label* l = label(text, pixelSize);
    if (!l) return;
    // Set on every draw, since the same cached label may be wanted in different colours.
    SDL_SetTextureColorMod(l->tex, byte(c.r), byte(c.g), byte(c.b));
    SDL_SetTextureAlphaMod(l->tex, byte(c.a));
    // Rounded to whole pixels: at half a pixel the glyphs would blur.
    const SDL_FRect dst{std::round(center.x - float(l->size.x) * 0.5f), std::round(center.y - float(l->size.y) * 0.5f),
                        float(l->size.x), float(l->size.y)};
    SDL_RenderCopyF(r_, l->tex, nullptr, &dst);
}

void Renderer::fillRect(glm::vec4 rect, Color c) {
    if (screen_ && !SDL_GetRenderTarget(r_)) {
        // The rect as SDL's software renderer takes it (truncated, at least a pixel), blended.
        const int x = int(rect.x), y = int(rect.y);
        const int x0 = std::max(x, 0), y0 = std::max(y, 0);
        const int x1 = std::min(x + std::max(int(rect.z), 1), screen_->w), y1 = std::min(y + std::max(int(rect.w), 1), screen_->h);
        if (x1 <= x0 || y1 <= y0) return;
        SDL_RenderFlush(r_);
        ++stats_.ownBlits;
        auto* at = reinterpret_cast<Uint32*>(static_cast<Uint8*>(screen_->pixels) + long(y0) * screen_->pitch) + x0;
        blend::fill(at, screen_->pitch, x1 - x0, y1 - y0, byte(c.r), byte(c.g), byte(c.b), byte(c.a));
        return;
    }
    SDL_SetRenderDrawColor(r_, byte(c.r), byte(c.g), byte(c.b), byte(c.a));
    const SDL_FRect fr{rect.x, rect.y, rect.z, rect.w};
    SDL_RenderFillRectF(r_, &fr);
}

// ---------------------------------------------------------------- frame

void Renderer::drawWorld(const view::Frame& frame) {
    clearPending_ = true;
    if (reference_) clearNow();
    const float ppu = frame.pixelsPerUnit();
    const glm::ivec2 out = frame.screen;
    Frame f;
    f.ppu = ppu;
    f.out = out;
    // Where the world origin lands on the screen, by the view rule (whole pixels).
    const glm::vec2 origin = frame.toScreen(glm::vec3(0.0f));
    f.offset = {int(std::lround(origin.x)), int(std::lround(origin.y))};
    // Tile runs first: their layers, and where the stacked chunks may stand.
    runs_.clear();
    for (size_t i = 0; i < items_.size();) {
        if (!items_[i].tile) {
            ++i;
            continue;
        }
        // Tiles of one sorting order with nothing between them come from one cached layer.
        size_t j = i + 1;
        while (j < items_.size() && items_[j].tile && items_[j].order == items_[i].order) ++j;
        runs_.push_back(Run{i, j, prepareRun(items_.data() + i, items_.data() + j, f, i == 0)});
        i = j;
    }
    stack_ = !runs_.empty() && runs_[0].begin == 0;
    markBetween(f);
    size_t run = 0;
    for (size_t i = 0; i < items_.size();) {
        const WorldItem& it = items_[i];
        if (it.tile) {
            flushBatch();
            drawRun(run, f);
            i = runs_[run++].end;
            continue;
        }
        clearNow();
        if (it.sprite) {
            Quad q;
            // Off-screen sprites cost nothing.
            if (place(*it.entity, *it.sprite, ppu, q, true) && overlaps(q.bounds(), f.offset, out)) {
                q.dst.x += float(f.offset.x);
                q.dst.y += float(f.offset.y);
                submit(q);
                ++stats_.spriteDraws;
            }
        } else if (it.particles) {
            drawParticles(*it.particles, f);
        }
        ++i;
    }
    flushBatch();
    clearNow();
    endTileFrame();
}

SDL_Surface* Renderer::screenNow() {
    if (!ownBlits_ || reference_) return nullptr;
    SDL_Surface* s = surface_;
    if (!s)
        if (SDL_Window* w = SDL_RenderGetWindow(r_)) s = SDL_GetWindowSurface(w);
    if (!s || !s->pixels || s->format->format != SDL_PIXELFORMAT_RGB888 || SDL_MUSTLOCK(s)) return nullptr;
    // Only a renderer that draws the surface one to one, everywhere.
    float sx = 0.0f, sy = 0.0f;
    SDL_RenderGetScale(r_, &sx, &sy);
    SDL_Rect view{0, 0, 0, 0};
    SDL_RenderGetViewport(r_, &view);
    if (sx != 1.0f || sy != 1.0f || view.x != 0 || view.y != 0 || view.w != s->w || view.h != s->h || SDL_RenderIsClipEnabled(r_))
        return nullptr;
    return s;
}

bool Renderer::blitDirect(const Uint32* px, int pitch, int w, int h, bool blend, const SDL_FRect& dst, const Uint8* mod) {
    if (!screen_ || SDL_GetRenderTarget(r_)) return false;
    // An opaque picture in the screen's own format is copied; anything else is ARGB, blended.
    if (!blend && screen_->format->format != opaqueFormat_) return false;
    if (int(dst.w) != w || int(dst.h) != h) return false;
    // Where SDL's software renderer puts it (truncated), clipped to the screen.
    const int x = int(dst.x), y = int(dst.y);
    const int x0 = std::max(x, 0), y0 = std::max(y, 0);
    const int x1 = std::min(x + w, screen_->w), y1 = std::min(y + h, screen_->h);
    if (x1 <= x0 || y1 <= y0) return true;
    // What SDL still has to draw goes first.
    SDL_RenderFlush(r_);
    auto* to = reinterpret_cast<Uint32*>(static_cast<Uint8*>(screen_->pixels) + long(y0) * screen_->pitch) + x0;
    const Uint32* from = reinterpret_cast<const Uint32*>(reinterpret_cast<const Uint8*>(px) + long(y0 - y) * pitch) + (x0 - x);
    ++stats_.ownBlits;
    const bool plain = !mod || (mod[0] == 255 && mod[1] == 255 && mod[2] == 255 && mod[3] == 255);
    if (!blend)
        blend::copy(to, screen_->pitch, from, pitch, x1 - x0, y1 - y0);
    else if (plain)
        blend::over(to, screen_->pitch, from, pitch, x1 - x0, y1 - y0);
    else
        blend::modulated(to, screen_->pitch, from, pitch, x1 - x0, y1 - y0, mod);
    return true;
}

Renderer::Spans Renderer::spansOf(const std::vector<Uint32>& px, int w, int h) {
    Spans out;
    out.rows.reserve(size_t(h) + 1);
    // A run of one colour this long is kept once; shorter ones stay among their neighbours.
    constexpr int kRun = 16;
    auto runAt = [&](const Uint32* row, int x) {
        int j = x + 1;
        while (j < w && row[j] == row[x]) ++j;
        return j - x;
    };
    for (int y = 0; y < h; ++y) {
        out.rows.push_back(uint32_t(out.spans.size()));
        const Uint32* row = px.data() + long(y) * w;
        int x = 0;
        while (x < w) {
            if ((row[x] >> 24) == 0) {
                ++x;
                continue;
            }
            if (const int n = runAt(row, x); n >= kRun) {
                out.spans.push_back(Span{uint16_t(x), uint16_t(n), true, row[x]});
                x += n;
                continue;
            }
            int end = x;
            while (end < w && (row[end] >> 24) != 0 && (end == x || runAt(row, end) < kRun)) ++end;
            out.spans.push_back(Span{uint16_t(x), uint16_t(end - x), false, uint32_t(out.pixels.size())});
            out.pixels.insert(out.pixels.end(), row + x, row + end);
            x = end;
        }
    }
    out.rows.push_back(uint32_t(out.spans.size()));
    out.spans.shrink_to_fit();
    out.pixels.shrink_to_fit();
    return out;
}

bool Renderer::blitSpans(const Spans& sp, int w, int h, const SDL_FRect& dst, const Uint8* mod) {
    if (!screenHere() || int(dst.w) != w || int(dst.h) != h) return false;
    const int x = int(dst.x), y = int(dst.y);
    const int y0 = std::max(y, 0), y1 = std::min(y + h, screen_->h);
    if (y1 <= y0 || x >= screen_->w || x + w <= 0) return true;
    SDL_RenderFlush(r_);
    ++stats_.ownBlits;
    const bool plain = !mod || (mod[0] == 255 && mod[1] == 255 && mod[2] == 255 && mod[3] == 255);
    for (int sy = y0; sy < y1; ++sy) {
        const int r = sy - y;
        Uint32* line = reinterpret_cast<Uint32*>(static_cast<Uint8*>(screen_->pixels) + long(sy) * screen_->pitch);
        for (uint32_t i = sp.rows[size_t(r)]; i < sp.rows[size_t(r) + 1]; ++i) {
            const Span& s = sp.spans[i];
            const int a = std::max(x + s.x, 0), b = std::min(x + s.x + s.n, screen_->w);
            if (b <= a) continue;
            const Uint32* from = nullptr;
            if (s.same && plain) {
                blend::overSame(line + a, s.at, b - a);
                continue;
            }
            if (s.same) {
                if (spanRow_.size() < size_t(b - a)) spanRow_.resize(size_t(b - a));
                std::fill(spanRow_.begin(), spanRow_.begin() + (b - a), Uint32(s.at));
                from = spanRow_.data();
            } else {
                from = sp.pixels.data() + s.at + (a - (x + s.x));
            }
            if (plain)
                blend::over(line + a, screen_->pitch, from, 0, b - a, 1);
            else
                blend::modulated(line + a, screen_->pitch, from, 0, b - a, 1, mod);
        }
    }
    return true;
}

SDL_Texture* Renderer::makeTexture(int w, int h, const void* pixels, int pitch, Tex* into, Uint32 format) {
    // A streaming texture of the software renderer is its surface, reached without a copy.
    SDL_Texture* t = SDL_CreateTexture(r_, format, ownBlits_ ? SDL_TEXTUREACCESS_STREAMING : SDL_TEXTUREACCESS_STATIC, w, h);
    if (!t) return nullptr;
    if (pixels) SDL_UpdateTexture(t, nullptr, pixels, pitch);
    if (into) {
        *into = Tex{};
        into->tex = t;
        into->w = w;
        into->h = h;
        void* p = nullptr;
        int p2 = 0;
        if (ownBlits_ && SDL_LockTexture(t, nullptr, &p, &p2) == 0) {
            into->px = static_cast<const Uint32*>(p);
            into->pitch = p2;
            SDL_UnlockTexture(t);
        }
    }
    return t;
}

bool Renderer::drawScene(Scene& scene, glm::ivec2 out, uint64_t overlays) {
    ++stats_.frames;
    // The screen's pixels are ours while the scene is drawn; what comes after draws through SDL.
    screen_ = screenNow();
    struct Done {
        SDL_Surface*& s;
        ~Done() { s = nullptr; }
    } done{screen_};
    // The view rule that touch mapping uses too (view::frameOf).
    const view::Frame frame = view::frameOf(scene, out);
    const View* v = frame.view;
    const float ppu = frame.pixelsPerUnit();
    const glm::vec2 center = frame.center;
    density_ = quantiseDensity(std::max(ppu / 100.0f, float(out.y) / 720.0f));

    const Color bg = v ? v->background : Color(0.08f, 0.08f, 0.12f, 1.0f);
    background_ = SDL_Color{byte(bg.r), byte(bg.g), byte(bg.b), 255};

    // World: sprite renderers and particle effects by sorting order, then enumeration order.
    // Tiles take part even when hidden, so that hiding one changes its layer, not the runs.
    items_.clear();
    uint32_t seq = 0;
    for (auto& ep : scene.entities()) {
        const Entity& e = *ep;
        ++seq;
        const SpriteRenderer* r = e.getExact<SpriteRenderer>();
        if (!r) continue;
        if (r->tile && !reference_ && canTarget_) {
            items_.push_back(WorldItem{r->sortingOrder, seq, &e, r, nullptr, true});
            continue;
        }
        if (!e.activeInHierarchy() || e.destroying() || !r->enabled || !r->sprite) continue;
        items_.push_back(WorldItem{r->sortingOrder, seq, &e, r, nullptr, false});
    }
    // Particle effects draw after the sprites of their sorting order.
    uint32_t fxSeq = 0x80000000u;
    for (const ParticleEffect* fx : particles::all()) {
        const Entity& e = fx->entity();
        if (e.scene() != &scene || !e.activeInHierarchy() || e.destroying() || fx->particles().empty()) continue;
        items_.push_back(WorldItem{fx->sortingOrder, fxSeq++, &e, nullptr, fx, false});
    }
    // seq is unique, so a plain sort is stable in effect (and needs no scratch buffer).
    std::sort(items_.begin(), items_.end(), [](const WorldItem& a, const WorldItem& b) {
        return a.order != b.order ? a.order < b.order : a.seq < b.seq;
    });
    // While game time stands still the world may be frozen: copied from the kept picture.
    const double clock = Engine::exists() ? Engine::get().time().clock : -1.0;
    const bool still = clock >= 0.0 && clock == lastClock_;
    lastClock_ = clock;
    const uint64_t key = still ? worldKey(center, ppu, bg, out) : 0;
    SDL_Texture* picture = still ? keptPicture(out) : nullptr;
    const WorldPicture::Use use = worldPicture_.next(still, key, picture != nullptr);
    if (use == WorldPicture::Use::Kept) {
        // The UI over a frozen world may stand still too: then the screen already shows it all.
        PictureKey k;
        k.add(key);
        k.add(uiKey(scene, out));
        k.add(overlays);
        if (shownKnown_ && k.value() == shownKey_) {
            ++stats_.framesRepeated;
            return false;
        }
        shownKnown_ = true;
        shownKey_ = k.value();
    } else {
        shownKnown_ = false;
    }
    if (use == WorldPicture::Use::Kept) {
        SDL_RenderCopy(r_, picture, nullptr, nullptr);
        ++stats_.worldsKept;
    } else {
        if (use == WorldPicture::Use::DrawAndKeep) SDL_SetRenderTarget(r_, picture);
        drawWorld(frame);
        if (use == WorldPicture::Use::DrawAndKeep) {
            SDL_SetRenderTarget(r_, nullptr);
            SDL_RenderCopy(r_, picture, nullptr, nullptr);
        }
    }

    drawUI(scene, out);
    collectGarbage();
    return true;
}

void Renderer::clearNow() {
    if (!clearPending_) return;
    clearPending_ = false;
    SDL_SetRenderDrawColor(r_, background_.r, background_.g, background_.b, 255);
    SDL_RenderClear(r_);
}

void Renderer::drawUI(Scene& scene, glm::ivec2 out) {
    drawUIItems(scene, out);
    // The keyboard and pad focus: a bright frame around the button.
    if (Entity* f = ui::focused()) {
        const glm::vec4 r = ui::screenRect(*f, out);
        // On a 720-pixel short side the frame is 4 pixels thick, and never under 3.
        const float w = std::max(3.0f, float(std::min(out.x, out.y)) / 180.0f);
        const Color c(1.0f, 0.92f, 0.02f, 1.0f);
        // The four bars lie outside the button. The top and bottom ones are longer by a width at
        // each end and fill the corners; the side bars only span the height between them.
        fillRect({r.x - w, r.y - w, r.z + 2 * w, w}, c);
        fillRect({r.x - w, r.y + r.w, r.z + 2 * w, w}, c);
        fillRect({r.x - w, r.y, w, r.w}, c);
        fillRect({r.x + r.z, r.y, w, r.w}, c);
    }
}

void Renderer::drawUIItems(Scene& scene, glm::ivec2 out) {
    for (const ui::DrawItem& d : ui::layout(scene, out)) {
        if (d.rect.z <= 0.0f || d.rect.w <= 0.0f) continue;
        ++stats_.uiDraws;
        if (d.image) {
            if (const Sprite* s = d.image->sprite.sprite) {
                SpriteTex* t = texture(*s, false);
                if (!t) continue;
                Quad q;
                q.tex = &t->normal;
                q.mod[0] = byte(d.color.r);
                q.mod[1] = byte(d.color.g);
                q.mod[2] = byte(d.color.b);
                q.mod[3] = byte(d.color.a);
                q.dst = SDL_FRect{d.rect.x, d.rect.y, d.rect.z, d.rect.w};
                // The size the software renderer draws (it truncates), for the scaled copy.
                Scaled* c = scaledFor(*t, false, false, int(d.rect.z), int(d.rect.w), kScaledForEffects);
                if (c && c->spans && !screenHere()) c = nullptr;
                if (c) {
                    q.tex = c;
                    useTinted(c->tinted, q);
                    q.dst.w = std::floor(q.dst.w);
                    q.dst.h = std::floor(q.dst.h);
                }
                drawQuad(q);
            } else {
                fillRect(d.rect, d.color);
            }
        } else if (d.text) {
            const int px = std::max(1, int(std::lround(d.text->fontSize * d.scale)));
            TextTex* t = text(*d.text, px, std::max(0, int(std::lround(d.rect.z))));
            if (!t) continue;
            const int a = int(d.text->align);
            const int hx = a % 3, vy = a / 3;
            const float x = hx == 0 ? d.rect.x : hx == 1 ? d.rect.x + (d.rect.z - float(t->size.x)) * 0.5f
                                                         : d.rect.x + d.rect.z - float(t->size.x);
            const float y = vy == 0 ? d.rect.y : vy == 1 ? d.rect.y + (d.rect.w - float(t->size.y)) * 0.5f
                                                         : d.rect.y + d.rect.w - float(t->size.y);
            Tex plain{t->tex, false, {}, t->px, t->pitch, t->inked.z, t->inked.w};
            Quad q;
            q.tex = &plain;
            q.mod[0] = byte(d.color.r);
            q.mod[1] = byte(d.color.g);
            q.mod[2] = byte(d.color.b);
            q.mod[3] = byte(d.color.a);
            q.dst = SDL_FRect{std::round(x) + float(t->inked.x), std::round(y) + float(t->inked.y), float(t->inked.z),
                              float(t->inked.w)};
            useTinted(t->tinted, q);
            drawQuad(q);
        }
    }
}

void Renderer::drawAds(glm::ivec2 out) {
    // Cleared on each call, also when the function returns early, so the button rects are
    // non-empty only while their buttons are on screen.
    adCloseRect = adSkipRect = glm::vec4(0.0f);
    // Sizes below are written for a screen 720 high and scaled from there; at 1080 the banner is
    // 702 by 90.
    const float s = float(std::max(out.y, 1)) / 720.0f;
    const float W = float(out.x), H = float(out.y);

    const ads::BannerState& banner = ads::banner();
    if (banner.visible) {
        const float w = std::min(W, 468.0f * s), h = 60.0f * s;
        using P = ads::BannerPosition;
        const P pos = banner.position;
        const float x = pos == P::TopLeft || pos == P::BottomLeft ? 0.0f
                        : pos == P::TopRight || pos == P::BottomRight ? W - w
                                                                       : (W - w) * 0.5f;
        const float y = pos == P::TopLeft || pos == P::TopCenter || pos == P::TopRight ? 0.0f
                        : pos == P::Center                                           ? (H - h) * 0.5f
                                                                                     : H - h;
        fillRect({x, y, w, h}, Color(0.12f, 0.12f, 0.16f, 0.95f));
        fillRect({x, y, w, 2.0f * s}, Color(1.0f, 0.8f, 0.2f, 1.0f));
        drawLabel("Test ad banner", std::max(8, int(std::lround(22.0f * s))), {x + w * 0.5f, y + h * 0.5f},
                  Color(1, 1, 1, 1));
    }

    const ads::FullscreenState& f = ads::fullscreen();
    if (!f.active) return;
    fillRect({0, 0, W, H}, Color(0.0f, 0.0f, 0.0f, 0.85f));
    // The panel takes its design size but at most 80% of the screen: on 1280x720 that is 760 by
    // 460, since 1024 by 576 would be allowed.
    const float cw = std::min(W * 0.8f, 760.0f * s), ch = std::min(H * 0.8f, 460.0f * s);
    const float cx = (W - cw) * 0.5f, cy = (H - ch) * 0.5f;
    fillRect({cx, cy, cw, ch}, Color(0.93f, 0.93f, 0.96f, 1.0f));
    fillRect({cx, cy, cw, 8.0f * s}, Color(1.0f, 0.72f, 0.1f, 1.0f));
    const Color ink(0.1f, 0.1f, 0.18f, 1.0f);
    drawLabel("Test ad", std::max(10, int(std::lround(64.0f * s))), {W * 0.5f, cy + ch * 0.36f}, ink);
    const bool rewarded = f.kind == ads::FullscreenKind::Rewarded;
    drawLabel(rewarded ? "Rewarded video" : "Interstitial", std::max(8, int(std::lround(28.0f * s))),
              {W * 0.5f, cy + ch * 0.55f}, ink);
    // Rounded up, so 4.2 seconds show as 5 and the line disappears only when no time is left.
    const int secs = int(std::ceil(std::max(0.0f, f.secondsLeft)));
    if (secs > 0) {
        char line[48];
        std::snprintf(line, sizeof line, rewarded ? "Reward in %d s" : "Close in %d s", secs);
        drawLabel(line, std::max(8, int(std::lround(24.0f * s))), {W * 0.5f, cy + ch * 0.7f},
                  Color(0.35f, 0.35f, 0.45f, 1.0f));
    }
    const float bw = 140.0f * s, bh = 56.0f * s, m = 16.0f * s;
    if (f.canClose) {
        // The extra 8 * s clears the coloured strip along the panel's top. On 1280x720 the
        // button's corner is at (948, 154), and the skip button sits in the opposite lower corner
        // at (864, 518).
        adCloseRect = {cx + cw - bh - m, cy + m + 8.0f * s, bh, bh};
        fillRect(adCloseRect, Color(0.15f, 0.15f, 0.2f, 1.0f));
        drawLabel("\u2715", std::max(8, int(std::lround(30.0f * s))),
                  {adCloseRect.x + bh * 0.5f, adCloseRect.y + bh * 0.5f}, Color(1, 1, 1, 1));
    }
    if (f.canSkip) {
        adSkipRect = {cx + cw - bw - m, cy + ch - bh - m, bw, bh};
        fillRect(adSkipRect, Color(0.15f, 0.15f, 0.2f, 1.0f));
        drawLabel("Skip", std::max(8, int(std::lround(26.0f * s))),
                  {adSkipRect.x + bw * 0.5f, adSkipRect.y + bh * 0.5f}, Color(1, 1, 1, 1));
    }
}

void Renderer::drawTurnScreen(glm::ivec2 out) {
    fillRect({0.0f, 0.0f, float(out.x), float(out.y)}, Color(0.08f, 0.08f, 0.12f, 1.0f));
    const ui::TurnScreen t = ui::turnScreen(out);
    if (const Sprite* s = sprites::find("ui_turn_phone"))
        if (SpriteTex* tex = texture(*s, false)) {
            Quad q;
            q.tex = &tex->normal;
            q.dst = SDL_FRect{t.icon.x, t.icon.y, t.icon.z, t.icon.w};
            drawQuad(q);
        }
    const Color colours[2] = {Color(1.0f, 0.92f, 0.02f, 1.0f), Color(1.0f, 1.0f, 1.0f, 0.85f)};
    for (int i = 0; i < 2; ++i) {
        const auto& l = t.lines[i];
        drawLabel(l.text, int(l.pixelSize), {l.rect.x + l.rect.z * 0.5f, l.rect.y + l.rect.w * 0.5f}, colours[i]);
    }
}

void Renderer::drawNotices(const std::vector<std::string>& lines, glm::ivec2 out) {
    if (lines.empty()) return;
    const float s = float(std::max(out.y, 1)) / 720.0f;
    const int px = std::max(10, int(std::lround(20.0f * s)));
    const float lineH = float(px) * 1.6f;
    const float top = 12.0f * s;
    // On 1280x720 the box is 1100 wide, as 1256 would fit. With 20-pixel text each row is 32 high,
    // so three lines make a box of 3 * 32 + 8 = 104.
    const float width = std::min(float(out.x) - 24.0f * s, 1100.0f * s);
    fillRect({(float(out.x) - width) * 0.5f, top, width, lineH * float(lines.size()) + 8.0f * s},
             Color(0.05f, 0.05f, 0.08f, 0.85f));
    // Half a row is added because drawLabel() centres on the point: the first line sits at 12 + 4
    // + 16 = 32.
    for (size_t i = 0; i < lines.size(); ++i)
        drawLabel(lines[i], px, {float(out.x) * 0.5f, top + 4.0f * s + lineH * (float(i) + 0.5f)},
                  Color(1.0f, 0.85f, 0.3f, 1.0f));
}

void Renderer::collectGarbage() {
    // Labels of texts that were not drawn for a while (hidden panels, old scenes) let go of
    // their textures; drawing them again renders them once more.
    if (stats_.frames % 120 != 0) return;
    const long cutoff = stats_.frames - 240;
    // Scaled copies of sizes no longer drawn (a scene left, a sprite that stopped growing).
    for (auto& [s, t] : sprites_)
        for (Scaled& c : t.scaled)
            if (c.lastUsed < stats_.frames - 600 && (c.tex || c.w)) {
                if (c.tex) SDL_DestroyTexture(c.tex);
                c.tinted.release();
                c = Scaled{};
            }
    for (auto it = texts_.begin(); it != texts_.end();) {
        if (it->second.lastFrame < cutoff) {
            if (it->second.tex) SDL_DestroyTexture(it->second.tex);
            it->second.tinted.release();
            it = texts_.erase(it);
        } else {
            ++it;
        }
    }
    labels_.erase(std::remove_if(labels_.begin(), labels_.end(),
                                 [&](Label& l) {
                                     if (l.lastFrame >= cutoff) return false;
                                     if (l.tex) SDL_DestroyTexture(l.tex);
                                     return true;
                                 }),
                  labels_.end());
}

}  // namespace platform::sdl
