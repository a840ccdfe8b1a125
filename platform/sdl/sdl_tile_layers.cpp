// Tiles that a tile map laid are drawn from cached chunk textures: a level's floor is hundreds
// of sprites, one copy per chunk instead. A layer is a run of tiles of one sorting order with
// nothing else between them in the draw order; every frame each tile's look and place are
// compared with what the layer was laid out from, and only chunks whose tiles changed are
// drawn again, when they come on screen.
#include "platform/sdl/sdl_renderer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/entity.h"
#include "platform/log.h"

namespace platform::sdl {

namespace {

uint64_t mix(uint64_t h, uint64_t v) {
    uint64_t z = h ^ (v + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2));
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return z ^ (z >> 31);
}

uint64_t bits(float f) {
    uint32_t u = 0;
    std::memcpy(&u, &f, sizeof u);
    return u;
}

bool shown(const Entity& e, const SpriteRenderer& r) {
    return e.activeInHierarchy() && !e.destroying() && r.enabled && r.sprite;
}

// What a tile looks like (not where it is).
uint64_t lookOf(const Entity& e, const SpriteRenderer& r) {
    uint64_t h = mix(0, reinterpret_cast<uintptr_t>(r.sprite.sprite));
    h = mix(h, bits(r.color.r) | bits(r.color.g) << 32);
    h = mix(h, bits(r.color.b) | bits(r.color.a) << 32);
    h = mix(h, uint64_t(uint32_t(r.sortingOrder)) << 8 | uint64_t(shown(e, r)) | uint64_t(r.flipX) << 1 |
                   uint64_t(r.material.kind == Material::Kind::White) << 2);
    return h;
}

// Where it is: every transform change of the entity or an ancestor bumps a version.
uint64_t placeOf(const Entity& e) {
    uint64_t h = 0;
    for (const Entity* a = &e; a; a = a->parent()) h = mix(mix(h, reinterpret_cast<uintptr_t>(a)), a->transformVersion());
    return h;
}

uint64_t chunkId(int cx, int cy) { return uint64_t(uint32_t(cx)) << 32 | uint32_t(cy); }

int floorDiv(int a, int b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

// Chunk textures kept at most (64 KiB each); those longest off screen go first.
constexpr size_t kMaxChunkTextures = 256;

}  // namespace

size_t Renderer::chunkTextures() const { return chunkTexCount_; }

void Renderer::freeChunk(Chunk& c) {
    if (c.tex) {
        SDL_DestroyTexture(c.tex);
        --chunkTexCount_;
    }
    c.tex = nullptr;
    c.built = 0;
}

void Renderer::layOut(TileLayer& layer, const WorldItem* begin, const WorldItem* end, float ppu) {
    layer.ppu = ppu;
    layer.density = density_;
    const size_t n = size_t(end - begin);
    layer.tiles.resize(n);
    for (size_t k = 0; k < n; ++k) {
        const Entity& e = *begin[k].entity;
        const SpriteRenderer& r = *begin[k].sprite;
        TileRec& t = layer.tiles[k];
        t.slot = e.slot();
        t.gen = e.generation();
        t.look = lookOf(e, r);
        t.place = placeOf(e);
        t.shown = shown(e, r) && place(e, r, ppu, t.quad, false);
    }
    const uint64_t seed = mix(mix(bits(ppu), bits(density_)), layer.base ? 1ull << 32 | layer.background : 0);
    for (auto& [id, c] : layer.chunks) {
        c.tiles.clear();
        c.key = seed;
    }
    for (size_t k = 0; k < n; ++k) {
        const TileRec& t = layer.tiles[k];
        if (!t.shown) continue;
        const Quad& q = t.quad;
        // What the chunk's pixels depend on: which tiles, in which order, drawn how.
        uint64_t key = mix(uint64_t(t.slot) << 32 | t.gen, t.look);
        key = mix(key, reinterpret_cast<uintptr_t>(q.texture()));
        key = mix(key, bits(q.dst.x) | bits(q.dst.y) << 32);
        key = mix(key, bits(q.dst.w) | bits(q.dst.h) << 32);
        key = mix(key, bits(q.center.x) | bits(q.center.y) << 32);
        key = mix(key, uint64_t(std::llround(q.angle * 1e4)) << 1 | uint64_t(q.flip));
        const SDL_Rect b = q.bounds();
        for (int cy = floorDiv(b.y, kChunk); cy <= floorDiv(b.y + b.h - 1, kChunk); ++cy)
            for (int cx = floorDiv(b.x, kChunk); cx <= floorDiv(b.x + b.w - 1, kChunk); ++cx) {
                auto [it, fresh] = layer.chunks.try_emplace(chunkId(cx, cy));
                Chunk& c = it->second;
                if (fresh) c.key = seed;
                c.tiles.push_back(uint32_t(k));
                c.key = mix(c.key, key);
            }
    }
    for (auto it = layer.chunks.begin(); it != layer.chunks.end();) {
        if (it->second.tiles.empty()) {
            freeChunk(it->second);
            it = layer.chunks.erase(it);
        } else {
            ++it;
        }
    }
}

void Renderer::buildChunk(Chunk& c, const TileLayer& layer, int cx, int cy) {
    ++stats_.chunkBuilds;
    c.built = c.key;
    c.empty = true;
    if (!chunkTarget_) {
        chunkTarget_ = SDL_CreateTexture(r_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, kChunk, kChunk);
        if (!chunkTarget_) {
            log::warning(std::string("cannot make a texture to draw tiles into: ") + SDL_GetError());
            return;
        }
    }
    SDL_Texture* previous = SDL_GetRenderTarget(r_);
    if (SDL_SetRenderTarget(r_, chunkTarget_) != 0) return;
    if (layer.base)
        SDL_SetRenderDrawColor(r_, Uint8(layer.background >> 16), Uint8(layer.background >> 8), Uint8(layer.background), 255);
    else
        SDL_SetRenderDrawColor(r_, 0, 0, 0, 0);
    SDL_RenderClear(r_);
    const float ox = float(cx * kChunk), oy = float(cy * kChunk);
    for (uint32_t k : c.tiles) {
        Quad q = layer.tiles[k].quad;
        q.dst.x -= ox;
        q.dst.y -= oy;
        drawQuad(q);
    }
    chunkPixels_.resize(size_t(kChunk) * kChunk);
    const int read = SDL_RenderReadPixels(r_, nullptr, SDL_PIXELFORMAT_ARGB8888, chunkPixels_.data(), kChunk * 4);
    SDL_SetRenderTarget(r_, previous);
    if (read != 0) return;
    // Blended over a clear chunk, colours come out multiplied by their alpha; the screen takes
    // straight colour, so divide it out again (the tiles' own overlaps are already composed).
    bool opaque = true, empty = true;
    for (Uint32& p : chunkPixels_) {
        const Uint32 a = p >> 24;
        if (a == 255) {
            empty = false;
            continue;
        }
        opaque = false;
        if (a == 0) continue;
        empty = false;
        auto un = [a](Uint32 v) { return std::min<Uint32>(255, (v * 255 + a / 2) / a); };
        p = a << 24 | un((p >> 16) & 0xff) << 16 | un((p >> 8) & 0xff) << 8 | un(p & 0xff);
    }
    c.opaque = opaque;
    c.empty = empty;
    if (empty) {
        freeChunk(c);
        c.built = c.key;
        return;
    }
    if (!c.tex) {
        c.tex = SDL_CreateTexture(r_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, kChunk, kChunk);
        if (!c.tex) {
            c.empty = true;
            return;
        }
        ++chunkTexCount_;
        SDL_SetTextureScaleMode(c.tex, SDL_ScaleModeNearest);
    }
    SDL_UpdateTexture(c.tex, nullptr, chunkPixels_.data(), kChunk * 4);
    // A chunk with no see-through pixel is copied, not blended: far cheaper in software.
    SDL_SetTextureBlendMode(c.tex, opaque ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
}

void Renderer::drawTileRun(const WorldItem* begin, const WorldItem* end, const Frame& f, bool base) {
    const Entity& first = *begin->entity;
    TileLayer* layer = nullptr;
    for (TileLayer& l : layers_)
        if (!l.used && l.slot == first.slot() && l.gen == first.generation()) {
            layer = &l;
            break;
        }
    if (!layer) {
        layer = &layers_.emplace_back();
        layer->slot = first.slot();
        layer->gen = first.generation();
    }
    layer->used = true;
    const Uint32 background = Uint32(background_.r) << 16 | Uint32(background_.g) << 8 | background_.b;
    const size_t n = size_t(end - begin);
    bool same = layer->ppu == f.ppu && layer->density == density_ && layer->tiles.size() == n &&
                layer->base == base && (!base || layer->background == background);
    for (size_t k = 0; same && k < n; ++k) {
        const TileRec& t = layer->tiles[k];
        const Entity& e = *begin[k].entity;
        same = t.slot == e.slot() && t.gen == e.generation() && t.look == lookOf(e, *begin[k].sprite) &&
               t.place == placeOf(e);
    }
    if (!same) {
        layer->base = base;
        layer->background = background;
        layOut(*layer, begin, end, f.ppu);
    }

    // Only the chunks on screen are looked at (and built when they changed).
    const int x0 = floorDiv(-f.offset.x, kChunk), x1 = floorDiv(f.out.x - 1 - f.offset.x, kChunk);
    const int y0 = floorDiv(-f.offset.y, kChunk), y1 = floorDiv(f.out.y - 1 - f.offset.y, kChunk);
    if (base) {
        // The background shows only where the layer has no chunk.
        bool covered = true;
        for (int cy = y0; covered && cy <= y1; ++cy)
            for (int cx = x0; covered && cx <= x1; ++cx) covered = layer->chunks.count(chunkId(cx, cy)) != 0;
        if (covered) clearPending_ = false;
    }
    clearNow();
    for (int cy = y0; cy <= y1; ++cy)
        for (int cx = x0; cx <= x1; ++cx) {
            auto it = layer->chunks.find(chunkId(cx, cy));
            if (it == layer->chunks.end()) continue;
            Chunk& c = it->second;
            if (c.built != c.key) buildChunk(c, *layer, cx, cy);
            c.lastDrawn = stats_.frames;
            const SDL_Rect dst{cx * kChunk + f.offset.x, cy * kChunk + f.offset.y, kChunk, kChunk};
            if (c.empty || !c.tex) {
                if (base) {  // no texture could be made: at least the background
                    SDL_SetRenderDrawColor(r_, background_.r, background_.g, background_.b, 255);
                    SDL_RenderFillRect(r_, &dst);
                }
                continue;
            }
            SDL_RenderCopy(r_, c.tex, nullptr, &dst);
            ++stats_.chunkDraws;
        }
}

void Renderer::endTileFrame() {
    // A layer no run used this frame has lost its tiles (another scene, or they were destroyed).
    for (auto it = layers_.begin(); it != layers_.end();) {
        if (it->used) {
            it->used = false;
            ++it;
            continue;
        }
        for (auto& [id, c] : it->chunks) freeChunk(c);
        it = layers_.erase(it);
    }
    // On a big map, chunks long off screen give their texture back; they are drawn again when seen.
    if (chunkTexCount_ <= kMaxChunkTextures) return;
    std::vector<long> ages;
    for (TileLayer& l : layers_)
        for (auto& [id, c] : l.chunks)
            if (c.tex) ages.push_back(c.lastDrawn);
    const size_t extra = chunkTexCount_ - kMaxChunkTextures / 2;
    std::nth_element(ages.begin(), ages.begin() + long(extra), ages.end());
    const long cutoff = std::min(ages[extra], stats_.frames);
    for (TileLayer& l : layers_)
        for (auto& [id, c] : l.chunks)
            if (c.tex && c.lastDrawn < cutoff) freeChunk(c);
}

}  // namespace platform::sdl
