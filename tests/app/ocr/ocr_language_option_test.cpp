// The names of Tesseract's model codes and the code preselected for each interface language, from ICU's
// culture data: one table each, and a selection that announces only real changes.
#include "app/ocr/ocr_language_option.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

#include "app/ocr/ocr_test_support.h"

namespace vantle::pdfvantle {
namespace {

using testing::ProductTexts;

struct NameCase {
    const char* culture;  // the interface language
    const char* code;
    const char* name;
};

TEST(OcrLanguageOption, NameOfNamesCodesInTheInterfaceLanguage) {
    const NameCase cases[] = {
        {"en", "eng", "English"},
        {"en", "deu", "German"},
        {"en", "fra", "French"},
        {"en", "ara", "Arabic"},
        {"en", "jpn", "Japanese"},
        // A script part after the language, upper-cased, when the language has a name.
        {"en", "deu_frak", "German (Frak)"},
        {"en", "aze_cyrl", "Azerbaijani (Cyrl)"},
        // The Chinese codes are whole names, never a language and a script.
        {"en", "chi_sim", "Chinese (Simplified)"},
        {"en", "chi_tra", "Chinese (Traditional)"},
        // Vertical text, also around a script suffix; the marker is matched exactly.
        {"en", "chi_sim_vert", "Chinese (Simplified) (vertical)"},
        {"en", "jpn_vert", "Japanese (vertical)"},
        {"en", "deu_frak_vert", "German (Frak) (vertical)"},
        {"en", "jpn_VERT", "Japanese (VERT)"},
        {"en", "_vert", "_vert (vertical)"},
        // Codes that name no culture are shown as passed in, without a script suffix.
        {"en", "frk", "frk"},
        {"en", "xyz_latn", "xyz_latn"},
        {"en", "equ", "equ"},
        {"en", "ab", "ab"},
        {"en", "", ""},
        // The interface language names them; the pseudo-locale reads English.
        {"de", "eng", "Englisch"},
        {"de", "deu_frak", "Deutsch (Frak)"},
        {"de", "jpn_vert", "Japanisch (vertikal)"},
        {"fr", "deu", "allemand"},
        {"ja", "eng", "英語"},
        {"zh-Hans", "chi_sim", "中文（简体）"},
        {"qps-ploc", "deu", "German"},
    };
    for (const NameCase& c : cases) {
        SCOPED_TRACE(std::string(c.culture) + " " + c.code);
        ProductTexts texts(c.culture);
        EXPECT_EQ(OcrLanguageOption::NameOf(QString::fromUtf8(c.code)).toStdString(), c.name);
    }
}

TEST(OcrLanguageOption, CodeForCultureGivesTheModelOfTheInterfaceLanguage) {
    const std::pair<const char*, const char*> cases[] = {
        {"en", "eng"},
        {"en-GB", "eng"},
        {"de", "deu"},
        {"es", "spa"},
        {"fr", "fra"},
        {"fr-CA", "fra"},
        {"ja", "jpn"},
        {"ar", "ara"},
        {"zh-Hans", "chi_sim"},
        {"zh-Hant", "chi_sim"},
        {"zh", "chi_sim"},
        {"pt-BR", "por"},
        {"cs", "ces"},
        // No neutral culture is named so: no code.
        {"qps-ploc", nullptr},
        {"", nullptr},
        {"xx", nullptr},
        {"DE", nullptr},
    };
    for (const auto& [culture, code] : cases) {
        SCOPED_TRACE(culture);
        const auto found = OcrLanguageOption::CodeForCulture(QString::fromUtf8(culture));
        if (code)
            EXPECT_EQ(found.value_or(QStringLiteral("(none)")).toStdString(), code);
        else
            EXPECT_FALSE(found.has_value()) << found->toStdString();
    }
}

TEST(OcrLanguageOption, SelectingAnnouncesOnlyAChange) {
    OcrLanguageOption option(QStringLiteral("deu"), QStringLiteral("German"));
    EXPECT_FALSE(option.IsSelected());
    QSignalSpy changes(&option, &OcrLanguageOption::isSelectedChanged);
    option.SetIsSelected(true);
    option.SetIsSelected(true);
    EXPECT_EQ(changes.count(), 1);
    option.SetIsSelected(false);
    EXPECT_EQ(changes.count(), 2);
    EXPECT_EQ(option.Code(), QStringLiteral("deu"));
    EXPECT_EQ(option.Name(), QStringLiteral("German"));
}

}  // namespace
}  // namespace vantle::pdfvantle
