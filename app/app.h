#pragma once
#include <string>
#include <string_view>

namespace autogun::app {

// The content folder next to the executable, else the source tree's (a developer build).
std::string defaultContentDir();

int main(int argc, char** argv);

// A finite decimal number written as "-1.5e-3", the whole of `s`; false for anything else.
bool parseDouble(std::string_view s, double& out);
int check(const std::string& contentDir);

}  // namespace autogun::app
