// The product's string tables: each language holds the English table's keys, with the same placeholders and
// every plural form its language needs.
#include <gtest/gtest.h>

#include <algorithm>

#include "app/pdf_module.h"
#include "localization/string_table.h"
#include "localization/translation_validator.h"

namespace vantle::pdfvantle {
namespace {

TEST(ProductStrings, EveryTablePassesAgainstTheEnglishOne) {
    const auto tables = StringTable::LoadEmbedded(PdfModule::StringsResource);
    ASSERT_EQ(tables.size(), 7u);
    const auto reference = std::find_if(tables.begin(), tables.end(), [](const auto& t) { return t.Culture == "en"; });
    ASSERT_NE(reference, tables.end());
    for (const auto& table : tables) {
        for (const auto& issue : TranslationValidator::Validate(*reference, table))
            ADD_FAILURE() << issue.Culture << " " << issue.Key << ": " << issue.Detail;
    }
}

}  // namespace
}  // namespace vantle::pdfvantle
