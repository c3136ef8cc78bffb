// One installed Tesseract language model in a choice list, and the two rules that relate model codes to
// cultures: the readable name of a code ("deu_frak" is "German (Frak)", "jpn_vert" "Japanese (vertical)") and
// the code to preselect for the interface language. Names come from ICU's culture data in the interface
// language, not from the string tables.
#pragma once

#include <QtQml/qqmlregistration.h>

#include <QObject>
#include <QString>
#include <optional>

namespace vantle::pdfvantle {

class OcrLanguageOption final : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Language options come from the OCR dialog's model.")
    Q_PROPERTY(QString code READ Code CONSTANT)
    Q_PROPERTY(QString name READ Name CONSTANT)
    Q_PROPERTY(bool isSelected READ IsSelected WRITE SetIsSelected NOTIFY isSelectedChanged)

public:
    // An unselected option.
    OcrLanguageOption(QString code, QString name, QObject* parent = nullptr)
        : QObject(parent), code_(std::move(code)), name_(std::move(name)) {}

    const QString& Code() const { return code_; }
    const QString& Name() const { return name_; }
    bool IsSelected() const { return selected_; }
    void SetIsSelected(bool value);

    // The display name of a model code in the interface language; a code that names no culture is shown as
    // itself. Never empty for a non-empty code.
    static QString NameOf(const QString& code);
    // The model code for an interface culture name ("de", "zh-Hans", "fr-CA"); none when no model fits.
    static std::optional<QString> CodeForCulture(const QString& cultureName);

signals:
    void isSelectedChanged();

private:
    QString code_;
    QString name_;
    bool selected_ = false;
};

}  // namespace vantle::pdfvantle
