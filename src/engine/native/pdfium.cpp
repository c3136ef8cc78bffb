/*
 * Binds the engine to PDFium at run time: the entry point list is expanded into one forwarding
 * function per library function, so nothing links against the library directly. On its first call
 * a forwarder looks up its symbol, which loads the library if no earlier lookup has, and keeps the
 * address in a static of its own. Later calls go straight through that pointer, wrapped in a pair
 * of notifications while an observer is installed. The forwarders do not take the engine lock
 * themselves; callers hold it around them.
 */
#include "engine/native/pdfium.h"

#include <dlfcn.h>
#include <limits.h>
#include <unistd.h>

#include <filesystem>
#include <string>

namespace vantle::pdfengine::native {

namespace {

std::atomic<PdfiumCallObserver*> g_observer{nullptr};

// Empty when the link cannot be read. Joining the file name to an empty folder leaves plain
// "libpdfium.so", which has no slash, so dlopen then uses the loader's search at once.
std::filesystem::path ExecutableFolder() {
    char buffer[PATH_MAX];
    const ssize_t length = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (length <= 0) return {};
    // readlink writes no terminating zero, so the string is built from the returned length.
    return std::filesystem::path(std::string(buffer, static_cast<std::size_t>(length))).parent_path();
}

// The mutex is needed because each forwarder guards only its own static: two different entry
// points called first on two threads can both arrive here. A failed load leaves the handle null,
// so the next call tries again.
void* LoadLibraryOnce() {
    static std::mutex mutex;
    static void* handle = nullptr;
    std::lock_guard lock(mutex);
    if (handle != nullptr) return handle;
    const std::string fileName = std::string("lib") + Pdfium::Lib + ".so";
    // Beside the executable first, where the build and the installation put it; then the loader's own search.
    const std::filesystem::path beside = ExecutableFolder() / fileName;
    handle = ::dlopen(beside.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) handle = ::dlopen(fileName.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        // dlerror describes the latest failure, so the message gives the reason of the second
        // attempt, not of the one beside the executable.
        const char* reason = ::dlerror();
        throw NativeLoadException("The native library " + fileName + " could not be loaded: " +
                                  (reason != nullptr ? reason : "unknown reason") + ".");
    }
    return handle;
}

void* Resolve(const char* name) {
    void* handle = LoadLibraryOnce();
    void* symbol = ::dlsym(handle, name);
    if (symbol == nullptr) {
        throw NativeLoadException(std::string("The entry point ") + name +
                                  " was not found in the native library.");
    }
    return symbol;
}

// Reports one call to the observer when one is installed.
class ObservedCall {
public:
    ObservedCall(PdfiumCallObserver* observer, const char* name) : observer_(observer), name_(name) {
        observer_->Entering(name_);
    }
    // Runs after the library call has produced its result, since the forwarder returns from within
    // this object's scope.
    ~ObservedCall() { observer_->Left(name_); }
    ObservedCall(const ObservedCall&) = delete;
    ObservedCall& operator=(const ObservedCall&) = delete;

private:
    // Kept for the whole call, so both notifications reach the same observer even if another is
    // installed in between.
    PdfiumCallObserver* observer_;
    const char* name_;
};

}  // namespace

bool Pdfium::s_initialized = false;

std::recursive_mutex& Pdfium::Sync() {
    static std::recursive_mutex sync;
    return sync;
}

void Pdfium::EnsureInitialized() {
    SyncLock lock(Sync());
    if (!s_initialized) {
        // Throws when the library cannot be loaded; the flag then stays false and a later call
        // starts over.
        FPDF_InitLibrary();
        s_initialized = true;
    }
}

void Pdfium::SetCallObserver(PdfiumCallObserver* observer) noexcept {
    g_observer.store(observer, std::memory_order_release);
}

// Each entry point resolves itself on its first call; a failed resolution is retried on the next call.
#define PDFIUM_CALL(result, name, params, args)                                                       \
    result Pdfium::name params {                                                                      \
        using Function = result(*) params;                                                            \
        static const Function function = reinterpret_cast<Function>(Resolve(#name));                  \
        if (PdfiumCallObserver* observer = g_observer.load(std::memory_order_relaxed)) [[unlikely]] { \
            ObservedCall observed(observer, #name);                                                   \
            return function args;                                                                     \
        }                                                                                             \
        return function args;                                                                         \
    }
// For entry points that return a C int as truth value: any non-zero result becomes true.
#define PDFIUM_BOOL(name, params, args)                                                               \
    bool Pdfium::name params {                                                                        \
        using Function = int(*) params;                                                               \
        static const Function function = reinterpret_cast<Function>(Resolve(#name));                  \
        if (PdfiumCallObserver* observer = g_observer.load(std::memory_order_relaxed)) [[unlikely]] { \
            ObservedCall observed(observer, #name);                                                   \
            return function args != 0;                                                                \
        }                                                                                             \
        return function args != 0;                                                                    \
    }
#include "engine/native/pdfium_entry_points.inc"
#undef PDFIUM_CALL
#undef PDFIUM_BOOL

}  // namespace vantle::pdfengine::native
