/*
 * Translates between the codes of recognition models and cultures, with ICU as the source of
 * language codes and names. NameOf splits a code into language, script and vertical suffix, finds
 * the culture and asks ICU for its name in the interface language. CodeForCulture goes the other
 * way, from a culture name to a model code. Both search the same cached list of ICU's plain
 * languages, after handling Chinese separately.
 */
#include "app/ocr/ocr_language_option.h"

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <string>
#include <vector>

#include "localization/localizer.h"
#include "ui/shell/ui_text.h"

namespace vantle::pdfvantle {

namespace {

// A language-only culture of ICU with its ISO 639-2 code ("de", "deu").
struct NeutralCulture {
    std::string Name;
    std::string Iso3;
};

// ICU's language-only locales in ICU's order, read once.
const std::vector<NeutralCulture>& NeutralCultures() {
    // Built on the first call and kept for the life of the process, so the returned reference
    // stays valid.
    static const std::vector<NeutralCulture> cultures = [] {
        std::vector<NeutralCulture> list;
        int32_t count = 0;
        const icu::Locale* locales = icu::Locale::getAvailableLocales(count);
        for (int32_t i = 0; i < count; ++i) {
            const icu::Locale& locale = locales[i];
            // Keeps "de" but skips "de_AT" and "zh_Hans", so a language is not listed again for
            // its regions or scripts.
            if (*locale.getCountry() != '\0' || *locale.getScript() != '\0' || *locale.getVariant() != '\0')
                continue;
            list.push_back({locale.getLanguage(), locale.getISO3Language()});
        }
        return list;
    }();
    return cultures;
}

icu::Locale LocaleOf(const std::string& cultureName) {
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale locale = icu::Locale::forLanguageTag(cultureName, status);
    // A name that does not parse as a language tag is still tried as an ICU locale name.
    if (U_FAILURE(status)) return icu::Locale::createCanonical(cultureName.c_str());
    return locale;
}

// Display names are in the interface language; the pseudo-locale reads them in English.
icu::Locale DisplayLocale() {
    const std::string culture = Localizer::Current()->CultureName();
    if (culture == Localizer::PseudoCulture) return icu::Locale::getEnglish();
    return LocaleOf(culture);
}

QString DisplayName(const std::string& cultureName) {
    icu::UnicodeString name;
    LocaleOf(cultureName).getDisplayName(DisplayLocale(), name);
    // ICU's buffer need not end in a null, so the length is passed along; both sides hold UTF-16
    // and QString makes its own copy.
    return QString(reinterpret_cast<const QChar*>(name.getBuffer()), name.length());
}

// The culture a model's base code stands for; empty for none.
std::string CultureOfBase(const QString& base) {
    // These two codes are not three-letter ISO codes, so the search below could not find them.
    if (base == u"chi_sim") return "zh-Hans";
    if (base == u"chi_tra") return "zh-Hant";
    const std::string code = base.toStdString();
    for (const NeutralCulture& culture : NeutralCultures())
        if (culture.Iso3 == code) return culture.Name;
    return {};
}

}  // namespace

void OcrLanguageOption::SetIsSelected(bool value) {
    if (selected_ == value) return;
    selected_ = value;
    emit isSelectedChanged();
}

QString OcrLanguageOption::NameOf(const QString& code) {
    static const QString VerticalSuffix = QStringLiteral("_vert");
    // "jpn_vert" is vertical with base "jpn".
    const bool vertical = code.size() >= 5 && code.endsWith(VerticalSuffix, Qt::CaseSensitive);
    QString base = vertical ? code.left(code.size() - VerticalSuffix.size()) : code;

    // A script after the three letters of the language ("deu_frak"); the two Chinese codes are whole names.
    QString script;
    if (base.size() >= 5 && base.at(3) == u'_' && base != u"chi_sim" && base != u"chi_tra") {
        // "deu_frak" becomes script "Frak" and base "deu", shown as "German (Frak)" in an English
        // interface.
        script = base.mid(4, 1).toUpper() + base.mid(5);
        base = base.left(3);
    }

    const std::string culture = CultureOfBase(base);
    // An unknown language shows the full code, suffixes included; the test on display below then
    // keeps the script from being added twice.
    QString display = culture.empty() ? code : DisplayName(culture);
    if (display.isEmpty()) display = code;
    if (!script.isEmpty() && display != code) display += QStringLiteral(" (") + script + QStringLiteral(")");
    return vertical ? Format("pdf.ocr.vertical", display) : display;
}

std::optional<QString> OcrLanguageOption::CodeForCulture(const QString& cultureName) {
    // Only the part before the first hyphen counts: "pt-BR" is looked up as "pt" and gives "por".
    const QString language = cultureName.section(u'-', 0, 0);
    if (language == u"en") return QStringLiteral("eng");
    if (language == u"zh") return QStringLiteral("chi_sim");
    const std::string name = language.toStdString();
    for (const NeutralCulture& culture : NeutralCultures())
        if (culture.Name == name) {
            // ICU may have no three-letter code for a language; that is reported as no model, not
            // as an empty code.
            if (culture.Iso3.empty()) return std::nullopt;
            return QString::fromStdString(culture.Iso3);
        }
    return std::nullopt;
}

}  // namespace vantle::pdfvantle
