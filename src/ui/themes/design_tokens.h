// The design tokens: the named visual constants every style and view looks up by key.
#pragma once

#include <QString>
#include <map>
#include <span>

#include "ui/themes/resource_dictionary.h"

namespace vantle {

// The token dictionary: the root part (the same under every variant) and one theme dictionary per variant
// ("Light", "Dark", "HighContrast"); no key is in both. Built once, on first use, and never changed.
struct TokenDictionary {
    ResourceDictionary Root;
    std::map<QString, ResourceDictionary> ThemeDictionaries;  // by variant key
};

const TokenDictionary& DesignTokens();

// The entries of the root table (sizes, fonts, accent defaults), before the icon geometries.
inline constexpr std::size_t RootTokenCount = 27;

}  // namespace vantle
