// Saving a document to a stream: a full copy, a copy without security, or an incremental update that keeps
// the original bytes as they are.
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <optional>
#include <string>

#include "common/errors.h"
#include "engine/internal/pdf_document_state.h"
#include "engine/native/pdfium.h"
#include "engine/writing/appended_section_repair.h"

namespace vantle::pdfengine {

using namespace native;

namespace {

constexpr const char* kNotIncremental =
    "This document cannot be saved as an incremental update without changing its original bytes.";

void WriteToStream(std::ostream& output, const char* data, std::size_t size) {
    // Let the stream's own failure surface with its message rather than as a silent bad bit.
    struct RestoreMask {
        std::ostream& Stream;
        std::ios::iostate Mask;
        ~RestoreMask() {
            try {
                Stream.exceptions(Mask);
            } catch (...) {
            }
        }
    } restore{output, output.exceptions()};
    output.exceptions(std::ios::badbit | std::ios::failbit);
    output.write(data, static_cast<std::streamsize>(size));
}

// Reads length bytes of the document's file at offset; an IOException when the file gives fewer.
void ReadOriginal(int file, std::uint64_t offset, char* buffer, std::size_t length) {
    std::size_t done = 0;
    while (done < length) {
        const ssize_t read = ::pread(file, buffer + done, length - done, static_cast<off_t>(offset + done));
        if (read < 0 && errno == EINTR) continue;
        if (read < 0) ThrowSystemError(errno, "Could not read the original document");
        if (read == 0) throw IOException("The original document is shorter than when it was opened.");
        done += static_cast<std::size_t>(read);
    }
}

// One save: where the bytes go and the first failure. For an incremental save the library's output must begin
// with the original file: that part is compared with the file instead of being written (the file's own bytes
// are copied out once the save has succeeded), and what the library appends is held back for repair, so that
// a save that is not incremental writes nothing.
struct WriteState {
    FileWrite Write{};  // first, so the library's structure pointer is also the state's
    std::ostream* Output = nullptr;
    std::optional<std::string> Error;
    int OriginalFile = -1;  // -1 for a full save
    std::uint64_t OriginalLength = 0;
    std::uint64_t Written = 0;
    std::string Held;
    std::string Compare;  // scratch for the comparison
};

// Runs inside FPDF_SaveAsCopy: nothing may escape, failures are recorded and stop the save.
int WriteBlock(FileWrite* self, const void* data, unsigned long size) {
    auto* state = reinterpret_cast<WriteState*>(self->State);
    if (state == nullptr) return 0;
    try {
        if (size > static_cast<unsigned long>(std::numeric_limits<std::int32_t>::max())) {
            throw IOException("A block larger than 2 GB cannot be written.");
        }
        const auto* bytes = static_cast<const char*>(data);
        std::size_t remaining = size;
        if (state->OriginalFile < 0) {
            WriteToStream(*state->Output, bytes, remaining);
            state->Written += size;
            return 1;
        }
        if (state->Written < state->OriginalLength) {
            const auto prefix = static_cast<std::size_t>(
                std::min<std::uint64_t>(remaining, state->OriginalLength - state->Written));
            // In pieces, so that a library block of the whole file does not need a copy of its size.
            for (std::size_t done = 0; done < prefix;) {
                const std::size_t piece = std::min<std::size_t>(prefix - done, std::size_t{1} << 16);
                state->Compare.resize(piece);
                ReadOriginal(state->OriginalFile, state->Written + done, state->Compare.data(), piece);
                if (std::memcmp(state->Compare.data(), bytes + done, piece) != 0)
                    throw PdfException(PdfError::WriteFailed, kNotIncremental);
                done += piece;
            }
            bytes += prefix;
            remaining -= prefix;
        }
        state->Held.append(bytes, remaining);
        state->Written += size;
        return 1;
    } catch (const std::exception& failure) {
        if (!state->Error) state->Error = failure.what();
    } catch (...) {
        if (!state->Error) state->Error = "The output could not be written.";
    }
    return 0;
}

void CopyOriginal(int file, std::uint64_t length, std::ostream& output) {
    std::string buffer(std::size_t{1} << 20, '\0');
    for (std::uint64_t at = 0; at < length;) {
        const auto chunk = static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), length - at));
        ReadOriginal(file, at, buffer.data(), chunk);
        WriteToStream(output, buffer.data(), chunk);
        at += chunk;
    }
}

}  // namespace

void PdfDocument::Save(std::ostream& output, bool removeSecurity, bool incremental) {
    const DocumentHandle document = state_->Handle();
    WriteState state;
    state.Output = &output;
    state.Write.Version = 1;
    state.Write.WriteBlock = &WriteBlock;
    state.Write.State = &state;
    const unsigned long flags = removeSecurity ? SaveRemoveSecurity
                                : incremental  ? SaveIncremental
                                               : SaveNoIncremental;
    if (flags == SaveIncremental && state_->File) {
        state.OriginalFile = state_->File.Get();
        state.OriginalLength = state_->FileLength;
    }
    bool saved = false;
    {
        SyncLock lock(Pdfium::Sync());
        saved = Pdfium::FPDF_SaveAsCopy(document, &state.Write, flags);
    }
    if (!state.Error && saved && state.Written < state.OriginalLength) state.Error = kNotIncremental;
    if (!state.Error && saved) {
        try {
            if (state.OriginalFile >= 0) {
                CopyOriginal(state.OriginalFile, state.OriginalLength, output);
                RepairAppendedSection(state.Held, state.OriginalLength);
            }
            WriteToStream(output, state.Held.data(), state.Held.size());
        } catch (const std::exception& failure) {
            state.Error = failure.what();
        }
    }
    if (state.Error) throw PdfException(PdfError::WriteFailed, *state.Error);
    if (!saved) throw PdfException(PdfError::WriteFailed, "The document could not be saved.");
}

}  // namespace vantle::pdfengine
