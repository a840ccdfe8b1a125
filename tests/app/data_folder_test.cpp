// The data folder: ~/.local/share/autogun/, and the one-time move of what earlier versions kept
// in ~/.local/share/autogun/autogun/, so that nobody loses their progress.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "app/data_folder.h"
#include "platform/store/settings.h"

namespace fs = std::filesystem;
using autogun::app::moveOldDataFolder;
using autogun::app::userDataFolder;

namespace {

// The process id in the name keeps test processes running at the same time out of each other's
// folders, and clearing first drops whatever an earlier process with the same id left behind. Each
// test removes its folder itself as its last step.
fs::path scratch(const std::string& name) {
    const fs::path dir = fs::temp_directory_path() / ("autogun-data-" + name + "-" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

// A missing file gives an empty string, just as an empty file does, so comparing with non-empty
// text also proves that the file exists.
std::string text(const fs::path& p) {
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// A store as an earlier version left it, with progress in it.
void oldStore(const fs::path& folder, int openLevel) {
    fs::create_directories(folder);
    platform::StoredSettings s(folder.string());
    s.setInt("openLevel", openLevel);
    // The store object is destroyed on return, so it no longer has the folder open when a test
    // moves it.
    s.flush();
}

}  // namespace

TEST(DataFolder, IsTheGamesOwnFolderUnderXdgDataHome) {
    const fs::path home = scratch("xdg");
    const char* before = std::getenv("XDG_DATA_HOME");
    // Copied because setenv may invalidate the pointer getenv returned; afterwards `before` is
    // only tested for null.
    const std::string saved = before ? before : "";
    setenv("XDG_DATA_HOME", home.c_str(), 1);
    const std::string folder = userDataFolder();
    // The environment is shared by the whole process, so it is put back before anything is
    // checked. A variable that was unset is removed again, not left as an empty string.
    if (before) setenv("XDG_DATA_HOME", saved.c_str(), 1);
    else unsetenv("XDG_DATA_HOME");
    // Paths compare element by element and a trailing slash adds an empty last element, so this
    // also requires the returned folder to end in a slash.
    EXPECT_EQ(fs::path(folder), home / "autogun/") << "not autogun/autogun/";
    EXPECT_TRUE(fs::is_directory(home / "autogun"));
    EXPECT_FALSE(fs::exists(home / "autogun" / "autogun"));
    fs::remove_all(home);
}

TEST(DataFolder, AnOldStoreMovesUpOnceWithEverythingBesideIt) {
    const fs::path data = scratch("move");
    const fs::path old = data / "autogun";
    oldStore(old, 7);
    // The temporary stream closes at the end of the statement, so the file is complete before the
    // move.
    std::ofstream(old / "window.json") << R"({"width": 1600, "height": 900})";
    std::ofstream(old / "autogun.log") << "an old run\n";
    const std::string said = moveOldDataFolder(data.string());
    EXPECT_NE(said.find("moved"), std::string::npos) << said;
    EXPECT_FALSE(fs::exists(old)) << "the emptied older folder is removed";
    EXPECT_EQ(text(data / "window.json"), R"({"width": 1600, "height": 900})");
    EXPECT_EQ(text(data / "autogun.log"), "an old run\n");
    {
        // The block closes this store before the folder is moved again and then deleted.
        platform::StoredSettings moved(data.string());
        EXPECT_EQ(moved.getInt("openLevel"), 7) << "the progress came along";
    }
    EXPECT_EQ(moveOldDataFolder(data.string()), "") << "a second start has nothing to move";
    fs::remove_all(data);
}

TEST(DataFolder, ANewerStoreIsNeverOverwritten) {
    const fs::path data = scratch("newer");
    oldStore(data / "autogun", 3);
    // Different levels show which store survived: 12 is the newer one, 3 would mean the older had
    // replaced it.
    oldStore(data, 12);
    const std::string said = moveOldDataFolder(data.string());
    EXPECT_NE(said.find("left as it is"), std::string::npos) << said;
    EXPECT_TRUE(fs::exists(data / "autogun" / "settings.db")) << "the older store is kept where it was";
    platform::StoredSettings kept(data.string());
    EXPECT_EQ(kept.getInt("openLevel"), 12);
    fs::remove_all(data);
}

TEST(DataFolder, AnInterruptedMoveIsFinishedByTheNextStart) {
    // The journal went first and then the game stopped: the store follows it next time, and a
    // file already moved is not moved over.
    const fs::path data = scratch("interrupted");
    const fs::path old = data / "autogun";
    oldStore(old, 5);
    // The two texts differ so that the check below can tell which file ended up in the data
    // folder.
    std::ofstream(old / "window.json") << "old";
    std::ofstream(data / "window.json") << "moved already";
    moveOldDataFolder(data.string());
    EXPECT_EQ(text(data / "window.json"), "moved already");
    EXPECT_TRUE(fs::exists(old / "window.json")) << "a file that would be overwritten stays behind";
    platform::StoredSettings moved(data.string());
    EXPECT_EQ(moved.getInt("openLevel"), 5);
    fs::remove_all(data);
}

TEST(DataFolder, NoOlderStoreNothingToMove) {
    const fs::path data = scratch("none");
    EXPECT_EQ(moveOldDataFolder(data.string()), "");
    fs::create_directories(data / "autogun");
    EXPECT_EQ(moveOldDataFolder(data.string()), "") << "an empty older folder moves nothing";
    EXPECT_FALSE(fs::exists(data / "autogun")) << "and is removed";
    // The name is free for a regular file only because the call above removed the empty folder.
    std::ofstream(data / "autogun") << "a file of that name is not a folder";
    EXPECT_EQ(moveOldDataFolder(data.string()), "");
    EXPECT_TRUE(fs::is_regular_file(data / "autogun"));
    fs::remove_all(data);
}
