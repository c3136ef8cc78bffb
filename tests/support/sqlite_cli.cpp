/*
 * Runs sqlite3 through RunToolChecked and strips all line ends from the tail, so that tests can
 * compare exact text.
 */
#include "support/sqlite_cli.h"

#include <gtest/gtest.h>

#include "support/run_tool.h"

namespace vantle::testing {

std::string Sqlite3(const std::filesystem::path& database, const std::string& sql) {
    std::string output = RunToolChecked({"sqlite3", "-batch", database.string(), sql});
    while (!output.empty() && (output.back() == '\n' || output.back() == '\r')) output.pop_back();
    return output;
}

}  // namespace vantle::testing
