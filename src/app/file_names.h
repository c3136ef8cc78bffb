// Paths between Qt's text and the standard library, as the reader's and the organizer's writers hand them on.
#pragma once

#include <QFileInfo>
#include <QString>
#include <filesystem>

namespace vantle::pdfvantle {

inline std::filesystem::path ToPath(const QString& path) {
    return std::filesystem::path(path.toStdString());
}

// The file's name without its folder.
inline QString FileNameOf(const QString& path) {
    return QFileInfo(path).fileName();
}

}  // namespace vantle::pdfvantle
