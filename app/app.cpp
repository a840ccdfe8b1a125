#include "app/app.h"

#include <CLI/CLI.hpp>
#include <filesystem>

namespace autogun::app {

std::string defaultContentDir() {
    std::error_code ec;
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        const auto beside = exe.parent_path() / "content";
        if (std::filesystem::exists(beside / "build.json", ec)) return beside.string();
    }
    return AUTOGUN_SOURCE_CONTENT;
}

int main(int argc, char** argv) {
    CLI::App cli{"Autogun: a top-down action shooter with an auto-aiming gun"};
    cli.require_subcommand(0, 1);
    std::string contentDir = defaultContentDir();

    auto* checkCmd = cli.add_subcommand("check", "Validate every scene and template of the content");
    checkCmd->add_option("--content", contentDir, "Content folder");

    try {
        cli.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        return cli.exit(e);
    }
    if (*checkCmd) return check(contentDir);
    return 0;
}

}  // namespace autogun::app
