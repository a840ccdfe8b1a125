#pragma once
#include <string>

namespace autogun::app {

// The content folder next to the executable, else the source tree's (a developer build).
std::string defaultContentDir();

int main(int argc, char** argv);
int check(const std::string& contentDir);

}  // namespace autogun::app
