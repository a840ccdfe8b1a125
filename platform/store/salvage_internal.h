#pragma once
// Reading rows out of a damaged store without SQLite: when a page of the table's tree is broken,
// SQLite stops at it and the rows below it are out of its reach, yet every leaf page still holds
// its rows whole. This walks the raw pages of the database file and of its write-ahead log (each
// page as of the log's last commit) and hands over every record of five columns found in a leaf
// page of an index tree, which is how a WITHOUT ROWID table keeps its rows. The caller checks
// each record's columns; nothing here knows the store's schema.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace platform::salvage {

// One column of a record, as SQLite's own column types say.
struct Column {
    int type = 0;  // SQLITE_INTEGER, SQLITE_FLOAT, SQLITE_TEXT, SQLITE_BLOB or SQLITE_NULL
    int64_t i = 0;
    double d = 0.0;
    std::string_view bytes;  // text or blob
};

constexpr int kColumns = 5;
// `guessed`: found where a page's index of its cells is broken, by trying every offset; such a
// row may be an old copy of one rewritten since, so it should only stand in for a missing row.
using RowSink = std::function<void(const Column (&row)[kColumns], bool guessed)>;

// Every five-column record of the index pages of `dbPath` and `walPath` (either may be missing),
// the rows of intact cells first.
void scanPages(const std::string& dbPath, const std::string& walPath, const RowSink& sink);

}  // namespace platform::salvage
