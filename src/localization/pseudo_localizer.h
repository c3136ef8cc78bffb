// The pseudo-locale "qps-ploc": accented, bracketed and lengthened texts that show untranslated strings and
// layouts too tight for longer languages, while placeholders stay intact.
#pragma once

#include <string>
#include <string_view>

namespace vantle {

class PseudoLocalizer {
public:
    static std::string Transform(std::string_view text);
};

}  // namespace vantle
