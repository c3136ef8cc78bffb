// One incremental update appended to a PDF file: the existing bytes stay exactly as they were and the new or
// replaced objects follow with a cross-reference section (a table or a stream, as the file's last section is)
// that points back to the previous one. In an encrypted file every string and stream appended is encrypted
// with the file's own security handler.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/writing/pdf_encryption.h"
#include "engine/writing/pdf_file.h"
#include "engine/writing/pdf_object.h"

namespace vantle::pdfengine {

class PdfUpdate {
public:
    // The file must outlive the update. New numbers start at the file's Size, or above the highest number the
    // file lists when its Size is too small, so that an added object never takes the place of an existing
    // one.
    explicit PdfUpdate(PdfFile& file);

    PdfFile& File() const { return _file; }
    bool DropInfo() const { return _dropInfo; }
    void SetDropInfo(bool value) { _dropInfo = value; }

    // Stores a new object under the next free number and returns the reference to it.
    std::shared_ptr<PdfReference> Add(PdfObjectPtr object);
    // Stores an object under an existing number, with the generation the file gives it.
    void Replace(std::int32_t number, PdfObjectPtr object);
    // The whole new file: the existing bytes and the update. Write once: the stream form uses a number.
    PdfBytes Write();

    // Appends an annotation to a page's Annots. InvalidDataException "The page was not found." when the page
    // has no dictionary.
    void AddAnnotation(const PdfReference& page, PdfObjectPtr annotation);
    // Appends field references to the document's form and lets the caller adjust the form dictionary.
    void AddFields(const std::vector<PdfObjectPtr>& fields,
                   const std::function<void(PdfDictionary&)>& configure = nullptr);
    // The fully qualified names of the fields already in the document.
    std::set<std::string> FieldNames();

    // A copy of the object with every string and stream encrypted for the given object (PdfRaw stays as is).
    static PdfObjectPtr Encrypt(const PdfObjectPtr& object, const PdfEncryption& security,
                                std::int32_t number, std::int32_t generation);

private:
    std::int32_t TakeNumber();

    std::map<std::int32_t, std::pair<PdfObjectPtr, std::int32_t>> _objects;
    std::int32_t _next;
    PdfFile& _file;
    bool _dropInfo = false;
};

}  // namespace vantle::pdfengine
