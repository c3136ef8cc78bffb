/*
 * Builds a ZIP package on disk and then copies it to a stream. The constructor opens the archive,
 * AddXml and AddStored register entries, and WriteTo closes the archive and sends it out. Until
 * that close, State must keep alive whatever the entries refer to. WriteTo can run once and
 * nothing may be added after it, since it gives up the archive handle.
 */
#include "engine/conversion/ooxml_package.h"

#include <zip.h>

#include <fstream>

#include "common/errors.h"
#include "common/private_temp_folder.h"
#include "engine/pdf_exception.h"

namespace vantle::pdfengine {

namespace fs = std::filesystem;

namespace {

// Turns a folder failure into the WriteFailed error that the rest of the package reports.
PrivateTempFolder PackageFolder() {
    try {
        return PrivateTempFolder("folvary-package");
    } catch (const VantleException& e) {
        throw PdfException(PdfError::WriteFailed, std::string(e.what()) + ".");
    }
}

}  // namespace

struct OoxmlPackage::State {
    // Declared first, so it is destroyed after the other members.
    PrivateTempFolder Folder = PackageFolder();
    fs::path Archive;
    zip_t* Zip = nullptr;
    // Held by pointer so that the characters stay in place when the vector grows; libzip keeps
    // their addresses.
    std::vector<std::unique_ptr<std::string>> Texts;
    std::int32_t Files = 0;

    // Reads the error from Zip, so it may be called only while the archive is open.
    [[noreturn]] void Fail(const std::string& what) const {
        throw PdfException(PdfError::WriteFailed,
                           "The file could not be written (" + what + ": " + zip_strerror(Zip) + ").");
    }

    void Add(const std::string& name, zip_source_t* source, zip_int32_t method, zip_uint32_t level) {
        if (source == nullptr) Fail(name);
        const zip_int64_t index = zip_file_add(Zip, name.c_str(), source, ZIP_FL_ENC_UTF_8);
        if (index < 0) {
            // libzip takes over the source only when the add succeeds; after a failure it is still
            // ours to free.
            zip_source_free(source);
            Fail(name);
        }
        if (zip_set_file_compression(Zip, static_cast<zip_uint64_t>(index), method, level) != 0) Fail(name);
    }
};

OoxmlPackage::OoxmlPackage() : state_(std::make_unique<State>()) {
    state_->Archive = state_->Folder / "package.zip";
    int error = 0;
    state_->Zip = zip_open(state_->Archive.c_str(), ZIP_CREATE | ZIP_EXCL, &error);
    if (state_->Zip == nullptr)
        throw PdfException(PdfError::WriteFailed, "The package could not be created.");
}

OoxmlPackage::~OoxmlPackage() {
    // The archive goes before its folder.
    if (state_->Zip != nullptr) zip_discard(state_->Zip);
}

void OoxmlPackage::AddXml(const std::string& name, std::string_view text) {
    auto part = std::make_unique<std::string>();
    part->reserve(XmlDeclaration.size() + text.size());
    part->append(XmlDeclaration).append(text);
    // Moving the pointer into Texts does not move the string, so this reference stays valid.
    const std::string& data = *part;
    state_->Texts.push_back(std::move(part));
    // zlib's default level, the balance of speed and size.
    state_->Add(name, zip_source_buffer(state_->Zip, data.data(), data.size(), 0), ZIP_CM_DEFLATE, 6);
}

void OoxmlPackage::AddStored(const std::string& name, std::span<const std::uint8_t> bytes) {
    // Numbered rather than named after the entry, whose name may contain folders.
    const fs::path file = state_->Folder / (std::to_string(++state_->Files) + ".bin");
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        // Closed before the check, so that an error in the final flush is noticed too.
        out.close();
        if (!out) throw PdfException(PdfError::WriteFailed, "A temporary file could not be written.");
    }
    state_->Add(name, zip_source_file(state_->Zip, file.c_str(), 0, -1), ZIP_CM_STORE, 0);
}

void OoxmlPackage::WriteTo(OutputStream& output) {
    // If closing fails, Zip stays set and the destructor discards the archive.
    if (zip_close(state_->Zip) != 0) state_->Fail("closing the archive");
    state_->Zip = nullptr;
    // The texts can go only now that libzip has read them.
    state_->Texts.clear();
    std::ifstream in(state_->Archive, std::ios::binary);
    if (!in) throw PdfException(PdfError::WriteFailed, "The package could not be read back.");
    std::vector<char> buffer(1 << 16);
    while (in) {
        in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
        // The last read usually falls short and fails the stream but still delivers bytes: 70000
        // come as 65536 and then 4464.
        const std::streamsize got = in.gcount();
        if (got > 0) output.Write(buffer.data(), static_cast<std::size_t>(got));
    }
}

}  // namespace vantle::pdfengine
