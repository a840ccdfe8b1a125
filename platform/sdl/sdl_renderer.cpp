#include "platform/sdl/sdl_renderer.h"

#include <SDL_image.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/ads.h"
#include "platform/content.h"
#include "platform/content_index.h"
#include "platform/engine.h"
#include "platform/particles.h"
#include "platform/log.h"
#include "platform/scene.h"

namespace platform::sdl {

namespace {
constexpr float kPi = 3.14159265358979f;

Uint8 byte(float v) { return Uint8(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); }

// Rasterisation density: screen pixels per sprite pixel, in quarter steps so that small window
// resizes do not rasterise everything again.
float quantiseDensity(float d) { return std::clamp(std::ceil(d * 4.0f) / 4.0f, 0.5f, 4.0f); }

// The first active main view of the scene.
const View* mainView(const Scene& scene) {
    for (auto& e : scene.entities()) {
        if (!e->activeInHierarchy() || e->destroying()) continue;
        if (const View* v = e->getExact<View>(); v && v->main) return v;
    }
    return nullptr;
}
}  // namespace

Renderer::Renderer(SDL_Renderer* renderer) : r_(renderer) {
    if (!TTF_WasInit()) {
        if (TTF_Init() == 0) ttfOwned_ = true;
        else log::warning(std::string("SDL_ttf did not start: ") + TTF_GetError());
    }
    SDL_SetRenderDrawBlendMode(r_, SDL_BLENDMODE_BLEND);
}

Renderer::~Renderer() {
    for (auto& [s, t] : sprites_) {
        if (t.normal) SDL_DestroyTexture(t.normal);
        if (t.white) SDL_DestroyTexture(t.white);
    }
    for (auto& [p, t] : texts_)
        if (t.tex) SDL_DestroyTexture(t.tex);
    for (auto& l : labels_)
        if (l.tex) SDL_DestroyTexture(l.tex);
    for (auto& [px, f] : fonts_) TTF_CloseFont(f);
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
    if (!content_index::read(contentDir, index, why)) return {};
    const std::vector<std::string> ttf = content_index::inFolder(index, "fonts", ".ttf");
    if (ttf.empty()) return {};
    const bool dejavu = std::find(ttf.begin(), ttf.end(), "DejaVuSans.ttf") != ttf.end();
    return files::join(contentDir, "fonts/" + (dejavu ? std::string("DejaVuSans.ttf") : ttf.front()));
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

Renderer::SpriteTex* Renderer::texture(const Sprite& s, bool white) {
    SpriteTex& t = sprites_[&s];
    if (t.failed) return nullptr;
    if (t.density != density_) {
        if (t.normal) SDL_DestroyTexture(t.normal);
        if (t.white) SDL_DestroyTexture(t.white);
        t = SpriteTex{};
        t.density = density_;
    }
    if (t.normal && (!white || t.white)) return &t;
    SDL_Surface* surf = rasterise(s, density_);
    if (!surf) {
        t.failed = true;
        return nullptr;
    }
    ++stats_.textureLoads;
    if (!t.normal) {
        t.normal = SDL_CreateTextureFromSurface(r_, surf);
        if (t.normal) {
            SDL_SetTextureBlendMode(t.normal, SDL_BLENDMODE_BLEND);
            SDL_SetTextureScaleMode(t.normal, SDL_ScaleModeLinear);
        }
    }
    if (white && !t.white) {
        // The hit-flash material: the same shape, every pixel white, alpha kept.
        SDL_LockSurface(surf);
        for (int y = 0; y < surf->h; ++y) {
            auto* row = reinterpret_cast<Uint32*>(static_cast<Uint8*>(surf->pixels) + y * surf->pitch);
            for (int x = 0; x < surf->w; ++x) row[x] |= 0x00FFFFFFu;
        }
        SDL_UnlockSurface(surf);
        t.white = SDL_CreateTextureFromSurface(r_, surf);
        if (t.white) {
            SDL_SetTextureBlendMode(t.white, SDL_BLENDMODE_BLEND);
            SDL_SetTextureScaleMode(t.white, SDL_ScaleModeLinear);
        }
    }
    SDL_FreeSurface(surf);
    if (!t.normal) {
        log::warning("cannot make a texture for sprite \"" + s.name + "\": " + SDL_GetError());
        t.failed = true;
        return nullptr;
    }
    return &t;
}

void Renderer::drawSprite(const Sprite& s, bool white, Color c, glm::vec2 pivotScreen, glm::vec2 sizePx,
                          float angleDeg, bool flip, glm::vec2 pivot) {
    SpriteTex* t = texture(s, white);
    if (!t) return;
    SDL_Texture* tex = white && t->white ? t->white : t->normal;
    // Only touch texture state when it changes (runs of the same sprite and colour are common).
    if (white) {
        const Uint8 a = byte(c.a);
        if (t->whiteAlpha != a) {
            SDL_SetTextureAlphaMod(tex, a);
            t->whiteAlpha = a;
        }
    } else {
        const Uint8 m[4] = {byte(c.r), byte(c.g), byte(c.b), byte(c.a)};
        if (m[0] != t->mod[0] || m[1] != t->mod[1] || m[2] != t->mod[2]) SDL_SetTextureColorMod(tex, m[0], m[1], m[2]);
        if (m[3] != t->mod[3]) SDL_SetTextureAlphaMod(tex, m[3]);
        std::copy(m, m + 4, t->mod);
    }
    // The pivot (origin bottom left) in the drawn rect (origin top left), mirrored with the sprite.
    const float px = (flip ? 1.0f - pivot.x : pivot.x) * sizePx.x;
    const float py = (1.0f - pivot.y) * sizePx.y;
    const SDL_FRect dst{pivotScreen.x - px, pivotScreen.y - py, sizePx.x, sizePx.y};
    // Unturned sprites take the plain copy: far cheaper on the software renderer.
    if (!flip && std::fabs(angleDeg) < 1e-3f) {
        SDL_RenderCopyF(r_, tex, nullptr, &dst);
        return;
    }
    const SDL_FPoint center{px, py};
    SDL_RenderCopyExF(r_, tex, nullptr, &dst, double(angleDeg), &center, flip ? SDL_FLIP_HORIZONTAL : SDL_FLIP_NONE);
}

void Renderer::drawSpriteRenderer(const Entity& e, const SpriteRenderer& r, glm::vec2 viewCenter, float ppu,
                                  glm::ivec2 out) {
    const Sprite& s = *r.sprite.sprite;
    const glm::mat4 m = e.worldMatrix();
    const glm::vec2 ax{m[0].x, m[0].y}, ay{m[1].x, m[1].y};
    // A transform that reverses the screen's handedness (turned 180 degrees about y, or a
    // negative scale) draws the sprite mirrored; what remains is a rotation about z.
    const bool mirrored = ax.x * ay.y - ax.y * ay.x < 0.0f;
    const glm::vec2 dir = mirrored ? -ax : ax;
    const float angle = std::atan2(dir.y, dir.x) * 180.0f / kPi;
    const glm::vec2 scale{glm::length(ax), glm::length(ay)};
    const glm::vec2 world{m[3].x, m[3].y};
    const glm::vec2 screen{float(out.x) * 0.5f + (world.x - viewCenter.x) * ppu,
                           float(out.y) * 0.5f - (world.y - viewCenter.y) * ppu};
    const glm::vec2 sizePx = s.worldSize() * scale * ppu;
    // Off-screen sprites cost nothing.
    const float reach = std::max(sizePx.x, sizePx.y) * 1.5f;
    if (screen.x + reach < 0 || screen.y + reach < 0 || screen.x - reach > float(out.x) ||
        screen.y - reach > float(out.y))
        return;
    drawSprite(s, r.material.kind == Material::Kind::White, r.color, screen, sizePx, -angle, mirrored != r.flipX,
               s.pivot);
    ++stats_.spriteDraws;
}

void Renderer::drawParticles(const ParticleEffect& fx, glm::vec2 viewCenter, float ppu, glm::ivec2 out) {
    const Sprite* fallback = fx.effect() ? fx.effect()->sprite : nullptr;
    for (const Particle& p : fx.particles()) {
        const Sprite* s = p.sprite ? p.sprite : fallback;
        if (!s || s->sizePixels.x <= 0.0f || p.size <= 0.0f || p.color.a <= 0.0f) continue;
        // `size` is the drawn width; the sprite keeps its aspect and turns about its centre.
        const glm::vec2 sizePx{p.size * ppu, p.size * ppu * s->sizePixels.y / s->sizePixels.x};
        const glm::vec2 screen{float(out.x) * 0.5f + (p.position.x - viewCenter.x) * ppu,
                               float(out.y) * 0.5f - (p.position.y - viewCenter.y) * ppu};
        const float reach = std::max(sizePx.x, sizePx.y);
        if (screen.x + reach < 0 || screen.y + reach < 0 || screen.x - reach > float(out.x) ||
            screen.y - reach > float(out.y))
            continue;
        drawSprite(*s, false, p.color, screen, sizePx, -p.rotation, false, {0.5f, 0.5f});
        ++stats_.particleDraws;
    }
}

// ---------------------------------------------------------------- text

const Renderer::TextTex* Renderer::text(const UIText& t, int pixelSize, int wrap) {
    TextTex& c = texts_[&t];
    c.lastFrame = stats_.frames;
    if (c.serial == t.serial() && c.version == t.version() && c.pixelSize == pixelSize && c.wrap == wrap &&
        c.align == t.align)
        return c.tex ? &c : nullptr;
    if (c.tex) SDL_DestroyTexture(c.tex);
    c.tex = nullptr;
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
    c.tex = SDL_CreateTextureFromSurface(r_, s);
    c.size = {s->w, s->h};
    SDL_FreeSurface(s);
    if (c.tex) SDL_SetTextureBlendMode(c.tex, SDL_BLENDMODE_BLEND);
    return c.tex ? &c : nullptr;
}

const Renderer::Label* Renderer::label(std::string_view text, int pixelSize) {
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
    labels_.push_back(std::move(l));
    return labels_.back().tex ? &labels_.back() : nullptr;
}

void Renderer::drawLabel(std::string_view text, int pixelSize, glm::vec2 center, Color c) {
    const Label* l = label(text, pixelSize);
    if (!l) return;
    SDL_SetTextureColorMod(l->tex, byte(c.r), byte(c.g), byte(c.b));
    SDL_SetTextureAlphaMod(l->tex, byte(c.a));
    const SDL_FRect dst{std::round(center.x - float(l->size.x) * 0.5f), std::round(center.y - float(l->size.y) * 0.5f),
                        float(l->size.x), float(l->size.y)};
    SDL_RenderCopyF(r_, l->tex, nullptr, &dst);
}

void Renderer::fillRect(glm::vec4 rect, Color c) {
    SDL_SetRenderDrawColor(r_, byte(c.r), byte(c.g), byte(c.b), byte(c.a));
    const SDL_FRect fr{rect.x, rect.y, rect.z, rect.w};
    SDL_RenderFillRectF(r_, &fr);
}

// ---------------------------------------------------------------- frame

bool Renderer::drawScene(Scene& scene, glm::ivec2 out, uint64_t overlays) {
    ++stats_.frames;
    const View* v = mainView(scene);
    const float halfHeight = v ? v->halfHeight : float(std::max(out.y, 1)) / 200.0f;
    const float ppu = float(std::max(out.y, 1)) / (2.0f * halfHeight);
    glm::vec2 center{0.0f};
    if (v) {
        const glm::vec3 p = v->entity().position();
        center = {p.x, p.y};
    }
    density_ = quantiseDensity(std::max(ppu / 100.0f, float(out.y) / 720.0f));

    const Color bg = v ? v->background : Color(0.08f, 0.08f, 0.12f, 1.0f);

    // World: sprite renderers and particle effects by sorting order, then enumeration order.
    items_.clear();
    uint32_t seq = 0;
    for (auto& ep : scene.entities()) {
        const Entity& e = *ep;
        ++seq;
        if (!e.activeInHierarchy() || e.destroying()) continue;
        if (const SpriteRenderer* r = e.getExact<SpriteRenderer>(); r && r->enabled && r->sprite)
            items_.push_back(WorldItem{r->sortingOrder, seq, &e, r, nullptr});
    }
    // Particle effects draw after the sprites of their sorting order.
    uint32_t fxSeq = 0x80000000u;
    for (const ParticleEffect* fx : particles::all()) {
        const Entity& e = fx->entity();
        if (e.scene() != &scene || !e.activeInHierarchy() || e.destroying() || fx->particles().empty()) continue;
        items_.push_back(WorldItem{fx->sortingOrder, fxSeq++, &e, nullptr, fx});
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
        SDL_SetRenderDrawColor(r_, byte(bg.r), byte(bg.g), byte(bg.b), 255);
        SDL_RenderClear(r_);
        for (const WorldItem& it : items_) {
            if (it.sprite) drawSpriteRenderer(*it.entity, *it.sprite, center, ppu, out);
            else if (it.particles) drawParticles(*it.particles, center, ppu, out);
        }
        if (use == WorldPicture::Use::DrawAndKeep) {
            SDL_SetRenderTarget(r_, nullptr);
            SDL_RenderCopy(r_, picture, nullptr, nullptr);
        }
    }

    drawUI(scene, out);
    collectGarbage();
    return true;
}

void Renderer::drawUI(Scene& scene, glm::ivec2 out) {
    drawUIItems(scene, out);
    // The keyboard and pad focus: a bright frame around the button.
    if (Entity* f = ui::focused()) {
        const glm::vec4 r = ui::screenRect(*f, out);
        const float w = std::max(3.0f, float(std::min(out.x, out.y)) / 180.0f);
        const Color c(1.0f, 0.92f, 0.02f, 1.0f);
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
                const Uint8 m[4] = {byte(d.color.r), byte(d.color.g), byte(d.color.b), byte(d.color.a)};
                SDL_SetTextureColorMod(t->normal, m[0], m[1], m[2]);
                SDL_SetTextureAlphaMod(t->normal, m[3]);
                std::copy(m, m + 4, t->mod);
                const SDL_FRect dst{d.rect.x, d.rect.y, d.rect.z, d.rect.w};
                SDL_RenderCopyF(r_, t->normal, nullptr, &dst);
            } else {
                fillRect(d.rect, d.color);
            }
        } else if (d.text) {
            const int px = std::max(1, int(std::lround(d.text->fontSize * d.scale)));
            const TextTex* t = text(*d.text, px, std::max(0, int(std::lround(d.rect.z))));
            if (!t) continue;
            SDL_SetTextureColorMod(t->tex, byte(d.color.r), byte(d.color.g), byte(d.color.b));
            SDL_SetTextureAlphaMod(t->tex, byte(d.color.a));
            const int a = int(d.text->align);
            const int hx = a % 3, vy = a / 3;
            const float x = hx == 0 ? d.rect.x : hx == 1 ? d.rect.x + (d.rect.z - float(t->size.x)) * 0.5f
                                                         : d.rect.x + d.rect.z - float(t->size.x);
            const float y = vy == 0 ? d.rect.y : vy == 1 ? d.rect.y + (d.rect.w - float(t->size.y)) * 0.5f
                                                         : d.rect.y + d.rect.w - float(t->size.y);
            const SDL_FRect dst{std::round(x), std::round(y), float(t->size.x), float(t->size.y)};
            SDL_RenderCopyF(r_, t->tex, nullptr, &dst);
        }
    }
}

void Renderer::drawAds(glm::ivec2 out) {
    adCloseRect = adSkipRect = glm::vec4(0.0f);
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
    const float cw = std::min(W * 0.8f, 760.0f * s), ch = std::min(H * 0.8f, 460.0f * s);
    const float cx = (W - cw) * 0.5f, cy = (H - ch) * 0.5f;
    fillRect({cx, cy, cw, ch}, Color(0.93f, 0.93f, 0.96f, 1.0f));
    fillRect({cx, cy, cw, 8.0f * s}, Color(1.0f, 0.72f, 0.1f, 1.0f));
    const Color ink(0.1f, 0.1f, 0.18f, 1.0f);
    drawLabel("Test ad", std::max(10, int(std::lround(64.0f * s))), {W * 0.5f, cy + ch * 0.36f}, ink);
    const bool rewarded = f.kind == ads::FullscreenKind::Rewarded;
    drawLabel(rewarded ? "Rewarded video" : "Interstitial", std::max(8, int(std::lround(28.0f * s))),
              {W * 0.5f, cy + ch * 0.55f}, ink);
    const int secs = int(std::ceil(std::max(0.0f, f.secondsLeft)));
    if (secs > 0) {
        char line[48];
        std::snprintf(line, sizeof line, rewarded ? "Reward in %d s" : "Close in %d s", secs);
        drawLabel(line, std::max(8, int(std::lround(24.0f * s))), {W * 0.5f, cy + ch * 0.7f},
                  Color(0.35f, 0.35f, 0.45f, 1.0f));
    }
    const float bw = 140.0f * s, bh = 56.0f * s, m = 16.0f * s;
    if (f.canClose) {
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
            SDL_SetTextureColorMod(tex->normal, 255, 255, 255);
            SDL_SetTextureAlphaMod(tex->normal, 255);
            std::fill(tex->mod, tex->mod + 4, Uint8(255));
            const SDL_FRect dst{t.icon.x, t.icon.y, t.icon.z, t.icon.w};
            SDL_RenderCopyF(r_, tex->normal, nullptr, &dst);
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
    const float width = std::min(float(out.x) - 24.0f * s, 1100.0f * s);
    fillRect({(float(out.x) - width) * 0.5f, top, width, lineH * float(lines.size()) + 8.0f * s},
             Color(0.05f, 0.05f, 0.08f, 0.85f));
    for (size_t i = 0; i < lines.size(); ++i)
        drawLabel(lines[i], px, {float(out.x) * 0.5f, top + 4.0f * s + lineH * (float(i) + 0.5f)},
                  Color(1.0f, 0.85f, 0.3f, 1.0f));
}

void Renderer::collectGarbage() {
    // Labels of texts that were not drawn for a while (hidden panels, old scenes) let go of
    // their textures; drawing them again renders them once more.
    if (stats_.frames % 120 != 0) return;
    const long cutoff = stats_.frames - 240;
    for (auto it = texts_.begin(); it != texts_.end();) {
        if (it->second.lastFrame < cutoff) {
            if (it->second.tex) SDL_DestroyTexture(it->second.tex);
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
