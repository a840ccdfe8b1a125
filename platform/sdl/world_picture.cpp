// The world's key and its kept picture (see world_picture.h), beside the renderer that draws it.
#include "platform/sdl/sdl_renderer.h"

#include <algorithm>

#include "platform/particles/particles.h"
#include "platform/core/scene.h"
#include "platform/ui/ui.h"

namespace platform::sdl {

uint64_t Renderer::worldKey(glm::vec2 viewCenter, float ppu, Color background, glm::ivec2 out) const {
    // Everything the world's drawing reads, in drawing order: places in sixteenths of a pixel,
    // axes and colours finer than anything they can change on screen.
    constexpr float kAxis = 8192.0f, kColour = 1024.0f, kDegrees = 256.0f;
    const float pixel = std::max(ppu, 1e-3f) * 16.0f;
    PictureKey k;
    k.add(uint64_t(uint32_t(out.x)) << 32 | uint32_t(out.y));
    k.add(viewCenter.x, pixel);
    k.add(viewCenter.y, pixel);
    k.add(ppu);
    k.add(density_);
    for (float c : {background.r, background.g, background.b}) k.add(c, kColour);
    k.add(uint64_t(items_.size()));
    for (const WorldItem& it : items_) {
        if (it.sprite) {
            const SpriteRenderer& r = *it.sprite;
            const glm::mat4 m = it.entity->worldMatrix();
            k.add(r.sprite.sprite);
            for (float f : {m[0].x, m[0].y, m[1].x, m[1].y}) k.add(f, kAxis);
            k.add(m[3].x, pixel);
            k.add(m[3].y, pixel);
            for (float c : {r.color.r, r.color.g, r.color.b, r.color.a}) k.add(c, kColour);
            k.add(uint64_t(r.material.kind == Material::Kind::White) << 1 | uint64_t(r.flipX));
            // Tiles are listed even while hidden (their layer keeps its shape).
            k.add(uint64_t(it.entity->activeInHierarchy() && !it.entity->destroying() && r.enabled));
        } else if (it.particles) {
            const ParticleEffect& fx = *it.particles;
            k.add(fx.effect() ? static_cast<const void*>(fx.effect()->sprite) : nullptr);
            k.add(uint64_t(fx.particles().size()));
            for (const Particle& p : fx.particles()) {
                k.add(p.sprite);
                k.add(p.position.x, pixel);
                k.add(p.position.y, pixel);
                k.add(p.size, pixel);
                k.add(p.rotation, kDegrees);
                for (float c : {p.color.r, p.color.g, p.color.b, p.color.a}) k.add(c, kColour);
            }
        }
    }
    return k.value();
}

uint64_t Renderer::uiKey(Scene& scene, glm::ivec2 out) const {
    PictureKey k;
    for (const ui::DrawItem& d : ui::layout(scene, out)) {
        k.add(d.image ? static_cast<const void*>(d.image->sprite.sprite) : nullptr);
        k.add(d.text);
        if (d.text) {
            k.add(d.text->serial());
            k.add(uint64_t(d.text->version()) << 8 | uint64_t(d.text->align));
            k.add(d.text->fontSize);
        }
        for (float f : {d.rect.x, d.rect.y, d.rect.z, d.rect.w}) k.add(f, 16.0f);
        k.add(d.scale, 4096.0f);
        for (float c : {d.color.r, d.color.g, d.color.b, d.color.a}) k.add(c, 1024.0f);
    }
    if (Entity* f = ui::focused()) {
        const glm::vec4 r = ui::screenRect(*f, out);
        for (float v : {r.x, r.y, r.z, r.w}) k.add(v, 16.0f);
    }
    return k.value();
}

SDL_Texture* Renderer::keptPicture(glm::ivec2 out) {
    if (!canKeepPicture_ || out.x <= 0 || out.y <= 0) return nullptr;
    if (picture_ && pictureSize_ == out) return picture_;
    if (picture_) SDL_DestroyTexture(picture_);
    picture_ = nullptr;
    worldPicture_.forget();
    SDL_RendererInfo info;
    if (SDL_GetRendererInfo(r_, &info) != 0 || !(info.flags & SDL_RENDERER_TARGETTEXTURE)) {
        canKeepPicture_ = false;
        return nullptr;
    }
    // The screen's format, so that copying the picture back is a plain copy of memory.
    const Uint32 format = opaqueFormat_;
    picture_ = SDL_CreateTexture(r_, format, SDL_TEXTUREACCESS_TARGET, out.x, out.y);
    if (!picture_) return nullptr;  // tried again next time (a size too big now may fit later)
    SDL_SetTextureBlendMode(picture_, SDL_BLENDMODE_NONE);
    pictureSize_ = out;
    return picture_;
}

}  // namespace platform::sdl
