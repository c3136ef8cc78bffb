// The product's tool dialogs over sample models, for ui_shot: each name makes a dialog window (hidden) whose
// model holds fake data of the kind the reader hands it.
#pragma once

#include <QString>
#include <QStringList>
#include <memory>

#include "ui/shell/dialog_window.h"

namespace vantle::ui_shot {

// The names --dialog takes.
QStringList SampleDialogNames();

// The dialog of that name with its sample model (owned by the window's holder); null for an unknown name.
// Files a sample needs go into the folder.
std::unique_ptr<DialogWindow> MakeSampleDialog(const QString& name, const QString& folder);

}  // namespace vantle::ui_shot
