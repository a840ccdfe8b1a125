#pragma once
// The software renderer's own pixel work, done here instead of by SDL for the draws of every
// frame (sprites copied at their size, translucent fills), on a screen of SDL's RGB888 layout.
// Each gives exactly the pixels SDL 2's x86 blitters give (every bit, the unused top byte too),
// so a picture drawn either way is the same; SDL's per-draw set-up, and its one pixel at a time
// loops, are what is saved.
#include <SDL.h>

#include <vector>

namespace platform::sdl::blend {

// Whether these match what SDL draws on this machine: its x86 blitters (MMX), which the
// formulas below follow. Elsewhere SDL's portable blitters round differently: draw with SDL.
bool available();

// Straight-alpha ARGB8888 `src` blended over `dst` (BlitRGBtoRGBPixelAlphaMMX): a clear pixel
// leaves the screen as it is, an opaque one is copied, others take
// c = (s * a >> 8) + (d * (255 - a) >> 8) in each channel. Pitches in bytes.
void over(Uint32* dst, int dstPitch, const Uint32* src, int srcPitch, int w, int h);

// `n` pixels of one colour blended over `dst`, as `over` blends them.
void overSame(Uint32* dst, Uint32 colour, int n);

// The same blended with a colour and alpha modulation (SDL_Blit_ARGB8888_RGB888_Modulate_Blend).
void modulated(Uint32* dst, int dstPitch, const Uint32* src, int srcPitch, int w, int h, const Uint8 mod[4]);

// A rectangle of one colour blended over `dst` (SDL_BlendFillRect_RGB888, blend mode "blend").
void fill(Uint32* dst, int dstPitch, int w, int h, Uint8 r, Uint8 g, Uint8 b, Uint8 a);

// Rows copied as they are (an opaque picture in the screen's own format).
void copy(Uint32* dst, int dstPitch, const Uint32* src, int srcPitch, int w, int h);

// The picture SDL's software renderer makes to draw an ARGB8888 texture at its own size turned
// by `angle` degrees (clockwise on screen) about `center`, mirrored first when `flipX`, smooth or
// not (SDLgfx_rotateSurface): its pixels in `out` (straight alpha, clear around the shape) and
// in `at` its size and its corner's place from the unturned draw's corner. False for a quarter
// turn, which SDL makes another way.
bool turn(const Uint32* src, int pitch, int w, int h, double angle, SDL_FPoint center, bool flipX, bool smooth,
          SDL_Rect& at, std::vector<Uint32>& out);

}  // namespace platform::sdl::blend
