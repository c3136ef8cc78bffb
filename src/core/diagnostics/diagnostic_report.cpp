/*
 * Builds a zip with a system summary and redacted copies of log and crash files. Create opens a
 * ZipWriter, adds the summary, lets AddFolder add each folder's files, and has Close write the
 * archive. Nothing reaches the target path before Close, so an exception on the way leaves no new
 * report. Unreadable input files are skipped, while archive errors and a stop request end the run
 * with an exception. CreateAsync takes the same path on the thread pool.
 */
#include "core/diagnostics/diagnostic_report.h"

#include <fcntl.h>
#include <link.h>
#include <sys/utsname.h>
#include <unicode/locid.h>
#include <unistd.h>
#include <zip.h>

#include <QtGlobal>
#include <algorithm>
#include <cerrno>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <vector>

#include "common/errors.h"
#include "common/time_text.h"
#include "common/unique_fd.h"
#include "common/utf.h"
#include "core/async.h"
#include "core/diagnostics/sensitive_data_redactor.h"

namespace vantle {

namespace fs = std::filesystem;

namespace {

// Fixed when the program is built, unlike the machine name from uname: a 32-bit x86 build on a
// 64-bit kernel reports X86 here and X64 in the OS line.
std::string BuiltArchitecture() {
#if defined(__x86_64__)
    return "X64";
#elif defined(__aarch64__)
    return "Arm64";
#elif defined(__i386__)
    return "X86";
#elif defined(__arm__)
    return "Arm";
#elif defined(__riscv) && __riscv_xlen == 64
    return "RiscV64";
#else
    return "Unknown";
#endif
}

std::string RuntimeDescription() {
    std::string text = "Qt ";
    // The Qt version is that of the library loaded at run time; the compiler version below is
    // fixed at build time.
    text += qVersion();
#if defined(__clang__)
    // Clang is tested before GCC because it defines __GNUC__ as well.
    text += ", Clang " __clang_version__;
#elif defined(__GNUC__)
    text += ", GCC " __VERSION__;
#endif
    return text;
}

std::uint64_t WorkingSetBytes() {
    std::ifstream in("/proc/self/status");
    for (std::string line; std::getline(in, line);) {
        // The line looks like "VmRSS:   12345 kB". Reading a number skips the blanks and stops
        // before the unit, and 12345 becomes 12641280 bytes. Without such a line the result is 0.
        if (line.rfind("VmRSS:", 0) == 0) {
            std::istringstream fields(line.substr(6));
            std::uint64_t kilobytes = 0;
            fields >> kilobytes;
            return kilobytes * 1024;
        }
    }
    return 0;
}

// Loaded shared objects by file name, each with the version its real file name carries ("libz.so.1.2.13"
// gives "1.2.13"); the program itself has no version.
std::map<std::string, std::string> LoadedComponents() {
    std::vector<std::string> paths;
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* data) {
            // The main program is reported with an empty name and skipped here; it is added from
            // /proc/self/exe below. The callback only copies names, which leaves the file system
            // work until the loader's iteration is over.
            if (info->dlpi_name != nullptr && info->dlpi_name[0] != '\0')
                static_cast<std::vector<std::string>*>(data)->emplace_back(info->dlpi_name);
            // Any other value would stop the iteration.
            return 0;
        },
        &paths);
    std::map<std::string, std::string> components;
    std::error_code error;
    const fs::path self = fs::read_symlink("/proc/self/exe", error);
    if (!error) components[self.filename().string()] = "";
    for (const auto& path : paths) {
        const std::string name = fs::path(path).filename().string();
        // The loader usually names a link such as libz.so.1, and only the file it leads to carries
        // the full version. Names without a file, such as the kernel's vDSO, fail here and are
        // listed without a version.
        const fs::path real = fs::canonical(path, error);
        std::string version;
        if (!error) {
            const std::string realName = real.filename().string();
            const auto at = realName.find(".so.");
            if (at != std::string::npos) version = realName.substr(at + 4);
        }
        // emplace keeps the first entry, so a second object with the same file name does not
        // replace it.
        components.emplace(name, version);
    }
    return components;
}

std::string UiCultureName() {
    const icu::Locale& locale = icu::Locale::getDefault();
    UErrorCode status = U_ZERO_ERROR;
    std::string tag = locale.toLanguageTag<std::string>(status);
    // "und" is the tag for an undetermined language and is reported as an empty name.
    if (U_FAILURE(status) || tag == "und") return "";
    return tag;
}

// The text of a log or crash file: UTF-8 unless a UTF-16 byte-order mark says otherwise. Throws IOException.
std::string ReadText(const fs::path& path) {
    UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd) ThrowSystemError(errno, "Cannot open " + path.string());
    std::string bytes;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd.Get(), buffer, sizeof buffer);
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            ThrowSystemError(errno, "Cannot read " + path.string());
        }
        bytes.append(buffer, static_cast<std::size_t>(n));
    }
    fd.Reset();
    // compare shortens the range to what the text holds, so a file shorter than the mark simply
    // does not match.
    auto starts = [&](std::string_view bom) { return bytes.compare(0, bom.size(), bom) == 0; };
    if (starts("\xEF\xBB\xBF")) return bytes.substr(3);
    const bool littleEndian = starts("\xFF\xFE");
    if (littleEndian || starts("\xFE\xFF")) {
        std::u16string units;
        // Starts behind the two-byte mark and drops an odd last byte. In little-endian order the
        // bytes 41 00 give 0x0041, the letter A.
        for (std::size_t i = 2; i + 1 < bytes.size(); i += 2) {
            const auto a = static_cast<unsigned char>(bytes[i]), b = static_cast<unsigned char>(bytes[i + 1]);
            units.push_back(static_cast<char16_t>(littleEndian ? (a | b << 8) : (a << 8 | b)));
        }
        return Utf16ToUtf8(units);
    }
    return bytes;
}

// Owns the libzip archive and the texts it refers to. archive_ is non-null from a successful
// construction until Close succeeds; a writer destroyed before that discards the archive instead
// of writing it.
class ZipWriter {
public:
    explicit ZipWriter(const fs::path& path) {
        int error = 0;
        // ZIP_TRUNCATE ignores the entries of an existing file, which stays as it is on disk until
        // the archive is closed.
        archive_ = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
        if (archive_ == nullptr) {
            zip_error_t details;
            zip_error_init_with_code(&details, error);
            // Copied into a string because zip_error_fini frees the text that zip_error_strerror
            // returns.
            const std::string message = zip_error_strerror(&details);
            zip_error_fini(&details);
            throw IOException("Cannot create the report " + path.string() + ": " + message);
        }
    }
    ~ZipWriter() {
        if (archive_ != nullptr) zip_discard(archive_);
    }

    void AddText(const std::string& name, std::string content) {
        // libzip reads the data when the archive is closed, so the texts live as long as the writer.
        texts_.push_back(std::make_unique<std::string>(std::move(content)));
        const std::string& data = *texts_.back();
        // The last argument 0 tells libzip not to free the buffer, which texts_ owns.
        zip_source_t* source = zip_source_buffer(archive_, data.data(), data.size(), 0);
        if (source == nullptr) Fail("Cannot add " + name);
        const zip_int64_t index =
            zip_file_add(archive_, name.c_str(), source, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
        if (index < 0) {
            // zip_file_add takes over the source only when it succeeds, so after a failure it is
            // still ours to free.
            zip_source_free(source);
            Fail("Cannot add " + name);
        }
        // zlib's default level (6); libzip's own default would be the slowest, level 9.
        if (zip_set_file_compression(archive_, static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE, 6) != 0)
            Fail("Cannot compress " + name);
    }

    void Close() {
        // A failed zip_close leaves the archive open: Fail can still read its error, and the
        // destructor then discards it. After a success the handle is gone and must be cleared, or
        // it would be released twice.
        if (zip_close(archive_) != 0) Fail("Cannot write the report");
        archive_ = nullptr;
    }

private:
    [[noreturn]] void Fail(const std::string& what) {
        throw IOException(what + ": " + zip_strerror(archive_));
    }

    zip_t* archive_ = nullptr;
    // Each string has its own heap address, so growth of the vector moves the pointers but not the
    // characters libzip refers to. Short strings held directly in the vector would move with it.
    std::vector<std::unique_ptr<std::string>> texts_;
};

// Adds the regular files directly inside folder, without descending into subfolders, as
// prefix/name. The names are collected first and the files read afterwards.
void AddFolder(ZipWriter& zip, const fs::path& folder, const std::string& prefix,
               const std::stop_token& stop) {
    std::error_code error;
    // A missing folder is normal, such as crashes before the first crash, and adds nothing.
    if (!fs::is_directory(folder, error)) return;
    std::vector<fs::path> files;
    // An error while listing ends the loop without throwing, and the files found so far are still
    // added.
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        std::error_code typeError;
        if (!it->is_regular_file(typeError)) continue;
        files.push_back(it->path());
        if (files.size() == static_cast<std::size_t>(DiagnosticReport::MaxFilesPerFolder)) break;
    }
    for (const auto& file : files) {
        // Checked before each file. The exception unwinds through Create, where the writer's
        // destructor drops the unfinished archive.
        if (stop.stop_requested()) throw OperationCanceledException();
        std::string text;
        try {
            text = ReadText(file);
        } catch (const IOException&) {
            continue;  // removed or unreadable since the listing: the report goes on without it
        } catch (const UnauthorizedAccessException&) {
            continue;  // one unreadable file must not cost the user the whole report
        }
        zip.AddText(prefix + "/" + file.filename().string(), SensitiveDataRedactor::Redact(text));
    }
}

}  // namespace

std::string DiagnosticReport::ArchitectureName(std::string_view machine) {
    if (machine == "x86_64" || machine == "amd64") return "X64";
    if (machine == "aarch64" || machine == "arm64") return "Arm64";
    // Must follow the arm64 test, which this prefix would also match; armv7l ends up here as Arm.
    if (machine.starts_with("arm")) return "Arm";
    if (machine == "i386" || machine == "i486" || machine == "i586" || machine == "i686") return "X86";
    if (machine == "riscv64") return "RiscV64";
    if (machine == "s390x") return "S390x";
    if (machine == "ppc64le") return "Ppc64le";
    if (machine == "loongarch64") return "LoongArch64";
    return std::string(machine);
}

std::string DiagnosticReport::WorkingSetLine(std::uint64_t bytes) {
    // Whole units of 1,048,576 bytes, rounded down: 157286400 bytes print as 150, and 1048575
    // bytes as 0.
    return "Working set (MB): " + std::to_string(bytes / 1'048'576) + "\n";
}

std::string DiagnosticReport::BuildSystemSummary(const ProductInfo& product) {
    // Zeroed first, so that a failing uname leaves empty texts instead of random bytes.
    utsname system{};
    uname(&system);
    std::string text;
    text += "Product: " + product.DisplayName + " (" + product.Id + ") " + product.VersionText() + "\n";
    text += "Generated (UTC): " + FormatRoundTrip(UtcNow(), UtcSuffix::Offset) + "\n";
    text += std::string("OS: ") + system.sysname + " " + system.release + " " + system.version + " (" +
            ArchitectureName(system.machine) + ")\n";
    text += "Process architecture: " + BuiltArchitecture() + "\n";
    text += "Runtime: " + RuntimeDescription() + "\n";
    const long processors = sysconf(_SC_NPROCESSORS_ONLN);
    // sysconf gives -1 when the number is not known; the report then says 1.
    text += "Processors: " + std::to_string(processors > 0 ? processors : 1) + "\n";
    text += "UI culture: " + UiCultureName() + "\n";
    text += WorkingSetLine(WorkingSetBytes());
    text += "\n";
    text += "Loaded assemblies:\n";
    // The map is ordered by name, so the list comes out sorted.
    for (const auto& [name, version] : LoadedComponents()) text += "  " + name + " " + version + "\n";
    return text;
}

void DiagnosticReport::Create(const fs::path& logsFolder, const fs::path& dataRoot, const fs::path& zipPath,
                              const ProductInfo& product, std::stop_token stop) {
    ZipWriter zip(zipPath);
    zip.AddText("system.txt", BuildSystemSummary(product));
    AddFolder(zip, logsFolder, "logs", stop);
    // CrashMonitor writes its records to the same subfolder when it is given this root.
    AddFolder(zip, dataRoot / "crashes", "crashes", stop);
    zip.Close();
}

void DiagnosticReport::Create(const AppPaths& paths, const fs::path& zipPath, const ProductInfo& product,
                              std::stop_token stop) {
    Create(paths.Logs(), paths.Root(), zipPath, product, std::move(stop));
}

QCoro::Task<void> DiagnosticReport::CreateAsync(AppPaths paths, fs::path zipPath, ProductInfo product,
                                                std::stop_token stop) {
    // The lambda owns its arguments because the work may outlive this call. An exception from
    // Create, cancellation included, reaches whoever awaits the returned task.
    return RunOnPool([paths = std::move(paths), zipPath = std::move(zipPath), product = std::move(product),
                      stop = std::move(stop)] { Create(paths, zipPath, product, stop); });
}

}  // namespace vantle
