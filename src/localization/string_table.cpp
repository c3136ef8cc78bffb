/*
 * Builds string tables from JSON and finds them in a Qt resource folder. Loading a folder lists
 * the matching file names, reads each file, takes the culture from its name and hands the bytes to
 * the parser. The parser gives each entry either a text or a set of plural forms, and it throws at
 * the first bad value, so a caller does not receive a half-filled table.
 */
#include "localization/string_table.h"

#include <QDir>
#include <QFile>
#include <QString>

#include "common/errors.h"
#include "common/json.h"

namespace vantle {

std::string LocalizedEntry::Primary() const {
    if (Text) return *Text;
    if (PluralForms) {
        if (auto it = PluralForms->find(PluralCategory::Other); it != PluralForms->end()) return it->second;
    }
    return {};
}

std::vector<std::string> LocalizedEntry::AllTexts() const {
    if (Text) return {*Text};
    std::vector<std::string> texts;
    if (PluralForms)
        for (const auto& [category, text] : *PluralForms) texts.push_back(text);
    return texts;
}

// The pointer refers into Entries: it survives later insertions, but not the removal of the entry
// or the end of the table.
const LocalizedEntry* StringTable::Find(std::string_view key) const {
    auto it = Entries.find(std::string(key));
    return it == Entries.end() ? nullptr : &it->second;
}

namespace {

std::string Quote(std::string_view culture) {
    return "String table '" + std::string(culture) + "'";
}

std::map<PluralCategory, std::string> ParsePlural(std::string_view culture, const std::string& key,
                                                  const Json& object) {
    std::map<PluralCategory, std::string> forms;
    for (const auto& [name, value] : object.items()) {
        const auto category = ParsePluralCategory(name);
        if (!category || !value.is_string())
            throw InvalidDataException(Quote(culture) + ": key '" + key + "' has invalid plural form '" +
                                       name + "'.");
        // Names match in any letter case, so "one" and "ONE" share a slot and the one visited last
        // wins.
        forms[*category] = value.get<std::string>();
    }
    // Primary() reads this form, so it is demanded even for languages such as Russian, whose rules
    // do not yield Other.
    if (!forms.contains(PluralCategory::Other))
        throw InvalidDataException(Quote(culture) + ": plural key '" + key + "' must define 'other'.");
    return forms;
}

}  // namespace

StringTable StringTable::Parse(std::string_view culture, std::string_view json) {
    const Json root = ParseJson(json, JsonReadOptions{.allowComments = true, .allowTrailingCommas = true});
    if (!root.is_object()) throw InvalidDataException(Quote(culture) + " must be a JSON object.");
    StringTable table;
    table.Culture = std::string(culture);
    for (const auto& [key, value] : root.items()) {
        if (key == "$reviewed") {
            // Only a literal false clears the flag; a value such as 0 or "no" leaves the table
            // reviewed.
            table.IsReviewed = !(value.is_boolean() && !value.get<bool>());
            continue;
        }
        // Skipped before the type checks, so other "$" keys may hold any JSON value without
        // failing the table.
        if (key.starts_with('$')) continue;
        LocalizedEntry entry;
        if (value.is_string()) {
            entry.Text = value.get<std::string>();
        } else if (value.is_object()) {
            entry.PluralForms = ParsePlural(culture, key, value);
        } else {
            throw InvalidDataException(Quote(culture) + ": key '" + key +
                                       "' must be a string or plural object.");
        }
        // A repeated key replaces the entry but keeps its first place in KeyOrder. Both containers
        // thus hold the same keys, which the validator relies on when it looks up each ordered key
        // with at().
        auto [it, inserted] = table.Entries.insert_or_assign(key, std::move(entry));
        if (inserted) table.KeyOrder.push_back(key);
    }
    return table;
}

std::vector<std::string> StringTable::EmbeddedTableNames(std::string_view resourceFolder) {
    if (resourceFolder.empty()) throw ArgumentNullException("assembly");
    const QDir folder(
        QString::fromUtf8(resourceFolder.data(), static_cast<qsizetype>(resourceFolder.size())));
    std::vector<std::string> names;
    for (const QString& entry : folder.entryList(QDir::Files, QDir::Unsorted)) {
        const std::string name = entry.toStdString();
        // 13 is the 8 characters of "Strings." plus the 5 of ".json". The length test rejects
        // "Strings.json", whose 12 characters pass both other tests by sharing the dot and would
        // make the culture length below wrap around.
        if (name.size() >= 13 && name.starts_with("Strings.") && name.ends_with(".json"))
            names.push_back(name);
    }
    return names;
}

StringTable StringTable::LoadEmbeddedTable(std::string_view resourceFolder, std::string_view resourceName) {
    const std::string path = std::string(resourceFolder) + "/" + std::string(resourceName);
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly)) throw IOException("Cannot read the string table " + path);
    const QByteArray bytes = file.readAll();
    const std::string_view name(resourceName);
    // Expects a name that passed the filter in EmbeddedTableNames. "Strings.pt-BR.json" has 18
    // characters, so 5 are taken from position 8, giving "pt-BR".
    const std::string_view culture = name.substr(8, name.size() - 8 - 5);
    return Parse(culture, std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
}

std::vector<StringTable> StringTable::LoadEmbedded(std::string_view resourceFolder) {
    std::vector<StringTable> tables;
    // An exception from one table leaves the function, so the tables already loaded in this call
    // are dropped too.
    for (const auto& name : EmbeddedTableNames(resourceFolder))
        tables.push_back(LoadEmbeddedTable(resourceFolder, name));
    return tables;
}

}  // namespace vantle
