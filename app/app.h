#pragma once
#include <string>
#include <string_view>

namespace autogun::app {

// The content beside the executable (a build folder's copy, or an installed game's), else
// "content" in the working folder; on Android the package's assets.
std::string defaultContentDir();

int main(int argc, char** argv);

// A finite decimal number written as "-1.5e-3", the whole of `s`; false for anything else.
bool parseDouble(std::string_view s, double& out);
int check(const std::string& contentDir, bool writeIndex = false);

// Makes `path` readable through the file layer: a zip archive of a content folder is read and
// mounted under its own name (as a phone serves its package's assets); a folder needs nothing.
bool openContent(const std::string& path, std::string& error);

}  // namespace autogun::app
