// One home for replacing a file atomically: readers of the target see the old content or the complete new
// content, never a part. The content goes to a hidden work file beside the target whose name is unique
// ("." + 32 hex digits + ".partial"), created exclusively so that no existing file is truncated and two
// writers never share one; it reaches the disk, then replaces the target in one rename. On any failure the
// work file is deleted and the target is untouched. The work name does not grow with the target's, so every
// name the folder accepts can be written.
#pragma once

#include <filesystem>
#include <functional>

#include "common/byte_stream.h"

namespace vantle {

using AtomicContentWriter = std::function<void(OutputStream& stream)>;

// A fresh hidden work-file path in the target's folder.
std::filesystem::path AtomicWorkPathFor(const std::filesystem::path& target);

// Runs writeContent on the work file and moves the result over target. With replace off, a target that
// exists when the rename happens fails with IOException "The file already exists: <path>". The folder must
// exist. Throws IOException (or a system error) for file-system failures and whatever writeContent throws.
void WriteFileAtomically(const std::filesystem::path& target, const AtomicContentWriter& writeContent,
                         bool replace = true);

// Renames from to `to` unless a file of that name is there already, in one step (renameat2 with
// RENAME_NOREPLACE; on a file system without that flag, a hard link, which fails just as well on a taken
// name, and an unlink). Returns 0, or the errno of the failure: EEXIST when the name is taken.
int RenameWithoutReplacing(const std::filesystem::path& from, const std::filesystem::path& to) noexcept;

}  // namespace vantle
