// Saving a document to a stream: a full copy, a copy without security, or an incremental update that keeps
// the original bytes as they are.
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "common/errors.h"
#include "engine/internal/pdf_document_state.h"
#include "engine/native/pdfium.h"
#include "engine/writing/appended_section_repair.h"
#include "engine/writing/pdf_file.h"
#include "engine/writing/pdf_sanitizer.h"
#include "engine/writing/pdf_update.h"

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
            state->Held.append(bytes, remaining);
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

bool Holds(const PdfFile& file, std::int32_t number) {
    const auto location = file.LocationOf(number);
    return location && (location->Offset >= 0 || location->Stream >= 0);
}

// Adds to missing the numbers that object refers to, directly or through its arrays and dictionaries, which
// the file does not hold.
void CollectMissing(const PdfFile& file, const PdfObjectPtr& object, std::set<std::int32_t>& missing) {
    std::vector<const PdfObject*> pending{object.get()};
    while (!pending.empty()) {
        const PdfObject* next = pending.back();
        pending.pop_back();
        if (next == nullptr) continue;
        switch (next->Kind()) {
            case PdfKind::Reference: {
                const auto number = static_cast<const PdfReference&>(*next).Number;
                if (!Holds(file, number)) missing.insert(number);
                break;
            }
            case PdfKind::Array:
                for (const auto& item : static_cast<const PdfArray&>(*next).Items)
                    pending.push_back(item.get());
                break;
            case PdfKind::Dictionary:
                for (const auto& entry : static_cast<const PdfDictionary&>(*next).Entries)
                    pending.push_back(entry.second.get());
                break;
            case PdfKind::Stream:
                pending.push_back(static_cast<const PdfStream&>(*next).Dictionary.get());
                break;
            default:
                break;
        }
    }
}

// The library's full save of a hybrid file (a table whose entries mark as free the objects that its
// cross-reference stream places in object streams) leaves those objects out while the rest of the document
// still refers to them: the document information, fonts, whatever was stored compressed. Such a copy would
// silently lose content, so the objects it refers to but lacks are copied from the original file into an
// update appended to the copy. A copy that cannot be read back this way is kept as the library wrote it.
void RestoreDroppedObjects(std::string& written, int originalFile, std::uint64_t originalLength,
                           const std::optional<std::string>& password) {
    if (originalFile < 0) return;
    std::optional<PdfFile> copy;
    std::set<std::int32_t> missing;
    try {
        copy.emplace(PdfBytes(written.begin(), written.end()), password);
        CollectMissing(*copy, copy->Trailer(), missing);
        for (std::int32_t number = 1; number <= copy->HighestNumber(); ++number) {
            if (Holds(*copy, number)) CollectMissing(*copy, copy->Get(number), missing);
        }
    } catch (const std::exception&) {
        return;
    }
    if (missing.empty()) return;
    PdfBytes originalBytes(static_cast<std::size_t>(originalLength));
    ReadOriginal(originalFile, 0, reinterpret_cast<char*>(originalBytes.data()), originalBytes.size());
    PdfBytes repaired;
    try {
        PdfFile original(std::move(originalBytes), password);
        PdfUpdate update(*copy);
        std::set<std::int32_t> seen;
        bool restored = false;
        while (!missing.empty()) {
            const std::int32_t number = *missing.begin();
            missing.erase(missing.begin());
            if (!seen.insert(number).second || !Holds(original, number)) continue;
            const PdfObjectPtr object = original.Get(number);
            update.Replace(number, object);
            restored = true;
            std::set<std::int32_t> further;
            CollectMissing(*copy, object, further);
            for (const auto other : further) {
                if (!seen.contains(other)) missing.insert(other);
            }
        }
        if (!restored) return;
        repaired = update.Write();
    } catch (const VantleException&) {
        // An original the strict reader cannot read is one the library repaired when it opened it: there is
        // nothing to restore from, and its copy, which opened and was checked, stays as it is.
        return;
    }
    written.assign(repaired.begin(), repaired.end());
}

// A redaction took content off pages; the form, the structure tree, thumbnails and replies may still hold it.
// A copy that cannot be cleaned is not written: it would be success with the content left in the file.
void RemoveRedactionTraces(std::string& written, const std::optional<std::string>& password,
                           const PdfRedactedPages& pages) {
    PdfBytes cleaned;
    try {
        cleaned = PdfSanitizer::RemoveTraces(PdfBytes(written.begin(), written.end()), password, pages);
    } catch (const VantleException&) {
        throw PdfException(PdfError::Unknown, "The redaction could not be applied.");
    }
    written.assign(cleaned.begin(), cleaned.end());
}

}  // namespace

void PdfDocument::Save(std::ostream& output, bool removeSecurity, bool incremental) {
    const DocumentHandle document = state_->Handle();
    // A redaction leaves the page's content to be written from the saved file's own bytes: saving before its
    // decisions were taken would write the page with everything it had.
    if (std::any_of(state_->Redactions.begin(), state_->Redactions.end(),
                    [](const auto& entry) { return entry.second.Waiting; }))
        throw PdfException(PdfError::WriteFailed, "The redaction could not be applied.");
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
                RepairAppendedSection(state.Held, state.OriginalLength);
                if (!state_->Redacted.empty()) {
                    // What follows the original refers to it; the whole file is read to clean it.
                    std::string whole(static_cast<std::size_t>(state.OriginalLength), '\0');
                    ReadOriginal(state.OriginalFile, 0, whole.data(), whole.size());
                    state.Held.insert(0, whole);
                } else {
                    CopyOriginal(state.OriginalFile, state.OriginalLength, output);
                }
            } else if (state_->File) {
                RestoreDroppedObjects(state.Held, state_->File.Get(), state_->FileLength, state_->Password);
            }
            if (!state_->Redacted.empty())
                RemoveRedactionTraces(state.Held, state_->Password, state_->Redacted);
            WriteToStream(output, state.Held.data(), state.Held.size());
        } catch (const std::exception& failure) {
            state.Error = failure.what();
        }
    }
    if (state.Error) throw PdfException(PdfError::WriteFailed, *state.Error);
    if (!saved) throw PdfException(PdfError::WriteFailed, "The document could not be saved.");
}

}  // namespace vantle::pdfengine
