#include "platform/sdl/asset_decode.h"

#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstdint>

#include "platform/content/content.h"
#include "platform/render/render.h"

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
    // The size test comes first because s.size() - n would wrap for a string shorter than the
    // suffix. Case matters: "a.PNG" does not end with ".png".
    return s.size() >= n && s.compare(s.size() - n, n, suffix) == 0;
}

uint32_t le32(const std::string& b, size_t at) {
    return uint32_t(uint8_t(b[at])) | uint32_t(uint8_t(b[at + 1])) << 8 | uint32_t(uint8_t(b[at + 2])) << 16 |
           uint32_t(uint8_t(b[at + 3])) << 24;
}
uint32_t be32(const std::string& b, size_t at) {
    return uint32_t(uint8_t(b[at])) << 24 | uint32_t(uint8_t(b[at + 1])) << 16 | uint32_t(uint8_t(b[at + 2])) << 8 |
           uint32_t(uint8_t(b[at + 3]));
}

// SDL plays a WAV whose data chunk is cut short, silently shorter: the chunk must hold what
// its header says.
bool wavDataWhole(const std::string& b, std::string& why) {
    if (b.size() < 12 || b.compare(0, 4, "RIFF") != 0 || b.compare(8, 4, "WAVE") != 0) return true;  // SDL says
    for (size_t at = 12; at + 8 <= b.size();) {
        const uint64_t size = le32(b, at + 4), body = at + 8;
        if (b.compare(at, 4, "data") == 0) {
            if (body + size > b.size()) {
                why = "is cut short: its data chunk says " + std::to_string(size) + " bytes, the file holds " +
                      std::to_string(b.size() - body);
                return false;
            }
            return true;
        }
        at = size_t(body + size + (size & 1));
    }
    return true;
}

// libpng draws a PNG cut short with its missing rows blank: every chunk must be whole, its
// checksum right, and the image must end with IEND.
bool pngWhole(const std::string& b, std::string& why) {
    static const char sig[8] = {char(0x89), 'P', 'N', 'G', '\r', '\n', char(0x1a), '\n'};
    if (b.size() < 8 || b.compare(0, 8, std::string(sig, 8)) != 0) return true;  // SDL_image says
    for (size_t at = 8; at + 12 <= b.size();) {
        const uint64_t length = be32(b, at);
        if (at + 12 + length > b.size()) break;
        const std::string type = b.substr(at + 4, 4);
        const uint32_t crc = uint32_t(crc32(0L, reinterpret_cast<const Bytef*>(b.data() + at + 4), uInt(4 + length)));
        if (crc != be32(b, size_t(at + 8 + length))) {
            why = "is damaged: the checksum of its " + type + " chunk is wrong";
            return false;
        }
        if (type == "IEND") return true;
        at = size_t(at + 12 + length);
    }
    why = "is cut short: it ends before its IEND chunk";
    return false;
}

// The Ogg page checksum: CRC-32 with polynomial 0x04c11db7, not reflected, no final xor.
uint32_t oggCrc(const std::string& b, size_t from, size_t n) {
    static const auto table = [] {
        std::array<uint32_t, 256> t{};
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t r = i << 24;
            for (int k = 0; k < 8; ++k) r = r & 0x80000000u ? (r << 1) ^ 0x04c11db7u : r << 1;
            t[i] = r;
        }
        return t;
    }();
    uint32_t crc = 0;
    for (size_t i = 0; i < n; ++i) {
        // The checksum field itself counts as zeros.
        const uint8_t byte = i >= 22 && i < 26 ? 0 : uint8_t(b[from + i]);
        crc = (crc << 8) ^ table[((crc >> 24) ^ byte) & 0xff];
    }
    return crc;
}

// Every page of an Ogg Vorbis file whole, its checksum right, the stream a Vorbis one, ended by
// its last page: what is cut short, damaged or not Ogg Vorbis at all is found.
bool oggVorbisWhole(const std::string& b, std::string& why) {
    size_t at = 0;
    long pages = 0;
    bool ended = false;
    while (at < b.size()) {
        if (b.size() - at < 27 || b.compare(at, 4, "OggS") != 0) {
            why = pages == 0 ? "is not an Ogg file" : "is damaged or cut short after page " + std::to_string(pages);
            return false;
        }
        const size_t segments = uint8_t(b[at + 26]);
        if (at + 27 + segments > b.size()) break;
        size_t body = 0;
        for (size_t i = 0; i < segments; ++i) body += uint8_t(b[at + 27 + i]);
        const size_t pageSize = 27 + segments + body;
        if (at + pageSize > b.size()) break;
        if (oggCrc(b, at, pageSize) != le32(b, at + 22)) {
            why = "is damaged: the checksum of page " + std::to_string(pages + 1) + " is wrong";
            return false;
        }
        if (pages == 0 && (body < 7 || b.compare(at + 27 + segments, 7, std::string("\x01vorbis", 7)) != 0)) {
            why = "is an Ogg file but not Ogg Vorbis";
            return false;
        }
        ended = (uint8_t(b[at + 5]) & 0x04) != 0;
        ++pages;
        at += pageSize;
    }
    if (at < b.size() || !ended) {
        why = "is cut short: its last page is missing";
        return false;
    }
    return true;
}

}  // namespace

bool decodeMusic(const std::string& path, std::string& why) {
    if (endsWith(path, ".wav")) return decodeSound(path, why);
    std::string bytes;
    if (!readAll(path, bytes, why)) return false;
    if (endsWith(path, ".ogg")) return oggVorbisWhole(bytes, why);
    why = "is neither a .wav nor an .ogg file";
    return false;
}

bool decodeSound(const std::string& path, std::string& why) {
    std::string bytes;
    if (!readAll(path, bytes, why)) return false;
    if (!wavDataWhole(bytes, why)) return false;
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
    glm::vec2 declared(0.0f);
    if (endsWith(path, ".svg") && sprites::declaredSize(bytes, declared) && !sprites::sizeAllowed(declared)) {
        why = "declares " + std::to_string(int(declared.x)) + "x" + std::to_string(int(declared.y)) + " pixels, more than " +
              std::to_string(sprites::kMaxSide) + " on a side";
        return false;
    }
    SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), int(bytes.size()));
    SDL_Surface* surface = nullptr;
    // At the largest size the game draws it: the density of a big phone screen.
    if (rw && endsWith(path, ".svg") && declared.x > 0.0f)
        surface = IMG_LoadSizedSVG_RW(rw, std::max(1, int(declared.x * sprites::kMaxDensity)), std::max(1, int(declared.y * sprites::kMaxDensity)));
    else if (rw && endsWith(path, ".svg")) surface = IMG_LoadSVG_RW(rw);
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
    // What libpng decodes may still be missing its end: it fills the rows it never read.
    return !endsWith(path, ".png") || pngWhole(bytes, why);
}

bool decodeFont(const std::string& path, std::string& why) {
    std::string bytes;
    if (!readAll(path, bytes, why)) return false;
    const bool inited = TTF_Init() == 0;  // counted: undone below, whoever else holds it
    if (!inited) {
        why = std::string("cannot be tried: ") + TTF_GetError();
        return false;
    }
    SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), int(bytes.size()));
    TTF_Font* font = rw ? TTF_OpenFontRW(rw, 1, 16) : nullptr;
    bool ok = false;
    if (!font) {
        why = std::string("is not a font SDL_ttf can open: ") + TTF_GetError();
    } else {
        // Opening reads only the tables' directory; the glyphs are read as they are drawn.
        SDL_Surface* line = TTF_RenderUTF8_Blended(font, "Autogun 0123456789 HP", SDL_Color{255, 255, 255, 255});
        ok = line && line->w > 0 && line->h > 0;
        if (!ok) why = std::string("opens but draws no text: ") + (line ? "an empty line" : TTF_GetError());
        if (line) SDL_FreeSurface(line);
        TTF_CloseFont(font);
    }
    TTF_Quit();
    return ok;
}

}  // namespace platform::sdl
