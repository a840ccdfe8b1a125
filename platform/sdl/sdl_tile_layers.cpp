// Tiles that a tile map laid are drawn from cached chunk textures: a level's floor is hundreds
// of sprites, one copy per chunk instead. A layer is a run of tiles of one sorting order with
// nothing else between them in the draw order; every frame each tile's look and place are
// compared with what the layer was laid out from, and only chunks whose tiles changed are
// drawn again, when they come on screen.
#include "platform/sdl/sdl_renderer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/core/entity.h"
#include "platform/base/log.h"
#include "platform/particles/particles.h"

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

// Chunk textures kept at least (64 or 256 KiB each), and half as many again as the screen
// shows, for a walk back; those longest off screen go first. Drawing one again costs far less
// than the memory a ring of them would hold (a new column of chunks every chunk walked).
constexpr size_t kMinChunkTextures = 32;
// A cell shows either the base layer's stacked chunk or every layer's own chunk; the one it has
// not shown for this many frames gives its texture back (a sprite that sorts between the layers
// may come and go over the cell, so not at once).
constexpr long kTwinIdleFrames = 120;

}  // namespace

size_t Renderer::chunkTextures() const { return chunkTexCount_; }

void Renderer::idleTwin(Chunk& c) {
    if (c.tex && c.lastDrawn < stats_.frames - kTwinIdleFrames) freeChunk(c);
}

void Renderer::freeChunk(Chunk& c) {
    if (c.tex) {
        SDL_DestroyTexture(c.tex);
        --chunkTexCount_;
    }
    c.tex = nullptr;
    c.px = nullptr;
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
        for (int cy = floorDiv(b.y, chunk_); cy <= floorDiv(b.y + b.h - 1, chunk_); ++cy)
            for (int cx = floorDiv(b.x, chunk_); cx <= floorDiv(b.x + b.w - 1, chunk_); ++cx) {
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

void Renderer::buildChunk(Chunk& c, uint64_t key, const TileLayer* const* layers, size_t count, bool opaque,
                          int cx, int cy) {
    ++stats_.chunkBuilds;
    c.built = key;
    c.empty = true;
    if (!chunkTarget_) {
        chunkTarget_ = SDL_CreateTexture(r_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, chunk_, chunk_);
        if (!chunkTarget_) {
            log::warning(std::string("cannot make a texture to draw tiles into: ") + SDL_GetError());
            canTarget_ = false;
            return;
        }
    }
    SDL_Texture* previous = SDL_GetRenderTarget(r_);
    if (SDL_SetRenderTarget(r_, chunkTarget_) != 0) {
        // From the next frame tiles are drawn one by one.
        log::warning(std::string("cannot draw tiles into a texture: ") + SDL_GetError());
        canTarget_ = false;
        return;
    }
    if (opaque)
        SDL_SetRenderDrawColor(r_, background_.r, background_.g, background_.b, 255);
    else
        SDL_SetRenderDrawColor(r_, 0, 0, 0, 0);
    SDL_RenderClear(r_);
    const float ox = float(cx * chunk_), oy = float(cy * chunk_);
    for (size_t l = 0; l < count; ++l) {
        auto it = layers[l]->chunks.find(chunkId(cx, cy));
        if (it == layers[l]->chunks.end()) continue;
        for (uint32_t k : it->second.tiles) {
            Quad q = layers[l]->tiles[k].quad;
            q.dst.x -= ox;
            q.dst.y -= oy;
            drawQuad(q);
        }
    }
    chunkPixels_.resize(size_t(chunk_) * chunk_);
    const int read = SDL_RenderReadPixels(r_, nullptr, SDL_PIXELFORMAT_ARGB8888, chunkPixels_.data(), chunk_ * 4);
    SDL_SetRenderTarget(r_, previous);
    if (read != 0) return;
    // Blended over a clear chunk, colours come out multiplied by their alpha; the screen takes
    // straight colour, so divide it out again (the tiles' own overlaps are already composed).
    bool solid = true, empty = true;
    for (Uint32& p : chunkPixels_) {
        const Uint32 a = p >> 24;
        if (a == 255) {
            empty = false;
            continue;
        }
        solid = false;
        if (a == 0) continue;
        empty = false;
        auto un = [a](Uint32 v) { return std::min<Uint32>(255, (v * 255 + a / 2) / a); };
        p = a << 24 | un((p >> 16) & 0xff) << 16 | un((p >> 8) & 0xff) << 8 | un(p & 0xff);
    }
    c.opaque = solid;
    c.empty = empty;
    if (empty) {
        freeChunk(c);
        c.built = key;
        return;
    }
    if (c.tex && c.opaqueTex != solid) {  // the other kind of texture: made again below
        freeChunk(c);
        c.built = key;
    }
    if (!c.tex) {
        Tex made;
        c.tex = makeTexture(chunk_, chunk_, nullptr, 0, &made, solid ? opaqueFormat_ : Uint32(SDL_PIXELFORMAT_ARGB8888));
        c.px = made.px;
        c.pitch = made.pitch;
        c.opaqueTex = solid;
        if (!c.tex) {
            c.empty = true;
            return;
        }
        ++chunkTexCount_;
        SDL_SetTextureScaleMode(c.tex, SDL_ScaleModeNearest);
    }
    SDL_UpdateTexture(c.tex, nullptr, chunkPixels_.data(), chunk_ * 4);
    // A chunk with no see-through pixel is copied, not blended: in the screen's format, a plain
    // copy of memory in software.
    SDL_SetTextureBlendMode(c.tex, solid ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
}

size_t Renderer::prepareRun(const WorldItem* begin, const WorldItem* end, const Frame& f, bool base) {
    const Entity& first = *begin->entity;
    size_t index = layers_.size();
    for (size_t i = 0; i < layers_.size(); ++i)
        if (!layers_[i].used && layers_[i].slot == first.slot() && layers_[i].gen == first.generation()) {
            index = i;
            break;
        }
    if (index == layers_.size()) {
        TileLayer& fresh = layers_.emplace_back();
        fresh.slot = first.slot();
        fresh.gen = first.generation();
    }
    TileLayer& layer = layers_[index];
    layer.used = true;
    const Uint32 background = Uint32(background_.r) << 16 | Uint32(background_.g) << 8 | background_.b;
    const size_t n = size_t(end - begin);
    bool same = layer.ppu == f.ppu && layer.density == density_ && layer.tiles.size() == n && layer.base == base &&
                (!base || layer.background == background);
    for (size_t k = 0; same && k < n; ++k) {
        const TileRec& t = layer.tiles[k];
        const Entity& e = *begin[k].entity;
        same = t.slot == e.slot() && t.gen == e.generation() && t.look == lookOf(e, *begin[k].sprite) &&
               t.place == placeOf(e);
    }
    if (!same) {
        layer.base = base;
        layer.background = background;
        layOut(layer, begin, end, f.ppu);
    }
    return index;
}

void Renderer::touch(const SDL_Rect& b) {
    const int x0 = std::max(floorDiv(b.x, chunk_) - grid0_.x, 0);
    const int x1 = std::min(floorDiv(b.x + b.w - 1, chunk_) - grid0_.x, gridSize_.x - 1);
    const int y0 = std::max(floorDiv(b.y, chunk_) - grid0_.y, 0);
    const int y1 = std::min(floorDiv(b.y + b.h - 1, chunk_) - grid0_.y, gridSize_.y - 1);
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) touched_[size_t(y * gridSize_.x + x)] = 1;
}

void Renderer::markBetween(const Frame& f) {
    grid0_ = {floorDiv(-f.offset.x, chunk_), floorDiv(-f.offset.y, chunk_)};
    gridSize_ = glm::ivec2{floorDiv(f.out.x - 1 - f.offset.x, chunk_), floorDiv(f.out.y - 1 - f.offset.y, chunk_)} -
                grid0_ + 1;
    touched_.assign(size_t(gridSize_.x) * size_t(gridSize_.y), 0);
    stackLayers_.clear();
    if (!stack_ || runs_.size() < 2) return;
    for (const Run& r : runs_) stackLayers_.push_back(&layers_[r.layer]);
    for (size_t i = runs_.front().end; i < runs_.back().begin; ++i) {
        const WorldItem& it = items_[i];
        if (it.tile) continue;
        Quad q;
        if (it.sprite) {
            if (place(*it.entity, *it.sprite, f.ppu, q, false)) touch(q.bounds());
        } else if (it.particles) {
            const Sprite* fallback = it.particles->effect() ? it.particles->effect()->sprite : nullptr;
            for (const Particle& p : it.particles->particles())
                if (particleQuad(p, fallback, f, q)) touch(q.bounds());
        }
    }
}

void Renderer::drawRun(size_t run, const Frame& f) {
    TileLayer& layer = layers_[runs_[run].layer];
    const bool base = run == 0 && stack_;
    const bool stacking = !stackLayers_.empty();
    auto stackedHere = [&](int gx, int gy) { return stacking && !touched_[size_t(gy * gridSize_.x + gx)]; };
    auto anyLayerHas = [&](uint64_t id) {
        for (const TileLayer* l : stackLayers_)
            if (l->chunks.count(id)) return true;
        return false;
    };
    if (base && clearPending_) {
        // The base layer's chunks are opaque: the background is filled in only where there is
        // none (a fill without blending, not a clear of the whole screen).
        clearPending_ = false;
        SDL_SetRenderDrawBlendMode(r_, SDL_BLENDMODE_NONE);
        SDL_SetRenderDrawColor(r_, background_.r, background_.g, background_.b, 255);
        for (int gy = 0; gy < gridSize_.y; ++gy)
            for (int gx = 0; gx < gridSize_.x; ++gx) {
                const int cx = grid0_.x + gx, cy = grid0_.y + gy;
                const uint64_t id = chunkId(cx, cy);
                if (stackedHere(gx, gy) ? anyLayerHas(id) : layer.chunks.count(id) != 0) continue;
                const SDL_Rect cell{cx * chunk_ + f.offset.x, cy * chunk_ + f.offset.y, chunk_, chunk_};
                SDL_RenderFillRect(r_, &cell);
            }
        SDL_SetRenderDrawBlendMode(r_, SDL_BLENDMODE_BLEND);
    }
    clearNow();
    const uint64_t stackSeed =
        mix(uint64_t(stackLayers_.size()), uint64_t(background_.r) << 16 | uint64_t(background_.g) << 8 | background_.b);
    for (int gy = 0; gy < gridSize_.y; ++gy)
        for (int gx = 0; gx < gridSize_.x; ++gx) {
            const int cx = grid0_.x + gx, cy = grid0_.y + gy;
            const uint64_t id = chunkId(cx, cy);
            Chunk* c = nullptr;
            if (stackedHere(gx, gy)) {
                // Upper layers are in the base layer's stacked chunk here.
                if (!base) continue;
                uint64_t key = stackSeed;
                bool any = false;
                for (const TileLayer* l : stackLayers_) {
                    auto it = l->chunks.find(id);
                    key = mix(mix(key, uint64_t(l->slot) << 32 | l->gen), it == l->chunks.end() ? 0 : it->second.key);
                    any = any || it != l->chunks.end();
                }
                if (!any) continue;
                c = &layer.stacked[id];
                if (c->built != key) buildChunk(*c, key, stackLayers_.data(), stackLayers_.size(), true, cx, cy);
                for (const Run& r : runs_) {
                    auto& own = layers_[r.layer].chunks;
                    if (auto twin = own.find(id); twin != own.end()) idleTwin(twin->second);
                }
            } else {
                auto it = layer.chunks.find(id);
                if (it == layer.chunks.end()) continue;
                c = &it->second;
                if (base)
                    if (auto twin = layer.stacked.find(id); twin != layer.stacked.end()) idleTwin(twin->second);
                const TileLayer* self = &layer;
                if (c->built != c->key) buildChunk(*c, c->key, &self, 1, base, cx, cy);
            }
            c->lastDrawn = stats_.frames;
            const SDL_Rect dst{cx * chunk_ + f.offset.x, cy * chunk_ + f.offset.y, chunk_, chunk_};
            if (c->empty || !c->tex) {
                if (base) {  // no texture could be made: at least the background
                    SDL_SetRenderDrawBlendMode(r_, SDL_BLENDMODE_NONE);
                    SDL_SetRenderDrawColor(r_, background_.r, background_.g, background_.b, 255);
                    SDL_RenderFillRect(r_, &dst);
                    SDL_SetRenderDrawBlendMode(r_, SDL_BLENDMODE_BLEND);
                }
                continue;
            }
            const SDL_FRect at{float(dst.x), float(dst.y), float(dst.w), float(dst.h)};
            if (!(c->px && blitDirect(c->px, c->pitch, chunk_, chunk_, !c->opaqueTex, at, nullptr)))
                SDL_RenderCopy(r_, c->tex, nullptr, &dst);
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
        for (auto& [id, c] : it->stacked) freeChunk(c);
        it = layers_.erase(it);
    }
    // On a big map, chunks long off screen give their texture back; they are drawn again when seen.
    const size_t onScreen = size_t(gridSize_.x) * size_t(gridSize_.y);
    const size_t most = std::max(kMinChunkTextures, onScreen + onScreen / 2);
    if (chunkTexCount_ <= most) return;
    std::vector<long> ages;
    for (TileLayer& l : layers_)
        for (auto* map : {&l.chunks, &l.stacked})
            for (auto& [id, c] : *map)
                if (c.tex) ages.push_back(c.lastDrawn);
    const size_t extra = chunkTexCount_ - most / 2;
    std::nth_element(ages.begin(), ages.begin() + long(extra), ages.end());
    const long cutoff = std::min(ages[extra], stats_.frames);
    for (TileLayer& l : layers_)
        for (auto* map : {&l.chunks, &l.stacked})
            for (auto& [id, c] : *map)
                if (c.tex && c.lastDrawn < cutoff) freeChunk(c);
}

}  // namespace platform::sdl
