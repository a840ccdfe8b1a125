#pragma once
// A frozen frame (the pause panel, the game-over screen, a full-screen ad) shows the same world
// frame after frame, under a UI that may still move. Drawing that world again every frame costs
// as much as a frame of play; instead it is drawn once more into a kept picture and copied from
// there while it stays the same. Whether it stays the same is told by a key over everything the
// world's drawing reads, worked out only while game time stands still (in play the world moves
// every frame and the key would only cost time). Values go into the key at a resolution finer
// than a pixel, so that rounding noise alone does not count as a change.
#include <cmath>
#include <cstdint>
#include <cstring>

namespace platform::sdl {

// A 64-bit key built from the values a picture is drawn from.
class PictureKey {
public:
    void add(uint64_t v) {
        h_ ^= v + 0x9E3779B97F4A7C15ull + (h_ << 6) + (h_ >> 2);
        h_ *= 0xFF51AFD7ED558CCDull;
        h_ ^= h_ >> 32;
    }
    void add(float f) {
        uint32_t bits = 0;
        std::memcpy(&bits, &f, sizeof bits);
        add(uint64_t(bits));
    }
    void add(const void* p) { add(uint64_t(reinterpret_cast<uintptr_t>(p))); }
    // A value as it can be seen: in units of 1/steps, so that rounding noise (a turn of -0 after
    // one of +0, a transform rebuilt each frame) does not count as a change.
    void add(float f, float steps) {
        const double v = double(f) * double(steps);
        add(uint64_t(v > -9e18 && v < 9e18 ? int64_t(std::llround(v)) : int64_t(0)));
    }
    uint64_t value() const { return h_; }

private:
    uint64_t h_ = 0xCBF29CE484222325ull;
};

class WorldPicture {
public:
    enum class Use {
        Draw,         // draw the world to the screen
        DrawAndKeep,  // draw it into the kept picture, then copy that to the screen
        Kept,         // copy the kept picture
    };

    // `still`: game time has not moved since the last frame. `key`: the world's key (read only
    // when still). `canKeep`: the renderer has a picture to keep it in.
    // A world is kept once it has shown the same key twice in a row, so that a world that still
    // changes while time stands still is not copied through the picture for nothing.
    Use next(bool still, uint64_t key, bool canKeep) {
        if (!still || !canKeep) {
            forget();
            return Use::Draw;
        }
        if (seen_ && key == key_) {
            if (kept_) return Use::Kept;
            kept_ = true;
            return Use::DrawAndKeep;
        }
        seen_ = true;
        kept_ = false;
        key_ = key;
        return Use::Draw;
    }
    // The kept picture is gone (resized, the renderer's targets were reset).
    void forget() { seen_ = kept_ = false; }

private:
    bool seen_ = false;
    bool kept_ = false;
    uint64_t key_ = 0;
};

}  // namespace platform::sdl
