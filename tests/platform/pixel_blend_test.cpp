// The renderer's own blending against SDL's blitters on the same pixels: every bit of every
// pixel must agree, or a frame drawn the fast way would differ from one SDL draws.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/base/random.h"
#include "platform/sdl/pixel_blend.h"

using namespace platform;

namespace {

// Pixels that hit every case: clear, opaque, and every alpha between, on any background; in
// runs of one kind too (whole clear or opaque steps are taken apart from the rest).
std::vector<Uint32> somePixels(int n, uint32_t seed) {
    // The generator is seeded, so one seed gives the same pixels on each run and a failure can be
    // repeated.
    Random rng(seed);
    std::vector<Uint32> px(static_cast<size_t>(n));
    int runKind = -1;
    for (size_t i = 0; i < px.size(); ++i) {
        Uint32& p = px[i];
        // At the start of each group of eight the code settles whether the group shares one kind.
        // -1 means no shared kind, so line by line the pixels pick their own; a run therefore
        // starts at an index that is a multiple of eight.
        if (i % 8 == 0) runKind = rng.range(0, 3) == 0 ? rng.range(0, 2) : -1;
        const int kind = runKind >= 0 ? runKind : rng.range(0, 5);
        // Kind 0 is clear, kind 1 is opaque, and the rest get a random alpha, which can itself
        // come out as 0 or 255. The mask keeps the value inside one byte.
        const Uint32 a = kind == 0 ? 0 : kind == 1 ? 255 : Uint32(rng.range(0, 256)) & 0xff;
        // Colour is drawn independently of alpha, so clear pixels still carry random colour bits.
        // A blend that let those bits leak into the background would show up.
        p = a << 24 | (Uint32(rng.range(0, 1 << 24)) & 0xffffff);
    }
    return px;
}

// The surface borrows the vector's memory and does not own it: SDL writes straight into px, and
// freeing the surface leaves the pixels alone. The vector must outlive the surface and must not be
// resized meanwhile. Rows are packed, so the pitch is w * 4 bytes.
SDL_Surface* surfaceOf(std::vector<Uint32>& px, int w, int h, Uint32 format) {
    return SDL_CreateRGBSurfaceWithFormatFrom(px.data(), w, h, 32, w * 4, format);
}

// Odd sizes, so that the four-pixel steps leave a tail.
constexpr int kW = 37, kH = 11;

}  // namespace

// Blends the same source over two copies of one background, once through SDL_BlitSurface and once
// through our routines, then compares whole 32-bit words. The unused top byte of the screen counts
// too, and it starts out random.
TEST(PixelBlend, MatchesSdlsBlittersBitForBit) {
    if (!sdl::blend::available()) GTEST_SKIP() << "SDL blends with its portable blitters here";
    struct Case {
        const char* what;
        Uint8 mod[4];
    } cases[] = {
        {"plain", {255, 255, 255, 255}},
        {"alpha only", {255, 255, 255, 128}},
        {"colour only", {255, 40, 200, 255}},
        {"colour and alpha", {10, 250, 99, 3}},
        {"faded out", {255, 255, 255, 0}},
    };
    for (const Case& c : cases) {
        for (uint32_t seed : {1u, 2u, 3u}) {
            // The two seeds differ by 100, so the source and the background are not the same
            // picture. Each holds 37 * 11 = 407 pixels.
            std::vector<Uint32> src = somePixels(kW * kH, seed), screen = somePixels(kW * kH, seed + 100);
            // Copied before the blit, because SDL changes screen in place through the surface.
            std::vector<Uint32> ours = screen;
            SDL_Surface* s = surfaceOf(src, kW, kH, SDL_PIXELFORMAT_ARGB8888);
            SDL_Surface* d = surfaceOf(screen, kW, kH, SDL_PIXELFORMAT_RGB888);
            ASSERT_TRUE(s && d) << SDL_GetError();
            SDL_SetSurfaceBlendMode(s, SDL_BLENDMODE_BLEND);
            SDL_SetSurfaceColorMod(s, c.mod[0], c.mod[1], c.mod[2]);
            SDL_SetSurfaceAlphaMod(s, c.mod[3]);
            ASSERT_EQ(SDL_BlitSurface(s, nullptr, d, nullptr), 0) << SDL_GetError();
            // over takes no modulation, so it stands in for SDL's blit only when all four factors
            // are 255. A single smaller factor, such as alpha 128, sends the case to modulated.
            const bool plain = c.mod[0] == 255 && c.mod[1] == 255 && c.mod[2] == 255 && c.mod[3] == 255;
            if (plain)
                sdl::blend::over(ours.data(), kW * 4, src.data(), kW * 4, kW, kH);
            else
                sdl::blend::modulated(ours.data(), kW * 4, src.data(), kW * 4, kW, kH, c.mod);
            long off = 0;
            // Differences are counted and reported once for each case and seed, instead of up to
            // 407 separate failures.
            for (size_t i = 0; i < ours.size(); ++i) off += ours[i] != screen[i];
            EXPECT_EQ(off, 0) << c.what << ", seed " << seed;
            SDL_FreeSurface(s);
            SDL_FreeSurface(d);
        }
    }
}

// Checks overSame against over fed with a row of 37 equal pixels. Both sides are our own code, so
// this test runs even where SDL's blitters cannot be compared.
TEST(PixelBlend, ARunOfOneColourBlendsAsThePixelsWould) {
    const std::vector<Uint32> colours = somePixels(40, 5);
    for (Uint32 c : colours) {
        // The colour doubles as the seed, so the background varies along with it. The declarators
        // run left to right: ours copies screen while it is still untouched.
        std::vector<Uint32> screen = somePixels(kW, c), ours = screen, run(size_t(kW), c);
        sdl::blend::over(screen.data(), kW * 4, run.data(), kW * 4, kW, 1);
        sdl::blend::overSame(ours.data(), c, kW);
        EXPECT_EQ(ours, screen) << "colour " << std::hex << c;
    }
}

TEST(PixelBlend, TranslucentFillsMatchSdlsFill) {
    if (!sdl::blend::available()) GTEST_SKIP() << "SDL blends with its portable blitters here";
    // The alphas include both ends, 0 and 255, and 1, where a rounding difference is easily seen.
    const SDL_Color colours[] = {{30, 30, 50, 178}, {255, 255, 255, 1}, {0, 0, 0, 255}, {200, 10, 90, 0}, {7, 250, 128, 217}};
    for (const SDL_Color& c : colours) {
        std::vector<Uint32> screen = somePixels(kW * kH, c.a + 7u), ours = screen;
        SDL_Surface* d = surfaceOf(screen, kW, kH, SDL_PIXELFORMAT_RGB888);
        // A failed surface leaves r null as well, so the one assertion below covers both steps.
        SDL_Renderer* r = d ? SDL_CreateSoftwareRenderer(d) : nullptr;
        ASSERT_TRUE(r) << SDL_GetError();
        SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_BLEND);
        SDL_SetRenderDrawColor(r, c.r, c.g, c.b, c.a);
        SDL_RenderFillRect(r, nullptr);
        // SDL's renderer queues its commands. Without the flush the fill might not have reached
        // screen when the pixels are compared.
        SDL_RenderFlush(r);
        sdl::blend::fill(ours.data(), kW * 4, kW, kH, c.r, c.g, c.b, c.a);
        long off = 0;
        for (size_t i = 0; i < ours.size(); ++i) off += ours[i] != screen[i];
        EXPECT_EQ(off, 0) << "colour " << int(c.r) << "," << int(c.g) << "," << int(c.b) << " alpha " << int(c.a);
        // The renderer draws into the surface, so it goes first.
        SDL_DestroyRenderer(r);
        SDL_FreeSurface(d);
    }
}

// A texture drawn turned (and mirrored) by SDL's software renderer, against our turned picture
// blended at the place `turn` gives: every pixel the same, smooth or not, at any angle.
TEST(PixelBlend, TurnedPicturesMatchSdlsTurnedDraws) {
    if (!sdl::blend::available()) GTEST_SKIP() << "SDL blends with its portable blitters here";
    constexpr int kSide = 96, kSw = 21, kSh = 13;
    struct Case {
        double angle;
        SDL_FPoint center;
        bool flip, smooth;
        Uint8 mod[4];
    } cases[] = {
        {33.7, {10.5f, 6.5f}, false, true, {255, 255, 255, 255}},
        {-120.25, {3.0f, 11.75f}, false, true, {255, 255, 255, 255}},
        {89.9, {10.5f, 6.5f}, true, true, {255, 255, 255, 255}},
        {179.99, {0.0f, 0.0f}, true, true, {200, 100, 255, 128}},
        {-7.5, {20.0f, 2.25f}, false, false, {255, 255, 255, 255}},
        {251.0, {10.5f, 6.5f}, true, false, {255, 255, 255, 40}},
    };
    std::vector<Uint32> sprite = somePixels(kSw * kSh, 9);
    for (const Case& c : cases) {
        std::vector<Uint32> screen = somePixels(kSide * kSide, 31), ours = screen;
        // Kept so that the end of the loop can tell a real draw from two pictures that were both
        // left untouched.
        const std::vector<Uint32> before = screen;
        SDL_Surface* d = surfaceOf(screen, kSide, kSide, SDL_PIXELFORMAT_RGB888);
        SDL_Renderer* r = d ? SDL_CreateSoftwareRenderer(d) : nullptr;
        ASSERT_TRUE(r) << SDL_GetError();
        SDL_Texture* t = SDL_CreateTexture(r, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, kSw, kSh);
        ASSERT_TRUE(t) << SDL_GetError();
        SDL_UpdateTexture(t, nullptr, sprite.data(), kSw * 4);
        SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
        SDL_SetTextureScaleMode(t, c.smooth ? SDL_ScaleModeLinear : SDL_ScaleModeNearest);
        SDL_SetTextureColorMod(t, c.mod[0], c.mod[1], c.mod[2]);
        SDL_SetTextureAlphaMod(t, c.mod[3]);
        const SDL_FRect dst{37.0f, 41.0f, float(kSw), float(kSh)};
        SDL_RenderCopyExF(r, t, nullptr, &dst, c.angle, &c.center, c.flip ? SDL_FLIP_HORIZONTAL : SDL_FLIP_NONE);
        SDL_RenderFlush(r);

        SDL_Rect at{};
        std::vector<Uint32> turned;
        // turn gets no colour or alpha factors: it makes only the turned picture, and the
        // modulation is applied when that picture is blended. The offset in at is relative to the
        // top left of the unturned sprite, so it can be negative.
        ASSERT_TRUE(sdl::blend::turn(sprite.data(), kSw * 4, kSw, kSh, c.angle, c.center, c.flip, c.smooth, at, turned))
            << c.angle;
        ASSERT_GE(37 + at.x, 0);
        ASSERT_LE(37 + at.x + at.w, kSide);
        // Row times width plus column. An offset of (-3, -2), for example, gives row 39 and column
        // 34, which is index 39 * 96 + 34 = 3778.
        Uint32* to = ours.data() + (41 + at.y) * kSide + (37 + at.x);
        const bool plain = c.mod[0] == 255 && c.mod[1] == 255 && c.mod[2] == 255 && c.mod[3] == 255;
        if (plain)
            sdl::blend::over(to, kSide * 4, turned.data(), at.w * 4, at.w, at.h);
        else
            sdl::blend::modulated(to, kSide * 4, turned.data(), at.w * 4, at.w, at.h, c.mod);
        long off = 0, changed = 0;
        for (size_t i = 0; i < ours.size(); ++i) {
            off += ours[i] != screen[i];
            changed += ours[i] != before[i];
        }
        EXPECT_EQ(off, 0) << "angle " << c.angle;
        // Two blank results would also agree in every pixel, so the sprite must have altered more
        // than 100 of the background's pixels.
        EXPECT_GT(changed, 100) << "angle " << c.angle << ": the sprite was drawn";
        SDL_DestroyTexture(t);
        SDL_DestroyRenderer(r);
        SDL_FreeSurface(d);
    }
    // Fresh outputs for the refused case: at exactly 90 degrees turn must return false, whereas
    // 89.9 above is accepted.
    SDL_Rect at{};
    std::vector<Uint32> turned;
    EXPECT_FALSE(sdl::blend::turn(sprite.data(), kSw * 4, kSw, kSh, 90.0, {1, 1}, false, true, at, turned))
        << "a quarter turn is left to SDL";
}
