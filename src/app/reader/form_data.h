// Form data files: the values of a form as a JSON object or as XFDF, and reading them back from JSON, XFDF or
// any XML of the same element structure. Plain functions, so the formats are tested without a window; the
// reader's export and import commands (reader_form_data.cpp) put them between the pickers and the worker.
#pragma once

#include <QString>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include <qcoro/qcorotask.h>

#include "engine/pdf_form_field.h"
#include "engine/worker/pdf_edit_wire.h"

namespace vantle::pdfvantle {

// Field names and values in the order names were first added; setting a name again replaces its value in
// place. Names compare ordinally.
class FormDataSet {
public:
    void Set(std::string name, std::string value);
    // The value of that exact name, or null.
    const std::string* Find(std::string_view name) const;
    const std::vector<std::pair<std::string, std::string>>& Entries() const { return entries_; }
    std::size_t Size() const { return entries_.size(); }

    bool operator==(const FormDataSet& other) const { return entries_ == other.entries_; }

private:
    std::vector<std::pair<std::string, std::string>> entries_;
    std::unordered_map<std::string, std::size_t> index_;
};

// The namespace of XFDF documents, written as the default namespace.
inline constexpr std::string_view XfdfNamespace = "http://ns.adobe.com/xfdf/";
// The largest form data file read: 20 MiB; one byte more is refused.
inline constexpr std::uint64_t MaxFormDataBytes = 20ull * 1024 * 1024;
// A hostile XML file can nest "field" elements so that every name repeats its parents' names: the walk stops
// beyond this nesting and once the names and values it has read pass MaxFormDataTextBytes.
inline constexpr int MaxFormDataFieldDepth = 64;
inline constexpr std::uint64_t MaxFormDataTextBytes = 64ull * 1024 * 1024;

// The values of a form (the worker's field order): push buttons, signature fields and unnamed fields are left
// out; a check box gives its export value ("Yes" when empty) or "Off"; a radio button that is on gives its
// export value, one that is off gives "Off" only while its name has no entry yet.
FormDataSet FormValues(const std::vector<pdfengine::PdfFormField>& fields);

// What filling the form from a set changes: one value edit per widget that is not read-only, whose name the
// set holds and whose value differs, in field order.
pdfengine::PdfEditList EditsFor(const std::vector<pdfengine::PdfFormField>& fields, const FormDataSet& set);

// A JSON object of the names and values: UTF-8 without byte-order mark, indented, default escaping.
std::string WriteFormDataJson(const FormDataSet& set);
// An XFDF document in UTF-8 with a byte-order mark; documentName (no folder) goes into "f" as "href".
std::string WriteFormDataXfdf(const FormDataSet& set, std::string_view documentName);
// True for a path that ends in ".xfdf" in any ASCII case: it gets XFDF, every other path JSON.
bool IsXfdfPath(const QString& path);

// Reads the bytes of a form data file: UTF-8 unless a byte-order mark names another Unicode encoding; a text
// that starts with "{" is JSON, anything else XML. Throws JsonException for bad JSON (a repeated member
// included) and FormatException for bad XML, a document type declaration or a hostile nesting.
FormDataSet ParseFormData(std::string_view bytes);
// Reads at most MaxFormDataBytes + 1 bytes of the file; a longer file fails with IOException "The file is too
// large.". Then ParseFormData.
FormDataSet ReadFormDataFile(const std::filesystem::path& path);
// ReadFormDataFile on the pool; the result and its failures come back to the awaiting thread.
QCoro::Task<FormDataSet> ReadFormDataAsync(QString path);

}  // namespace vantle::pdfvantle
