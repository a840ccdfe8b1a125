#include "platform/sdl/sdl_text_measure.h"

#include <SDL_ttf.h>

#include <map>

#include "platform/base/files.h"
#include "platform/ui/ui.h"

namespace platform::sdl {

namespace {

std::string g_fontPath;
std::map<int, TTF_Font*> g_fonts;  // of g_fontPath, kept: a check measures a few sizes many times
bool g_ttfInited = false;          // this module's own TTF_Init, undone by closeTextMeasure

// Through the file layer, as the renderer opens it: the font may sit in a mounted archive.
TTF_Font* openFont(const std::string& path, int px) {
    SDL_RWops* rw = files::open(path);
    return rw ? TTF_OpenFontRW(rw, 1, px) : nullptr;
}

TTF_Font* fontAt(int px) {
    if (auto it = g_fonts.find(px); it != g_fonts.end()) return it->second;
    TTF_Font* f = openFont(g_fontPath, px);
    g_fonts[px] = f;
    return f;
}

void closeFonts() {
    for (auto& [px, f] : g_fonts)
        if (f) TTF_CloseFont(f);
    g_fonts.clear();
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
    if (!g_ttfInited) {
        if (TTF_Init() != 0) return false;
        g_ttfInited = true;
    }
    TTF_Font* probe = openFont(fontPath, 16);
    if (!probe) return false;
    TTF_CloseFont(probe);
    // The sizes opened so far belong to the font measured before.
    if (fontPath != g_fontPath) closeFonts();
    g_fontPath = fontPath;
    ui::setTextMeasure(&measure);
    return true;
}

void closeTextMeasure() {
    if (!g_fontPath.empty()) ui::setTextMeasure(nullptr);
    closeFonts();
    g_fontPath.clear();
    if (g_ttfInited) TTF_Quit();
    g_ttfInited = false;
}

}  // namespace platform::sdl
