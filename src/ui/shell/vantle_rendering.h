// The hardware-acceleration choice, read before any window, service or database connection exists. Qt on
// Linux keeps its default renderer either way; the value read at start stays for the settings page, which
// tells the user that a changed setting needs a restart.
#pragma once

#include <string_view>

namespace vantle {

class VantleRendering {
public:
    // The setting in force for this process; false until Decide.
    static bool HardwareAccelerated();

    // Reads the setting from the data root of the product (VANTLE_DATA_ROOT honoured) without creating any
    // folder or database; the default (true) when the database is missing, damaged or locked.
    static bool Decide(std::string_view productId);
};

}  // namespace vantle
