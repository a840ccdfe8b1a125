#pragma once
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace autogun::app {

// In a build folder the source tree's content (see sourceContentDir()); else the content beside
// the executable (a copy there, or an installed game's share folder), else "content" in the
// working folder; on Android the package's assets.
std::string defaultContentDir();
// The source tree's content folder that a build folder names in content-source.txt beside the
// program (CMake writes it at configure time); empty for an installed game.
std::string sourceContentDir();

int main(int argc, char** argv);

// A finite decimal number written as "-1.5e-3", the whole of `s`; false for anything else.
bool parseDouble(std::string_view s, double& out);
int check(const std::string& contentDir, bool writeIndex = false);
// The most enemies (entities with the Enemy behaviour) a scene may hold, counting what its
// survival spawners keep alive: `autogun check` reports a scene or spawner over it. From
// BM_EnemyCountFrame (bench/enemy_count_bench.cpp): with the crowd pressed against a wall, the
// worst case, 125 walkers take 125 µs of engine frame and 150 take 148 µs; 125 keeps the crowded
// frame under its 150 µs budget with room for the bullets in flight.
inline constexpr int kMostEnemies = 125;
// Every problem `autogun check` reports for the content, one line each; empty when none.
// `scenes` and `templates` receive the build's counts.
std::vector<std::string> contentProblems(const std::string& contentDir, size_t* scenes = nullptr,
                                         size_t* templates = nullptr);

// Makes `path` readable through the file layer: a zip archive of a content folder is read and
// mounted under its own name (as a phone serves its package's assets); a folder needs nothing.
bool openContent(const std::string& path, std::string& error);

// One rule for --content in every subcommand: a folder, or a zip archive of one (mounted here).
// False with the message when it is neither (the command line is then bad: exit 2).
bool findContent(const std::string& path, std::string& error);

// Of `candidates`, the one nearest to `word` by edit distance, if it is near enough to be what
// was meant (a typing slip, not another word); "" when none is.
std::string nearestName(std::string_view word, const std::vector<std::string>& candidates);
// " (did you mean ...?)" naming the nearest of the build's scenes and the subcommands, or "".
std::string sceneSuggestion(const std::string& contentDir, std::string_view word);
// Whether the scene argument of the command line ("" for build index 0, a build index or a
// scene name) names a scene of the content; else false with the message.
bool sceneArgumentFound(const std::string& contentDir, const std::string& scene, std::string& error);

}  // namespace autogun::app
