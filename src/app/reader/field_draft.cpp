/*
 * Holds the state of one open field editor. The constructor fixes its frame and takes the starting
 * text and option from the field; afterwards only those two change, and their setters ignore an
 * equal value so a two-way binding settles.
 */
#include "app/reader/field_draft.h"

#include <algorithm>

#include "app/reader/pdf_page_view_model.h"

namespace vantle::pdfvantle {

FieldDraft::FieldDraft(PdfPageViewModel* page, pdfengine::PdfFormField field, MarkFrame frame, QObject* parent)
    : QObject(parent),
      page_(page),
      field_(std::move(field)),
      left_(frame.Left),
      top_(frame.Top),
      width_(std::max(frame.Width, MinWidth)),
      height_(std::max(frame.Height, MinHeight)),
      text_(EditorText(field_.Value)),
      optionIndex_(field_.Selected.empty() ? -1 : field_.Selected.front()) {}

QString FieldDraft::EditorText(const std::string& value) {
    QString text = QString::fromStdString(value);
    // CR LF must go first: the next line alone would turn it into two line ends.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

PdfPageViewModel* FieldDraft::Page() const {
    // Null once the page object is destroyed.
    return page_;
}

QVariantMap FieldDraft::FieldMap() const {
    return {{"multiline", field_.Multiline},
            {"password", field_.Password},
            {"tooltip", QString::fromStdString(field_.Tooltip)},
            {"name", QString::fromStdString(field_.Name)}};
}

double FieldDraft::FontSize() const {
    if (field_.Multiline) return MultilineFontSize;
    // A height of 20 gives 12.4. Heights start at MinHeight, so the smallest result is 9.92; from
    // about 35.5 up it stays 22.
    return std::clamp(height_ * 0.62, 9.0, 22.0);
}

QStringList FieldDraft::Options() const {
    QStringList options;
    options.reserve(static_cast<qsizetype>(field_.Options.size()));
    for (const auto& option : field_.Options) options.push_back(QString::fromStdString(option));
    return options;
}

void FieldDraft::SetText(const QString& value) {
    if (text_ == value) return;
    text_ = value;
    emit textChanged();
}

void FieldDraft::SetOptionIndex(int value) {
    if (optionIndex_ == value) return;
    optionIndex_ = value;
    emit optionIndexChanged();
}

}  // namespace vantle::pdfvantle
