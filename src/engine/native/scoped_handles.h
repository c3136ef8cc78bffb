// Closes a library handle when the scope ends, on every path. The caller holds the engine lock for the whole
// scope.
#pragma once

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

}  // namespace vantle::pdfengine::native
