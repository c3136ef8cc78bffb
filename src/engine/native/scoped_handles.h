// Closes a library handle when the scope ends, on every path. The caller holds the engine lock for the whole
// scope.
#pragma once

#include <string>
#include <utility>

#include "engine/native/pdfium.h"

namespace vantle::pdfengine::native {

template <typename Handle, void (*Close)(Handle)>
class ScopedHandle {
public:
    ScopedHandle() = default;
    explicit ScopedHandle(Handle handle) : handle_(handle) {}
    ~ScopedHandle() {
        if (handle_ != nullptr) Close(handle_);
    }
    ScopedHandle(const ScopedHandle&) = delete;
    ScopedHandle& operator=(const ScopedHandle&) = delete;

    Handle Get() const { return handle_; }
    explicit operator bool() const { return handle_ != nullptr; }

private:
    Handle handle_ = nullptr;
};

using ScopedPage = ScopedHandle<PageHandle, &Pdfium::FPDF_ClosePage>;
using ScopedTextPage = ScopedHandle<TextPageHandle, &Pdfium::FPDFText_ClosePage>;
using ScopedSearch = ScopedHandle<SearchHandle, &Pdfium::FPDFText_FindClose>;
using ScopedBitmap = ScopedHandle<BitmapHandle, &Pdfium::FPDFBitmap_Destroy>;
using ScopedAnnotation = ScopedHandle<AnnotationHandle, &Pdfium::FPDFPage_CloseAnnot>;
using ScopedDocument = ScopedHandle<DocumentHandle, &Pdfium::FPDF_CloseDocument>;
using ScopedXObject = ScopedHandle<XObjectHandle, &Pdfium::FPDF_CloseXObject>;

// A page object that no page owns yet: destroyed when the scope ends, unless Release hands it to a page.
class ScopedPageObject {
public:
    explicit ScopedPageObject(PageObjectHandle object) : object_(object) {}
    ~ScopedPageObject() {
        if (object_ != nullptr) Pdfium::FPDFPageObj_Destroy(object_);
    }
    ScopedPageObject(const ScopedPageObject&) = delete;
    ScopedPageObject& operator=(const ScopedPageObject&) = delete;

    PageObjectHandle Get() const { return object_; }
    explicit operator bool() const { return object_ != nullptr; }
    // Call right after the page has taken the object (FPDFPage_InsertObject).
    PageObjectHandle Release() { return std::exchange(object_, nullptr); }

private:
    PageObjectHandle object_ = nullptr;
};

// A document the library reads from bytes in memory: it reads them until the document is closed, so the bytes
// live exactly as long as the document.
class ScopedMemoryDocument {
public:
    explicit ScopedMemoryDocument(std::string bytes) : bytes_(std::move(bytes)) {
        document_ = Pdfium::FPDF_LoadMemDocument64(bytes_.data(), bytes_.size(), nullptr);
    }
    ~ScopedMemoryDocument() {
        if (document_ != nullptr) Pdfium::FPDF_CloseDocument(document_);
    }
    ScopedMemoryDocument(const ScopedMemoryDocument&) = delete;
    ScopedMemoryDocument& operator=(const ScopedMemoryDocument&) = delete;

    DocumentHandle Get() const { return document_; }
    explicit operator bool() const { return document_ != nullptr; }

private:
    std::string bytes_;
    DocumentHandle document_ = nullptr;
};

}  // namespace vantle::pdfengine::native
