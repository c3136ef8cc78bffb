// An Office Open XML package (a ZIP archive) written entry by entry, in the order the entries are added: XML
// parts deflated, pictures stored. libzip reads every entry's data only when the archive is closed, so
// pictures wait in files of a private temp folder rather than in memory: a package of thousands of page
// pictures holds one of them in memory at a time.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/byte_stream.h"

namespace vantle::pdfengine {

class OoxmlPackage {
public:
    // The declaration every XML part begins with.
    static constexpr std::string_view XmlDeclaration =
        R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)";

    OoxmlPackage();
    ~OoxmlPackage();
    OoxmlPackage(const OoxmlPackage&) = delete;
    OoxmlPackage& operator=(const OoxmlPackage&) = delete;

    // An XML part: the declaration, then the text as UTF-8, deflated.
    void AddXml(const std::string& name, std::string_view text);
    // A picture, stored without compression.
    void AddStored(const std::string& name, std::span<const std::uint8_t> bytes);
    // Closes the archive and copies it to output, which stays open. Failures throw PdfException WriteFailed
    // or pass the stream's failure on.
    void WriteTo(OutputStream& output);

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace vantle::pdfengine
