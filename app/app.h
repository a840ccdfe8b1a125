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
// Every problem `autogun check` reports for the content, one line each; empty when none.
// `scenes` and `templates` receive the build's counts.
std::vector<std::string> contentProblems(const std::string& contentDir, size_t* scenes = nullptr,
                                         size_t* templates = nullptr);

// Makes `path` readable through the file layer: a zip archive of a content folder is read and
// mounted under its own name (as a phone serves its package's assets); a folder needs nothing.
bool openContent(const std::string& path, std::string& error);

}  // namespace autogun::app
