/*
  Parts of this file are altered ports of code from SDL 2 (2.26), made to give the same pixels
  as SDL does: the blends and the translucent fill follow its blitters (src/video/SDL_blit_A.c,
  src/video/SDL_blit_auto.c, src/render/software/SDL_blendfillrect.c), and the turn follows
  src/render/software/SDL_rotate.c, which SDL took from SDL_gfx. Their notices:

  Simple DirectMedia Layer
  Copyright (C) 1997-2023 Sam Lantinga <slouken@libsdl.org>

  SDL_rotate.c: rotates 32bit or 8bit surfaces
  Copyright (C) 2001-2011  Andreas Schiffler

  This software is provided 'as-is', without any express or implied
  warranty.  In no event will the authors be held liable for any damages
  arising from the use of this software.

  Permission is granted to anyone to use this software for any purpose,
  including commercial applications, and to alter it and redistribute it
  freely, subject to the following restrictions:

  1. The origin of this software must not be misrepresented; you must not
     claim that you wrote the original software. If you use this software
     in a product, an acknowledgment in the product documentation would be
     appreciated but is not required.
  2. Altered source versions must be plainly marked as such, and must not be
     misrepresented as being the original software.
  3. This notice may not be removed or altered from any source distribution.
*/
#include "platform/sdl/pixel_blend.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define AUTOGUN_AVX2 1
#endif

namespace platform::sdl::blend {

namespace {

inline Uint32* row(Uint32* p, int pitch, int y) { return reinterpret_cast<Uint32*>(reinterpret_cast<Uint8*>(p) + long(y) * pitch); }
inline const Uint32* row(const Uint32* p, int pitch, int y) {
    return reinterpret_cast<const Uint32*>(reinterpret_cast<const Uint8*>(p) + long(y) * pitch);
}

// One pixel, as SDL's MMX blitter does it.
inline Uint32 overPixel(Uint32 s, Uint32 d) {
    const Uint32 a = s >> 24;
    if (a == 0) return d;
    if (a == 255) return s;
    const Uint32 na = 255 - a;
    Uint32 out = 0;
    for (int shift = 0; shift < 24; shift += 8)
        out |= ((((s >> shift) & 0xff) * a >> 8) + (((d >> shift) & 0xff) * na >> 8)) << shift;
    out |= ((a * 255 >> 8) + ((d >> 24) * na >> 8)) << 24;
    return out;
}

inline Uint32 div255(Uint32 v) { return v / 255; }

inline Uint32 modulatedPixel(Uint32 s, Uint32 d, const Uint8 mod[4]) {
    const Uint32 sa = div255((s >> 24) * mod[3]);
    const Uint32 na = 255 - sa;
    Uint32 out = 0;
    for (int c = 0; c < 3; ++c) {
        const int shift = 16 - 8 * c;  // red, green, blue
        Uint32 v = div255(((s >> shift) & 0xff) * mod[c]);
        v = div255(v * sa);
        out |= (v + div255(na * ((d >> shift) & 0xff))) << shift;
    }
    return out;
}

#if defined(__SSE2__)
constexpr int kAhead = 8;  // rows fetched ahead of the blend

// x / 255 for 0 <= x <= 65025, in each 16-bit lane.
inline __m128i div255x8(__m128i x) { return _mm_srli_epi16(_mm_mulhi_epu16(x, _mm_set1_epi16(short(0x8081))), 7); }

// Four straight-alpha pixels over four screen pixels.
inline __m128i over4(__m128i s, __m128i d) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i a32 = _mm_srli_epi32(s, 24);
    const __m128i a16 = _mm_or_si128(a32, _mm_slli_epi32(a32, 16));
    const __m128i aLo = _mm_unpacklo_epi32(a16, a16), aHi = _mm_unpackhi_epi32(a16, a16);
    // The source's own alpha lane is taken at 255, every destination lane at 255 - a.
    const __m128i alphaLane = _mm_set_epi16(0xff, 0, 0, 0, 0xff, 0, 0, 0);
    const __m128i ff = _mm_set1_epi16(0xff);
    const __m128i sLo = _mm_unpacklo_epi8(s, zero), sHi = _mm_unpackhi_epi8(s, zero);
    const __m128i dLo = _mm_unpacklo_epi8(d, zero), dHi = _mm_unpackhi_epi8(d, zero);
    const __m128i lo = _mm_add_epi16(_mm_srli_epi16(_mm_mullo_epi16(sLo, _mm_or_si128(aLo, alphaLane)), 8),
                                     _mm_srli_epi16(_mm_mullo_epi16(dLo, _mm_xor_si128(aLo, ff)), 8));
    const __m128i hi = _mm_add_epi16(_mm_srli_epi16(_mm_mullo_epi16(sHi, _mm_or_si128(aHi, alphaLane)), 8),
                                     _mm_srli_epi16(_mm_mullo_epi16(dHi, _mm_xor_si128(aHi, ff)), 8));
    const __m128i mixed = _mm_packus_epi16(lo, hi);
    const __m128i clear = _mm_cmpeq_epi32(a32, _mm_setzero_si128());
    const __m128i solid = _mm_cmpeq_epi32(a32, _mm_set1_epi32(255));
    const __m128i pick = _mm_or_si128(_mm_and_si128(solid, s), _mm_andnot_si128(solid, mixed));
    return _mm_or_si128(_mm_and_si128(clear, d), _mm_andnot_si128(clear, pick));
}

#if defined(AUTOGUN_AVX2)
// Eight at a time where the processor has AVX2: the same steps, lane by lane.
__attribute__((target("avx2"))) void overRowAvx2(Uint32* d, const Uint32* s, int w, int& done) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i alphaLane = _mm256_set_epi16(0xff, 0, 0, 0, 0xff, 0, 0, 0, 0xff, 0, 0, 0, 0xff, 0, 0, 0);
    const __m256i ff = _mm256_set1_epi16(0xff);
    const __m256i all = _mm256_set1_epi32(255);
    int x = 0;
    for (; x + 8 <= w; x += 8) {
        const __m256i sv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + x));
        const __m256i a32 = _mm256_srli_epi32(sv, 24);
        const __m256i clear = _mm256_cmpeq_epi32(a32, zero);
        const int clearBits = _mm256_movemask_epi8(clear);
        if (clearBits == -1) continue;
        __m256i* dp = reinterpret_cast<__m256i*>(d + x);
        const __m256i solid = _mm256_cmpeq_epi32(a32, all);
        if (_mm256_movemask_epi8(solid) == -1) {
            _mm256_storeu_si256(dp, sv);
            continue;
        }
        const __m256i dv = _mm256_loadu_si256(dp);
        const __m256i a16 = _mm256_or_si256(a32, _mm256_slli_epi32(a32, 16));
        const __m256i aLo = _mm256_unpacklo_epi32(a16, a16), aHi = _mm256_unpackhi_epi32(a16, a16);
        const __m256i sLo = _mm256_unpacklo_epi8(sv, zero), sHi = _mm256_unpackhi_epi8(sv, zero);
        const __m256i dLo = _mm256_unpacklo_epi8(dv, zero), dHi = _mm256_unpackhi_epi8(dv, zero);
        const __m256i lo = _mm256_add_epi16(_mm256_srli_epi16(_mm256_mullo_epi16(sLo, _mm256_or_si256(aLo, alphaLane)), 8),
                                            _mm256_srli_epi16(_mm256_mullo_epi16(dLo, _mm256_xor_si256(aLo, ff)), 8));
        const __m256i hi = _mm256_add_epi16(_mm256_srli_epi16(_mm256_mullo_epi16(sHi, _mm256_or_si256(aHi, alphaLane)), 8),
                                            _mm256_srli_epi16(_mm256_mullo_epi16(dHi, _mm256_xor_si256(aHi, ff)), 8));
        const __m256i mixed = _mm256_packus_epi16(lo, hi);
        const __m256i pick = _mm256_blendv_epi8(mixed, sv, solid);
        _mm256_storeu_si256(dp, _mm256_blendv_epi8(pick, dv, clear));
    }
    done = x;
}

__attribute__((target("avx2"))) void overSameAvx2(Uint32* d, short kb, short kg, short kr, short ka, short nas, int n,
                                                  int& done) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i k = _mm256_set_epi16(ka, kr, kg, kb, ka, kr, kg, kb, ka, kr, kg, kb, ka, kr, kg, kb);
    const __m256i na = _mm256_set1_epi16(nas);
    int x = 0;
    for (; x + 8 <= n; x += 8) {
        __m256i* dp = reinterpret_cast<__m256i*>(d + x);
        const __m256i dv = _mm256_loadu_si256(dp);
        const __m256i lo = _mm256_add_epi16(k, _mm256_srli_epi16(_mm256_mullo_epi16(_mm256_unpacklo_epi8(dv, zero), na), 8));
        const __m256i hi = _mm256_add_epi16(k, _mm256_srli_epi16(_mm256_mullo_epi16(_mm256_unpackhi_epi8(dv, zero), na), 8));
        _mm256_storeu_si256(dp, _mm256_packus_epi16(lo, hi));
    }
    done = x;
}

bool hasAvx2() {
    static const bool yes = __builtin_cpu_supports("avx2");
    return yes;
}
#endif

inline __m128i modulated4(__m128i s, __m128i d, __m128i modLanes) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i sLo = _mm_unpacklo_epi8(s, zero), sHi = _mm_unpackhi_epi8(s, zero);
    const __m128i dLo = _mm_unpacklo_epi8(d, zero), dHi = _mm_unpackhi_epi8(d, zero);
    auto half = [&](__m128i sv, __m128i dv) {
        // Colour and alpha modulated, then the colour taken times its alpha.
        const __m128i m = div255x8(_mm_mullo_epi16(sv, modLanes));
        __m128i a = _mm_shufflehi_epi16(_mm_shufflelo_epi16(m, _MM_SHUFFLE(3, 3, 3, 3)), _MM_SHUFFLE(3, 3, 3, 3));
        const __m128i pre = div255x8(_mm_mullo_epi16(m, a));
        const __m128i na = _mm_sub_epi16(_mm_set1_epi16(255), a);
        return _mm_add_epi16(pre, div255x8(_mm_mullo_epi16(na, dv)));
    };
    const __m128i out = _mm_packus_epi16(half(sLo, dLo), half(sHi, dHi));
    return _mm_and_si128(out, _mm_set1_epi32(0x00ffffff));  // the screen's unused byte is written as 0
}

inline __m128i fill4(__m128i d, __m128i pre, __m128i inva) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i lo = _mm_add_epi16(div255x8(_mm_mullo_epi16(_mm_unpacklo_epi8(d, zero), inva)), pre);
    const __m128i hi = _mm_add_epi16(div255x8(_mm_mullo_epi16(_mm_unpackhi_epi8(d, zero), inva)), pre);
    return _mm_and_si128(_mm_packus_epi16(lo, hi), _mm_set1_epi32(0x00ffffff));
}
#endif

}  // namespace

bool available() {
#if defined(__SSE2__)
    return SDL_HasMMX() == SDL_TRUE;
#else
    return false;
#endif
}

void over(Uint32* dst, int dstPitch, const Uint32* src, int srcPitch, int w, int h) {
#if defined(AUTOGUN_AVX2)
    const bool avx2 = hasAvx2();
#endif
#if defined(__SSE2__)
    for (int y = 0; y < h && y < kAhead; ++y) {
        const char* first = reinterpret_cast<const char*>(row(dst, dstPitch, y));
        for (int b = 0; b < w * 4; b += 64) _mm_prefetch(first + b, _MM_HINT_T0);
    }
#endif
    for (int y = 0; y < h; ++y) {
        Uint32* d = row(dst, dstPitch, y);
        const Uint32* s = row(src, srcPitch, y);
#if defined(__SSE2__)
        // The screen is larger than the cache: the rows a few steps down are asked for now, so
        // that they are there when their turn comes (a sprite's rows are a whole screen row apart).
        if (y + kAhead < h) {
            const char* next = reinterpret_cast<const char*>(row(dst, dstPitch, y + kAhead));
            for (int b = 0; b < w * 4; b += 64) _mm_prefetch(next + b, _MM_HINT_T0);
            _mm_prefetch(next + w * 4 - 1, _MM_HINT_T0);
        }
#endif
        int x = 0;
#if defined(AUTOGUN_AVX2)
        if (avx2) overRowAvx2(d, s, w, x);
#endif
#if defined(__SSE2__)
        for (; x + 4 <= w; x += 4) {
            const __m128i sv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + x));
            // Runs of clear pixels (most of a sprite's box around its shape) are not touched, and
            // opaque ones are copied.
            const __m128i a = _mm_srli_epi32(sv, 24);
            if (_mm_movemask_epi8(_mm_cmpeq_epi32(a, _mm_setzero_si128())) == 0xffff) continue;
            __m128i* dp = reinterpret_cast<__m128i*>(d + x);
            if (_mm_movemask_epi8(_mm_cmpeq_epi32(a, _mm_set1_epi32(255))) == 0xffff) {
                _mm_storeu_si128(dp, sv);
                continue;
            }
            _mm_storeu_si128(dp, over4(sv, _mm_loadu_si128(dp)));
        }
#endif
        for (; x < w; ++x) d[x] = overPixel(s[x], d[x]);
    }
}

void overSame(Uint32* dst, Uint32 colour, int n) {
    const Uint32 a = colour >> 24;
    if (a == 0) return;
    if (a == 255) {
        std::fill(dst, dst + n, colour);
        return;
    }
    int x = 0;
#if defined(__SSE2__)
    // With one colour the source's part is the same everywhere: c = K + (d * (255 - a) >> 8).
    const short kb = short((colour & 0xff) * a >> 8), kg = short(((colour >> 8) & 0xff) * a >> 8),
                kr = short(((colour >> 16) & 0xff) * a >> 8), ka = short(a * 255 >> 8), na = short(255 - a);
#if defined(AUTOGUN_AVX2)
    if (hasAvx2())
        overSameAvx2(dst, kb, kg, kr, ka, na, n, x);
#endif
    const __m128i k = _mm_set_epi16(ka, kr, kg, kb, ka, kr, kg, kb), nav = _mm_set1_epi16(na), zero = _mm_setzero_si128();
    for (; x + 4 <= n; x += 4) {
        __m128i* dp = reinterpret_cast<__m128i*>(dst + x);
        const __m128i dv = _mm_loadu_si128(dp);
        const __m128i lo = _mm_add_epi16(k, _mm_srli_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(dv, zero), nav), 8));
        const __m128i hi = _mm_add_epi16(k, _mm_srli_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(dv, zero), nav), 8));
        _mm_storeu_si128(dp, _mm_packus_epi16(lo, hi));
    }
#endif
    for (; x < n; ++x) dst[x] = overPixel(colour, dst[x]);
}

void modulated(Uint32* dst, int dstPitch, const Uint32* src, int srcPitch, int w, int h, const Uint8 mod[4]) {
#if defined(__SSE2__)
    // Lanes blue, green, red, alpha of two pixels.
    const __m128i modLanes = _mm_set_epi16(mod[3], mod[0], mod[1], mod[2], mod[3], mod[0], mod[1], mod[2]);
#endif
    for (int y = 0; y < h; ++y) {
        Uint32* d = row(dst, dstPitch, y);
        const Uint32* s = row(src, srcPitch, y);
        int x = 0;
#if defined(__SSE2__)
        for (; x + 4 <= w; x += 4) {
            __m128i* dp = reinterpret_cast<__m128i*>(d + x);
            _mm_storeu_si128(dp, modulated4(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s + x)), _mm_loadu_si128(dp),
                                            modLanes));
        }
#endif
        for (; x < w; ++x) d[x] = modulatedPixel(s[x], d[x], mod);
    }
}

void fill(Uint32* dst, int dstPitch, int w, int h, Uint8 r, Uint8 g, Uint8 b, Uint8 a) {
    // The colour is taken times its alpha once, as SDL does.
    const Uint32 pr = div255(Uint32(r) * a), pg = div255(Uint32(g) * a), pb = div255(Uint32(b) * a);
    const Uint32 inva = 255 - a;
    auto one = [&](Uint32 d) {
        return (div255(inva * ((d >> 16) & 0xff)) + pr) << 16 | (div255(inva * ((d >> 8) & 0xff)) + pg) << 8 |
               (div255(inva * (d & 0xff)) + pb);
    };
#if defined(__SSE2__)
    const __m128i pre = _mm_set_epi16(0, short(pr), short(pg), short(pb), 0, short(pr), short(pg), short(pb));
    const __m128i inv = _mm_set1_epi16(short(inva));
#endif
    for (int y = 0; y < h; ++y) {
        Uint32* d = row(dst, dstPitch, y);
        int x = 0;
#if defined(__SSE2__)
        for (; x + 4 <= w; x += 4) {
            __m128i* dp = reinterpret_cast<__m128i*>(d + x);
            _mm_storeu_si128(dp, fill4(_mm_loadu_si128(dp), pre, inv));
        }
#endif
        for (; x < w; ++x) d[x] = one(d[x]);
    }
}

void copy(Uint32* dst, int dstPitch, const Uint32* src, int srcPitch, int w, int h) {
    for (int y = 0; y < h; ++y) std::memcpy(row(dst, dstPitch, y), row(src, srcPitch, y), size_t(w) * 4);
}

bool turn(const Uint32* src, int pitch, int w, int h, double angle, SDL_FPoint center, bool flipX, bool smooth,
          SDL_Rect& at, std::vector<Uint32>& out) {
    // The turned box, from the corners' pixel centres (SDLgfx_rotozoomSurfaceSizeTrig).
    const double rad = angle * (M_PI / 180.0);
    const double sinA = std::sin(rad), cosA = std::cos(rad);
    const double cxd = center.x, cyd = center.y;
    auto turnPoint = [&](double sx, double sy, double& dx, double& dy) {
        sx -= cxd;
        sy -= cyd;
        dx = cosA * sx - sinA * sy + cxd;
        dy = sinA * sx + cosA * sy + cyd;
    };
    double x[4], y[4];
    turnPoint(0.5, 0.5, x[0], y[0]);
    turnPoint(w - 0.5, 0.5, x[1], y[1]);
    turnPoint(0.5, h - 0.5, x[2], y[2]);
    turnPoint(w - 0.5, h - 0.5, x[3], y[3]);
    const int minX = int(std::floor(std::min(std::min(x[0], x[1]), std::min(x[2], x[3]))));
    const int maxX = int(std::ceil(std::max(std::max(x[0], x[1]), std::max(x[2], x[3]))));
    const int minY = int(std::floor(std::min(std::min(y[0], y[1]), std::min(y[2], y[3]))));
    const int maxY = int(std::ceil(std::max(std::max(y[0], y[1]), std::max(y[2], y[3]))));
    // Quarter turns take a path of their own in SDL.
    const int quarters = int(angle / 90);
    if (quarters == angle / 90) return false;
    at = SDL_Rect{minX, minY, maxX - minX, maxY - minY};
    if (at.w <= 0 || at.h <= 0 || w < 2 || h < 2) return false;
    out.assign(size_t(at.w) * size_t(at.h), 0u);
    // Our turns are clockwise: the sine reversed, in 16.16 fixed point (transformSurfaceRGBA).
    const int isin = int(-sinA * 65536.0), icos = int(cosA * 65536.0);
    const int cx = int(cxd * 65536.0), cy = int(cyd * 65536.0);
    const int halfPixel = 1 << 15;
    const int sw = w - 1, sh = h - 1;
    const int stride = pitch / 4;
    Uint32* pc = out.data();
    for (int row = 0; row < at.h; ++row) {
        const double srcX = at.x + 0 + 0.5 - cxd;
        const double srcY = at.y + row + 0.5 - cyd;
        int sdx = int((icos * srcX - isin * srcY) + cx - halfPixel);
        int sdy = int((isin * srcX + icos * srcY) + cy - halfPixel);
        for (int col = 0; col < at.w; ++col, ++pc, sdx += icos, sdy += isin) {
            int dx = sdx >> 16;
            const int dy = sdy >> 16;
            if (smooth) {
                if (flipX) dx = sw - dx;
                if (!(dx > -1 && dy > -1 && dx < w - 1 && dy < h - 1)) continue;
                const Uint8* p00 = reinterpret_cast<const Uint8*>(src + long(dy) * stride + dx);
                const Uint8* p01 = p00 + 4;
                const Uint8* p10 = p00 + long(stride) * 4;
                const Uint8* p11 = p10 + 4;
                if (flipX) {
                    std::swap(p00, p01);
                    std::swap(p10, p11);
                }
                const int ex = sdx & 0xffff, ey = sdy & 0xffff;
                Uint8* o = reinterpret_cast<Uint8*>(pc);
                for (int c = 0; c < 4; ++c) {
                    const int t1 = ((((p01[c] - p00[c]) * ex) >> 16) + p00[c]) & 0xff;
                    const int t2 = ((((p11[c] - p10[c]) * ex) >> 16) + p10[c]) & 0xff;
                    o[c] = Uint8((((t2 - t1) * ey) >> 16) + t1);
                }
            } else {
                if (unsigned(dx) >= unsigned(w) || unsigned(dy) >= unsigned(h)) continue;
                if (flipX) dx = sw - dx;
                *pc = src[long(dy) * stride + dx];
            }
        }
    }
    (void)sh;
    return true;
}

}  // namespace platform::sdl::blend
