#include "platform/sdl/asset_decode.h"

#include <SDL.h>
#include <SDL_image.h>

#include "platform/content/content.h"

namespace platform::sdl {

namespace {

bool readAll(const std::string& path, std::string& bytes, std::string& why) {
    if (!files::read(path, bytes)) {
        why = "cannot be read (not a regular file, or too big)";
        return false;
    }
    if (bytes.empty()) {
        why = "is empty";
        return false;
    }
    return true;
}

bool endsWith(const std::string& s, const char* suffix) {
    const size_t n = SDL_strlen(suffix);
    return s.size() >= n && s.compare(s.size() - n, n, suffix) == 0;
}

}  // namespace

bool decodeSound(const std::string& path, std::string& why) {
    std::string bytes;
    if (!readAll(path, bytes, why)) return false;
    SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), int(bytes.size()));
    SDL_AudioSpec spec;
    Uint8* buffer = nullptr;
    Uint32 length = 0;
    if (!rw || !SDL_LoadWAV_RW(rw, 1, &spec, &buffer, &length)) {
        why = std::string("is not a playable WAV file: ") + SDL_GetError();
        return false;
    }
    SDL_FreeWAV(buffer);
    if (length == 0) {
        why = "is a WAV file without samples";
        return false;
    }
    return true;
}

bool decodeSprite(const std::string& path, std::string& why) {
    std::string bytes;
    if (!readAll(path, bytes, why)) return false;
    SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), int(bytes.size()));
    SDL_Surface* surface = nullptr;
    if (rw && endsWith(path, ".svg")) surface = IMG_LoadSVG_RW(rw);
    else if (rw && endsWith(path, ".png")) surface = IMG_LoadPNG_RW(rw);
    if (rw) SDL_RWclose(rw);
    if (!surface) {
        why = std::string("cannot be decoded: ") + SDL_GetError();
        return false;
    }
    const bool empty = surface->w <= 0 || surface->h <= 0;
    SDL_FreeSurface(surface);
    if (empty) {
        why = "decodes to an empty image";
        return false;
    }
    return true;
}

}  // namespace platform::sdl
