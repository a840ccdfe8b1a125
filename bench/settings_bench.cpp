// Stored settings on the hot path: the gun parts read 37 keys every frame, and every enemy writes
// "hs" every frame. Both must cost next to nothing and allocate nothing.
#include "platform/base/os.h"
#include "platform/store/settings.h"

#include "bench/allocation_count.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <new>
#include <string>
#include <string_view>

// Every allocation in this program goes through these, so a benchmark can prove it made none.
// Counted per thread: the goals are the game thread's, and the store's syncer thread allocates
// on its own time (a sync, a checkpoint) while the frame's thread is being measured.
namespace {
thread_local long t_allocations = 0;

void* countedAlloc(std::size_t size) {
    ++t_allocations;
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}

void* countedAlignedAlloc(std::size_t size, std::align_val_t align) {
    ++t_allocations;
    const std::size_t a = std::max(std::size_t(align), sizeof(void*));
    void* p = nullptr;
    if (posix_memalign(&p, a, size ? size : 1) != 0) throw std::bad_alloc();
    return p;
}
}  // namespace

long allocationCount() { return t_allocations; }

void* operator new(std::size_t size) { return countedAlloc(size); }
void* operator new[](std::size_t size) { return countedAlloc(size); }
// The nothrow forms must report failure as null. An exception leaving a noexcept function would
// end the program, so it is caught here.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    try { return countedAlloc(size); } catch (...) { return nullptr; }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    try { return countedAlloc(size); } catch (...) { return nullptr; }
}
void* operator new(std::size_t size, std::align_val_t align) { return countedAlignedAlloc(size, align); }
void* operator new[](std::size_t size, std::align_val_t align) { return countedAlignedAlloc(size, align); }
// Every form of delete can end in free, because memory from malloc and from posix_memalign is
// released the same way. The replaced new and delete have to stay paired: a block from one
// allocator must not reach another's release.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }

namespace {

using platform::StoredSettings;

constexpr std::string_view kIntKeys[] = {
    "controlDipcik", "controlGunBody", "controlMuzzle",
    "savedRandomItemDipcik", "savedRandomItemGunBody", "savedRandomItemMuzzle",
    "speedDipcik1", "speedDipcik2", "speedGunBody1", "speedGunBody2", "speedMuzzle1", "speedMuzzle2",
    "gunRangeDipcik1", "gunRangeDipcik2", "gunRangeGunBody1", "gunRangeGunBody2", "gunRangeMuzzle1", "gunRangeMuzzle2",
    "damageDipcik1", "damageDipcik2", "damageGunBody1", "damageGunBody2", "damageMuzzle1", "damageMuzzle2",
    "DegerleriKontrolEt",
};
constexpr std::string_view kFloatKeys[] = {
    "fireSpeedDipcik1", "fireSpeedDipcik2", "fireSpeedGunBody1",
    "fireSpeedGunBody2", "fireSpeedMuzzle1", "fireSpeedMuzzle2",
};
constexpr std::string_view kStringKeys[] = {
    "savedDipcikSpec1", "savedDipcikSpec2", "savedGunBodySpec1",
    "savedGunBodySpec2", "savedMuzzleSpec1", "savedMuzzleSpec2",
};
// 25 + 6 + 6. The reads counter below uses the literal 37, so a key added to a list has to be
// matched there as well.
static_assert(std::size(kIntKeys) + std::size(kFloatKeys) + std::size(kStringKeys) == 37);

// A store as it looks after a few accepted parts, with the other progress keys beside them.
void fill(StoredSettings& s) {
    int n = 0;
    // Values cycle through 1..6 and 0. n runs on into the float loop, whose first value is
    // therefore 0.01 x 26 = 0.26.
    for (std::string_view key : kIntKeys) s.setInt(key, ++n % 7);
    // These three come after the loop because it has already given the same keys other values;
    // earlier, they would be overwritten.
    s.setInt("controlDipcik", 5);
    s.setInt("controlGunBody", 5);
    s.setInt("DegerleriKontrolEt", 5);
    for (std::string_view key : kFloatKeys) s.setFloat(key, 0.01f * float(++n));
    const char* lines[] = {"3 MOVE SPEED", "0.2 FIRE SPEED", "12 GUN RANGE", "4 DAMAGE", "1 MOVE SPEED", "7 DAMAGE"};
    for (size_t i = 0; i < std::size(kStringKeys); ++i) s.setString(kStringKeys[i], lines[i]);
    s.setInt("weaponDamage", 14);
    s.setFloat("realSpeed", 6.5f);
    s.setFloat("fireDelay", 0.3f);
    s.setFloat("distance", 9.0f);
    s.setInt("openLevel", 12);
    s.setInt("SaveHScore", 140);
    // BM_UnchangedScoreWritesAndFlush writes this same 33; if the two differ, its first write is a
    // change.
    s.setInt("hs", 33);
    s.setString("rateUs", "openSurvive");
}

struct TempStore {
    std::string folder;
    TempStore() {
        std::string pattern = platform::os::makeTempFolder("autogun-bench-");
        if (pattern.empty()) std::abort();
        folder = pattern;
    }
    ~TempStore() {
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }
};

void BM_GunPartFrameReads(benchmark::State& state) {
    StoredSettings s;
    fill(s);
    long allocations = 0;
    for (auto _ : state) {
        const long before = allocationCount();
        int32_t ints = 0;
        float floats = 0.0f;
        size_t chars = 0;
        for (std::string_view key : kIntKeys) ints += s.getInt(key);
        for (std::string_view key : kFloatKeys) floats += s.getFloat(key);
        for (std::string_view key : kStringKeys) chars += s.getString(key).size();
        benchmark::DoNotOptimize(ints);
        benchmark::DoNotOptimize(floats);
        benchmark::DoNotOptimize(chars);
        allocations += allocationCount() - before;
    }
    state.counters["allocations"] = double(allocations);
    state.counters["reads"] = benchmark::Counter(37.0 * double(state.iterations()), benchmark::Counter::kIsRate);
    if (allocations != 0) state.SkipWithError("the frame's reads allocated");
}
BENCHMARK(BM_GunPartFrameReads);

// Every enemy writes the unchanged score each frame; the end of the frame then flushes.
void BM_UnchangedScoreWritesAndFlush(benchmark::State& state) {
    TempStore dir;
    StoredSettings s(dir.folder);
    fill(s);
    s.flush();
    long allocations = 0;
    for (auto _ : state) {
        const long before = allocationCount();
        for (int enemy = 0; enemy < 24; ++enemy) s.setInt("hs", 33);
        s.flush();
        allocations += allocationCount() - before;
    }
    state.counters["allocations"] = double(allocations);
    if (allocations != 0) state.SkipWithError("unchanged writes allocated");
    if (s.dirty()) state.SkipWithError("unchanged writes marked the store dirty");
}
BENCHMARK(BM_UnchangedScoreWritesAndFlush);

// The end-of-frame commit of a frame in which an enemy died: the score changed, so the flush
// commits (WAL, synchronous=NORMAL; the disk sync runs on the store's own thread). Goal: at
// most 30 us on the main thread.
void BM_ChangedScoreFlush(benchmark::State& state) {
    TempStore dir;
    StoredSettings s(dir.folder);
    fill(s);
    s.flush();
    int32_t score = 0;
    for (auto _ : state) {
        // Each score differs from the one before, so every flush has one changed key to commit.
        s.setInt("hs", ++score);
        s.flush();
    }
    if (s.dirty()) state.SkipWithError("flush left changes behind");
}
BENCHMARK(BM_ChangedScoreFlush)->Unit(benchmark::kMicrosecond);

// The heaviest commit the game makes: accepting a gun part writes all 41 gun-part keys at once.
void BM_AcceptedPartCommit(benchmark::State& state) {
    TempStore dir;
    StoredSettings s(dir.folder);
    fill(s);
    s.flush();
    int32_t n = 0;
    for (auto _ : state) {
        // A rising n and the alternating strings give every key a value different from the
        // previous round's, so no write passes as unchanged. The three lists hold 37 keys and the
        // four live values make 41.
        ++n;
        for (std::string_view key : kIntKeys) s.setInt(key, n);
        for (std::string_view key : kFloatKeys) s.setFloat(key, float(n) * 0.01f);
        for (std::string_view key : kStringKeys) s.setString(key, n % 2 ? "3 DAMAGE" : "0.2 FIRE SPEED");
        s.setInt("weaponDamage", n);
        s.setFloat("realSpeed", float(n));
        s.setFloat("fireDelay", float(n));
        s.setFloat("distance", float(n));
        s.flush();
    }
    if (s.dirty()) state.SkipWithError("flush left changes behind");
}
BENCHMARK(BM_AcceptedPartCommit)->Unit(benchmark::kMicrosecond);

}  // namespace
