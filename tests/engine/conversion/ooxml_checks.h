// Checking Office packages from outside: the archive with unzip and Python's zipfile, every XML part with
// xmllint, and the packages' own readers (python-docx, openpyxl) through small Python scripts.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace vantle::pdfengine::testing {

struct ZipEntry {
    std::string Name;
    bool Stored = false;  // else deflated
};

// The entries in archive order; fails the test when unzip -t refuses the archive.
std::vector<ZipEntry> CheckedZipEntries(const std::filesystem::path& package);
// Runs xmllint --noout on every entry whose name ends in .xml or .rels; returns the failures' output.
std::string XmlProblems(const std::filesystem::path& package);
// Runs a Python script with the package path as its argument and returns its standard output; fails the test
// when the script fails.
std::string RunPython(const std::string& script, const std::filesystem::path& package);
// The text of one entry.
std::string EntryText(const std::filesystem::path& package, const std::string& name);

}  // namespace vantle::pdfengine::testing
