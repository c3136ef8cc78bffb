/*
 * Undo works by switching files, not by reversing edits: each change adds a path and the index
 * says which one is current. Entry 0 is the opened file, so every loop that deletes stops before
 * it.
 */
#include "app/reader/edit_history.h"

#include <utility>

#include "common/errors.h"
#include "core/filesystem/atomic_file_writer.h"

namespace vantle::pdfvantle {

EditHistory::EditHistory(std::filesystem::path original) {
    versions_.push_back(std::move(original));
}

void EditHistory::Push(std::filesystem::path path) {
    // With four entries and index 1, entries 3 and 2 go.
    while (Count() - 1 > index_) {
        Delete(versions_.back());
        versions_.pop_back();
    }
    versions_.push_back(std::move(path));
    index_ = Count() - 1;
    // At 52 entries entry 1 goes, and the index drops from 51 to 50 to stay on the newest.
    while (Count() > MaxVersions + 1) {
        Delete(versions_[1]);
        versions_.erase(versions_.begin() + 1);
        --index_;
    }
}

const std::filesystem::path& EditHistory::Undo() {
    if (!CanUndo()) throw InvalidOperationException("There is no change to undo.");
    --index_;
    return Current();
}

const std::filesystem::path& EditHistory::Redo() {
    if (!CanRedo()) throw InvalidOperationException("There is no change to redo.");
    ++index_;
    return Current();
}

void EditHistory::DeleteWorkingCopies() {
    for (std::size_t i = 1; i < versions_.size(); ++i) Delete(versions_[i]);
    versions_.resize(1);
    index_ = 0;
}

void EditHistory::Delete(const std::filesystem::path& path) noexcept {
    AtomicFileWriter::TryDelete(path);
}

}  // namespace vantle::pdfvantle
