// Reads by a precomputed key see exactly what reads by name see.
#include "platform/store/settings.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using platform::SettingsKey;
using platform::StoredSettings;

constexpr SettingsKey kLevel{"openLevel"};
static_assert(kLevel.hash == SettingsKey::hashOf("openLevel"), "hashed at compile time");

TEST(SettingsKey, ReadsByKeyMatchReadsByName) {
    StoredSettings s;
    // Many keys of every length around the 8-byte steps of the hash, so that buckets are shared.
    for (int i = 0; i < 300; ++i) s.setInt(std::string(size_t(i % 19 + 1), char('a' + i % 26)) + std::to_string(i), i);
    s.setInt("openLevel", 7);
    s.setFloat("realSpeed", 9.5f);
    s.setString("savedDipcikSpec1", "3 FIRE SPEED");
    s.setString("", "empty key");
    const char* const names[] = {"openLevel", "realSpeed", "savedDipcikSpec1", "", "absent", "a0", "savedDipcikSpec",
                                 "savedDipcikSpec12", "bbbbbbbbbbbbbbb1"};
    for (const char* name : names) {
        SCOPED_TRACE(name);
        const SettingsKey key{name};
        EXPECT_EQ(s.getInt(key, -1), s.getInt(std::string_view(name), -1));
        EXPECT_EQ(s.getFloat(key, -1.0f), s.getFloat(std::string_view(name), -1.0f));
        EXPECT_EQ(s.getString(key, "none"), s.getString(std::string_view(name), "none"));
    }
    EXPECT_EQ(s.getInt(kLevel), 7);
    EXPECT_EQ(s.getString(SettingsKey{"savedDipcikSpec1"}), "3 FIRE SPEED");
    EXPECT_EQ(s.getInt(SettingsKey{"realSpeed"}, 4), 4) << "a float read as an int gives the default";
    s.deleteKey("openLevel");
    EXPECT_EQ(s.getInt(kLevel, -2), -2);
}

}  // namespace
