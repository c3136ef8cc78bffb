// Who the program runs as.
#pragma once

#include <string>

namespace vantle {

// The login name of the effective user from the system's user database; empty when it has no entry.
std::string CurrentLoginName();

}  // namespace vantle
