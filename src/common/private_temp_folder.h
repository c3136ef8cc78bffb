// A work folder only this user can enter, for intermediate files that hold a document's content. Each one is
// made fresh by mkdtemp (mode 0700) directly in the system temp folder, so no shared parent exists that
// another user could create first or look into; it goes with everything in it when the owner goes, on every
// path.
#pragma once

#include <filesystem>
#include <string_view>

namespace vantle {

class PrivateTempFolder {
public:
    // A new folder named prefix + "-" + six random characters in the system temp folder. Throws IOException
    // when it cannot be made.
    explicit PrivateTempFolder(std::string_view prefix);
    ~PrivateTempFolder();

    PrivateTempFolder(PrivateTempFolder&& other) noexcept;
    PrivateTempFolder& operator=(PrivateTempFolder&& other) noexcept;
    PrivateTempFolder(const PrivateTempFolder&) = delete;
    PrivateTempFolder& operator=(const PrivateTempFolder&) = delete;

    const std::filesystem::path& Path() const { return path_; }
    std::filesystem::path operator/(const std::filesystem::path& relative) const { return path_ / relative; }

    // Deletes the folder with its content now; failures are ignored (a missing folder is no error).
    void Remove() noexcept;

private:
    std::filesystem::path path_;
};

}  // namespace vantle
