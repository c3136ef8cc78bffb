// The organizer's page edits: the edit tools' settings applied to the chosen cards through a working copy.
#include "app/organizer/organizer_page_view_model.h"
#include "core/filesystem/atomic_file_writer.h"

namespace vantle::pdfvantle {

void OrganizerPageViewModel::InitEdit() {}

void OrganizerPageViewModel::SyncEdit(bool /*languageChanged*/) {}

void OrganizerPageViewModel::TryDelete(const std::filesystem::path& path) {
    AtomicFileWriter::TryDelete(path);
}

}  // namespace vantle::pdfvantle
