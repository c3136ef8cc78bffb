// A tab's undo list of files: the file the tab was opened from, then the working copies that changes made
// from it, oldest first. Undo and redo only move the index; the list deletes a working copy when it leaves
// the list and never touches the opened file. Tabs that replace each other share one list.
#pragma once

#include <cstddef>
#include <filesystem>
#include <vector>

namespace vantle::pdfvantle {

class EditHistory {
public:
    // Working copies kept after the opened file.
    static constexpr int MaxVersions = 50;

    explicit EditHistory(std::filesystem::path original);

    int Index() const { return index_; }
    int Count() const { return static_cast<int>(versions_.size()); }
    const std::filesystem::path& Current() const { return versions_[static_cast<std::size_t>(index_)]; }
    const std::filesystem::path& Original() const { return versions_.front(); }
    const std::vector<std::filesystem::path>& Versions() const { return versions_; }
    bool IsModified() const { return index_ > 0; }
    bool CanUndo() const { return index_ > 0; }
    bool CanRedo() const { return index_ < Count() - 1; }

    // Makes the new working copy current: the redo entries' files are deleted first, and beyond the limit the
    // oldest working copy goes.
    void Push(std::filesystem::path path);
    // One entry back or forward; the new current path. InvalidOperationException when there is none.
    const std::filesystem::path& Undo();
    const std::filesystem::path& Redo();
    // Deletes every working copy and goes back to the opened file.
    void DeleteWorkingCopies();

    // Deletes one file; a file that cannot be deleted stays for the temp folder's clean-up.
    static void Delete(const std::filesystem::path& path) noexcept;

private:
    std::vector<std::filesystem::path> versions_;
    int index_ = 0;
};

}  // namespace vantle::pdfvantle
