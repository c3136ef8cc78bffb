// The in-place editor of one text, drop-down or list field: where it sits on its page (view units), how big
// its text is, and what the user has typed or picked so far. The reader owns it and writes its value when it
// is committed; the page only shows it.
#pragma once

#include <QtQml/qqmlregistration.h>

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include "app/reader/mark_frame.h"
#include "engine/pdf_form_field.h"

namespace vantle::pdfvantle {

class PdfPageViewModel;

class FieldDraft : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Field editors come from their reader.")
    Q_PROPERTY(QString text READ Text WRITE SetText NOTIFY textChanged)
    Q_PROPERTY(int optionIndex READ OptionIndex WRITE SetOptionIndex NOTIFY optionIndexChanged)
    Q_PROPERTY(double left READ Left CONSTANT)
    Q_PROPERTY(double top READ Top CONSTANT)
    Q_PROPERTY(double width READ Width CONSTANT)
    Q_PROPERTY(double height READ Height CONSTANT)
    Q_PROPERTY(double fontSize READ FontSize CONSTANT)
    Q_PROPERTY(bool isText READ IsText CONSTANT)
    Q_PROPERTY(bool isChoice READ IsChoice CONSTANT)
    Q_PROPERTY(QStringList options READ Options CONSTANT)
    // What the editor shows of the field: multiline, password, tooltip, name.
    Q_PROPERTY(QVariantMap field READ FieldMap CONSTANT)

public:
    // The smallest editor, in view units: room for one line of text at the smallest size.
    static constexpr double MinWidth = 24;
    static constexpr double MinHeight = 16;
    // The text size of a multi-line field's editor, whatever its height.
    static constexpr double MultilineFontSize = 12;

    FieldDraft(PdfPageViewModel* page, pdfengine::PdfFormField field, MarkFrame frame, QObject* parent = nullptr);

    PdfPageViewModel* Page() const;
    const pdfengine::PdfFormField& Field() const { return field_; }
    QVariantMap FieldMap() const;

    double Left() const { return left_; }
    double Top() const { return top_; }
    double Width() const { return width_; }
    double Height() const { return height_; }
    double FontSize() const;
    bool IsText() const { return !field_.IsChoice(); }
    bool IsChoice() const { return field_.IsChoice(); }
    QStringList Options() const;

    // A field's value as the editor holds it: line ends as LF (the file's CR LF and lone CR read alike), so
    // an untouched multi-line value compares equal to what the editor gives back.
    static QString EditorText(const std::string& value);

    const QString& Text() const { return text_; }
    void SetText(const QString& value);
    // -1 for none.
    int OptionIndex() const { return optionIndex_; }
    void SetOptionIndex(int value);

signals:
    void textChanged();
    void optionIndexChanged();

private:
    QPointer<PdfPageViewModel> page_;
    pdfengine::PdfFormField field_;
    double left_;
    double top_;
    double width_;
    double height_;
    QString text_;
    int optionIndex_;
};

}  // namespace vantle::pdfvantle
