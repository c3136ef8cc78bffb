// libjpeg-turbo reports errors by calling a function that must not return. Ours jumps back to the setjmp of
// the reader or writer that owns the state, and every warning or message the library would print is dropped,
// so a damaged picture is a failure of ours and never text on the worker's standard streams.
#pragma once

#include <csetjmp>
#include <cstdio>

// jpeglib.h expects size_t and FILE to be declared before it.
#include <jpeglib.h>

namespace vantle::pdfengine::pictures {

struct JpegErrors {
    jpeg_error_mgr base;
    std::jmp_buf jump;

    // Fills the library's defaults and puts our handlers in; returns what the library's `err` member takes.
    jpeg_error_mgr* Install() {
        jpeg_std_error(&base);
        base.error_exit = [](j_common_ptr info) {
            std::longjmp(reinterpret_cast<JpegErrors*>(info->err)->jump, 1);
        };
        base.emit_message = [](j_common_ptr, int) {};
        base.output_message = [](j_common_ptr) {};
        return &base;
    }
};

}  // namespace vantle::pdfengine::pictures
