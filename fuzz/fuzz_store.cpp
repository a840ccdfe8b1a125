// libFuzzer target: the bytes of a stored-settings file. Opening it either loads its values or
// moves it aside; then the game's reads, writes and a commit run on it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "platform/base/log.h"
#include "platform/store/settings.h"

namespace {
namespace fs = std::filesystem;
std::string g_dir;
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // In memory where the system has a memory file system: every input ends in a disk sync,
    // which costs a real disk milliseconds.
    std::error_code shm;
    const fs::path base = fs::is_directory("/dev/shm", shm) ? fs::path("/dev/shm") : fs::temp_directory_path();
    std::string pattern = (base / "autogun-fuzz-store-XXXXXX").string();
    if (!mkdtemp(pattern.data())) std::abort();
    g_dir = pattern;
    std::atexit([] {
        std::error_code ec;
        fs::remove_all(g_dir, ec);
    });
    platform::log::setEcho(false);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::error_code ec;
    for (auto& entry : fs::directory_iterator(g_dir, ec)) fs::remove_all(entry.path(), ec);
    std::ofstream(g_dir + "/settings.db", std::ios::binary).write(reinterpret_cast<const char*>(data), std::streamsize(size));
    try {
        platform::StoredSettings s(g_dir);
        volatile long sum = 0;
        for (const char* key : {"openLevel", "hs", "SaveHScore", "gem", "soundOnOff", "weaponDamage"}) sum += s.getInt(key);
        for (const char* key : {"realSpeed", "fireDelay", "distance"}) sum += long(s.getFloat(key) > 0.0f);
        sum += long(s.getString("rateUs").size());
        s.setInt("hs", int(sum & 0xff));
        s.setFloat("fireDelay", 0.25f);
        s.setString("rateUs", "openSurvive");
        s.deleteKey("gem");
        s.flush();
        s.save(std::chrono::milliseconds(0));
    } catch (const platform::StoreError&) {
        // A folder we cannot use is reported, not a crash.
    }
    return 0;
}
