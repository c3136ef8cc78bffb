// SHA-256 of bytes held in memory, as lower-case hexadecimal (files and streams: FileHasher).
#pragma once

#include <string>
#include <string_view>

namespace vantle {

std::string Sha256Hex(std::string_view bytes);

}  // namespace vantle
