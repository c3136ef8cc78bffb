// Readable GoogleTest output for Qt values.
#pragma once

#include <QString>
#include <optional>
#include <ostream>

inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}
