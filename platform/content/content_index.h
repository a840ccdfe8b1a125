#pragma once
// The content index: index.json at the top of a content folder names every file in it
// (scenes, templates, sprites, sounds, animations, particle effects, fonts, ...). The game
// never lists a folder, because a phone's content is a package's assets and not a folder:
// it reads the index at start. The build writes the index of every content folder
// (tools/content_index.cmake) and `autogun check --write-index` writes one; `autogun check`
// says when an index no longer matches its folder.
//
//   content_index::read(dir, files, error)   the files the index of a content folder names
//   content_index::text(files)               the index file's text for those files
//   content_index::scan(dir)                 what the index should name (tools only)
//   content_index::inFolder(files, "templates", ".json")   the files of one folder
#include <string>
#include <vector>

namespace platform::content_index {

inline constexpr const char* kFile = "index.json";

// Reads the index of the content at `dir` (a folder or a mounted archive): the files it
// names, sorted. False with the reason when there is none or it is damaged.
bool read(const std::string& dir, std::vector<std::string>& files, std::string& error);

// The index file's text for `files`, byte for byte as tools/content_index.cmake writes it.
std::string text(std::vector<std::string> files);

// The files that the index of `dir` should name: every regular file below it, '/'-separated
// and sorted, leaving out index.json itself and hidden names (".git", ".DS_Store"). From the
// archive's entries when `dir` is a mounted archive, else from the disk: a tool's listing,
// never the game's.
std::vector<std::string> scan(const std::string& dir);

// The files of `files` directly inside `folder` ("templates") whose names end in
// `extension` (".json"), as names without the folder, in index order.
std::vector<std::string> inFolder(const std::vector<std::string>& files, const std::string& folder,
                                  const std::string& extension);

}  // namespace platform::content_index
