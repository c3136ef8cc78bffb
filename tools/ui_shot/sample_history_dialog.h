// The version history dialog over a sample model for ui_shot: four versions of a report kept in a store in
// the folder, with drawn stand-in pages as the preview, or a document with no versions kept.
#pragma once

#include <QString>
#include <memory>

#include "ui/shell/dialog_window.h"

namespace vantle::ui_shot {

std::unique_ptr<DialogWindow> MakeSampleHistoryDialog(bool withVersions, const QString& folder);

}  // namespace vantle::ui_shot
