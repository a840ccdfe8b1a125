#include "platform/sdl/sdl_text_measure.h"

#include <SDL_ttf.h>

#include <map>

#include "platform/ui/ui.h"

namespace platform::sdl {

namespace {

std::string g_fontPath;
std::map<int, TTF_Font*> g_fonts;  // of g_fontPath, kept: a check measures a few sizes many times

TTF_Font* fontAt(int px) {
    if (auto it = g_fonts.find(px); it != g_fonts.end()) return it->second;
    TTF_Font* f = TTF_OpenFont(g_fontPath.c_str(), px);
    g_fonts[px] = f;
    return f;
}

glm::vec2 measure(std::string_view text, int px, int wrap) {
    TTF_Font* f = fontAt(px);
    if (!f) return glm::vec2(0.0f);
    const std::string s(text);
    // Rendering is the only exact measure of SDL_ttf's wrapping; these are small, rare surfaces.
    SDL_Surface* surf = wrap > 0 ? TTF_RenderUTF8_Blended_Wrapped(f, s.c_str(), SDL_Color{255, 255, 255, 255}, Uint32(wrap))
                                 : TTF_RenderUTF8_Blended(f, s.c_str(), SDL_Color{255, 255, 255, 255});
    if (!surf) return glm::vec2(0.0f);
    const glm::vec2 size(float(surf->w), float(surf->h));
    SDL_FreeSurface(surf);
    return size;
}

}  // namespace

bool installTextMeasure(const std::string& fontPath) {
    if (fontPath.empty()) return false;
    if (!TTF_WasInit() && TTF_Init() != 0) return false;
    TTF_Font* probe = TTF_OpenFont(fontPath.c_str(), 16);
    if (!probe) return false;
    TTF_CloseFont(probe);
    // The sizes opened so far belong to the font measured before.
    if (fontPath != g_fontPath) {
        for (auto& [px, f] : g_fonts)
            if (f) TTF_CloseFont(f);
        g_fonts.clear();
    }
    g_fontPath = fontPath;
    ui::setTextMeasure(&measure);
    return true;
}

}  // namespace platform::sdl
