/*
 * Runs unzip, xmllint and Python as separate programs on a finished package and turns their output
 * into values a test can compare. CheckedZipEntries and RunPython fail the test themselves when a
 * program exits with an error, while XmlProblems returns the messages and leaves the verdict to
 * its caller.
 */
#include "engine/conversion/ooxml_checks.h"

#include <gtest/gtest.h>

#include <sstream>

#include "support/run_tool.h"
#include "support/temp_dir.h"

namespace vantle::pdfengine::testing {

using vantle::testing::RunTool;

std::vector<ZipEntry> CheckedZipEntries(const std::filesystem::path& package) {
    const auto test = RunTool({"unzip", "-t", package.string()});
    EXPECT_EQ(test.exitCode, 0) << test.output;
    const std::string listing = RunPython(
        "import sys, zipfile\n"
        "for info in zipfile.ZipFile(sys.argv[1]).infolist():\n"
        "    print(info.compress_type, info.filename)\n",
        package);
    std::vector<ZipEntry> entries;
    std::istringstream lines(listing);
    for (std::string line; std::getline(lines, line);) {
        // The script prints the type, a space and the name, so cutting at the first space keeps
        // names with spaces whole. Type 0 is stored: "8 word/styles.xml" gives word/styles.xml
        // with Stored false.
        const auto space = line.find(' ');
        entries.push_back({line.substr(space + 1), line.substr(0, space) == "0"});
    }
    return entries;
}

std::string XmlProblems(const std::filesystem::path& package) {
    const vantle::testing::TempDir folder;
    const auto unpacked = RunTool({"unzip", "-q", package.string(), "-d", folder.Path().string()});
    // An archive that cannot be unpacked is a problem too, so an empty result also means unzip
    // succeeded.
    if (unpacked.exitCode != 0) return unpacked.output;
    std::string problems;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder.Path())) {
        const std::string extension = entry.path().extension().string();
        if (extension != ".xml" && extension != ".rels") continue;
        const auto lint = RunTool({"xmllint", "--noout", entry.path().string()});
        // Collects instead of stopping, so one call reports each part xmllint refused.
        if (lint.exitCode != 0) problems += lint.output;
    }
    return problems;
}

std::string RunPython(const std::string& script, const std::filesystem::path& package) {
    // Debian's interpreter, where the readers are installed, even when another python3 comes first on PATH.
    const std::string python = std::filesystem::exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3";
    const auto result = RunTool({python, "-c", script, package.string()});
    EXPECT_EQ(result.exitCode, 0) << result.output;
    return result.output;
}

std::string EntryText(const std::filesystem::path& package, const std::string& name) {
    return RunTool({"unzip", "-p", package.string(), name}).output;
}

}  // namespace vantle::pdfengine::testing
