// Runs the sqlite3 command-line program on a database file, to check what our code wrote from the outside.
#pragma once

#include <filesystem>
#include <string>

namespace vantle::testing {

// Runs sql (one or more statements) with `sqlite3 -batch file sql` and returns its standard output with the
// final line feed removed. Rows come one a line, columns separated by "|". Fails the test on a non-zero exit.
std::string Sqlite3(const std::filesystem::path& database, const std::string& sql);

}  // namespace vantle::testing
