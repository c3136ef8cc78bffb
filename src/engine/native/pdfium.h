// The engine's binding to PDFium: one static member per library entry point, resolved from libpdfium.so at
// its first call (a process that never opens a PDF never loads the library), and the process-wide engine
// lock.
//
// Every call into PDFium happens under Sync(), taken once around a whole engine operation (per page for
// document walks). The library is initialised once and never shut down.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>

#include "common/errors.h"
#include "engine/native/pdfium_types.h"

namespace vantle::pdfengine::native {

// The native library or one of its entry points could not be found. Not caught by the engine.
class NativeLoadException : public VantleException {
public:
    using VantleException::VantleException;
};

// Sees every call into the library, on the calling thread, before and after it. For diagnostics and for tests
// that check how calls are serialised; costs one relaxed load per call while none is installed.
class PdfiumCallObserver {
public:
    virtual ~PdfiumCallObserver() = default;
    virtual void Entering(const char* entryPoint) = 0;
    virtual void Left(const char* entryPoint) = 0;
};

class Pdfium {
public:
    // The name of the native library; the loader finds lib<Lib>.so beside the executable or on the search
    // path.
    static constexpr const char* Lib = "pdfium";

    // The engine lock. Re-entrant, though no engine path takes it while holding it.
    static std::recursive_mutex& Sync();

    // Initialises the library once per process (takes Sync).
    static void EnsureInitialized();

    // Installs (or, with nullptr, removes) the observer. The observer must outlive its installation.
    static void SetCallObserver(PdfiumCallObserver* observer) noexcept;

#define PDFIUM_CALL(result, name, params, args) static result name params;
#define PDFIUM_BOOL(name, params, args) static bool name params;
#include "engine/native/pdfium_entry_points.inc"
#undef PDFIUM_CALL
#undef PDFIUM_BOOL

private:
    static bool s_initialized;
};

// Holds the engine lock for one scope.
using SyncLock = std::lock_guard<std::recursive_mutex>;

}  // namespace vantle::pdfengine::native
