// Saving a document to a stream: a full copy, a copy without security, or an incremental update.
#include <algorithm>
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

// One save: where the bytes go, the first failure of the output, and (for an incremental save) the appended
// section held back so that it can be repaired before it reaches the output.
struct WriteState {
    FileWrite Write{};  // first, so the library's structure pointer is also the state's
    std::ostream* Output = nullptr;
    std::optional<std::string> Error;
    std::uint64_t PassThrough = std::numeric_limits<std::uint64_t>::max();
    std::uint64_t Written = 0;
    std::string Held;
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
        if (state->Written < state->PassThrough) {
            const std::size_t direct = static_cast<std::size_t>(
                std::min<std::uint64_t>(remaining, state->PassThrough - state->Written));
            WriteToStream(*state->Output, bytes, direct);
            bytes += direct;
            remaining -= direct;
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
    // An incremental save starts with the original file; what the library appends is held back for repair.
    if (flags == SaveIncremental && state_->File) state.PassThrough = state_->FileLength;
    bool saved = false;
    {
        SyncLock lock(Pdfium::Sync());
        saved = Pdfium::FPDF_SaveAsCopy(document, &state.Write, flags);
    }
    if (!state.Error && saved && !state.Held.empty()) {
        if (flags == SaveIncremental) RepairAppendedSection(state.Held, state.PassThrough);
        try {
            WriteToStream(output, state.Held.data(), state.Held.size());
        } catch (const std::exception& failure) {
            state.Error = failure.what();
        }
    }
    if (state.Error) throw PdfException(PdfError::WriteFailed, *state.Error);
    if (!saved) throw PdfException(PdfError::WriteFailed, "The document could not be saved.");
}

}  // namespace vantle::pdfengine
