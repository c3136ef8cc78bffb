// The model of the field properties dialog: the name, tooltip, flags, text size, choices and value when on of
// one form field, either a field the user is placing or an existing one being changed. The reader makes it
// with the field's type, its (suggested or current) name, the names the document's fields already use and
// whether the field is new, fills an existing field in with LoadFrom, shows the dialog and, when Accepted,
// turns ToSpec into a create or change edit. The model changes no document.
#pragma once

#include <QtQml/qqmlregistration.h>

#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <optional>

#include "engine/pdf_form_field.h"
#include "engine/pdf_rect.h"
#include "engine/writing/pdf_field_spec.h"
#include "ui/shell/command.h"
#include "ui/shell/dialog_window.h"

namespace vantle::pdfvantle {

class FieldPropertiesViewModel final : public DialogViewModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The field properties dialog's model comes from the reader.")
    Q_PROPERTY(int type READ TypeValue CONSTANT)
    Q_PROPERTY(bool isNew READ IsNew CONSTANT)
    Q_PROPERTY(QString typeName READ TypeName CONSTANT)
    Q_PROPERTY(bool isText READ IsText CONSTANT)
    Q_PROPERTY(bool isChoice READ IsChoice CONSTANT)
    Q_PROPERTY(bool isToggle READ IsToggle CONSTANT)
    Q_PROPERTY(bool isRadio READ IsRadio CONSTANT)
    Q_PROPERTY(QString name READ Name WRITE SetName NOTIFY nameChanged)
    Q_PROPERTY(QString tooltip READ Tooltip WRITE SetTooltip NOTIFY tooltipChanged)
    Q_PROPERTY(bool required READ Required WRITE SetRequired NOTIFY requiredChanged)
    Q_PROPERTY(bool readOnly READ ReadOnly WRITE SetReadOnly NOTIFY readOnlyChanged)
    Q_PROPERTY(bool multiline READ Multiline WRITE SetMultiline NOTIFY multilineChanged)
    // A number, or undefined when the box was cleared.
    Q_PROPERTY(QVariant fontSize READ FontSizeValue WRITE SetFontSizeValue NOTIFY fontSizeChanged)
    Q_PROPERTY(QString optionsText READ OptionsText WRITE SetOptionsText NOTIFY optionsTextChanged)
    Q_PROPERTY(QString exportValue READ ExportValue WRITE SetExportValue NOTIFY exportValueChanged)
    Q_PROPERTY(QStringList options READ Options NOTIFY optionsTextChanged)
    Q_PROPERTY(QString nameProblem READ NameProblem NOTIFY nameProblemChanged)
    Q_PROPERTY(bool hasNameProblem READ HasNameProblem NOTIFY hasNameProblemChanged)
    Q_PROPERTY(vantle::Command* okCommand READ OkCommand CONSTANT)
    Q_PROPERTY(vantle::Command* cancelCommand READ CancelCommand CONSTANT)

public:
    using PdfFieldType = pdfengine::PdfFieldType;

    // The taken names are compared exactly (case-sensitive). The starting name is "" for a new field and the
    // given name otherwise; Name is then set to the given name.
    FieldPropertiesViewModel(PdfFieldType type, const QString& name, QSet<QString> takenNames, bool isNew,
                             QObject* parent = nullptr);

    PdfFieldType Type() const { return type_; }
    int TypeValue() const { return static_cast<int>(type_); }
    bool IsNew() const { return isNew_; }
    // The type's display name ("pdf.field.type." and the type's name in lower case).
    QString TypeName() const;
    bool IsText() const { return type_ == PdfFieldType::Text; }
    bool IsChoice() const { return type_ == PdfFieldType::ComboBox || type_ == PdfFieldType::ListBox; }
    bool IsToggle() const { return type_ == PdfFieldType::CheckBox || type_ == PdfFieldType::RadioButton; }
    bool IsRadio() const { return type_ == PdfFieldType::RadioButton; }

    const QString& Name() const { return name_; }
    void SetName(const QString& value);
    const QString& Tooltip() const { return tooltip_; }
    void SetTooltip(const QString& value);
    bool Required() const { return required_; }
    void SetRequired(bool value);
    bool ReadOnly() const { return readOnly_; }
    void SetReadOnly(bool value);
    bool Multiline() const { return multiline_; }
    void SetMultiline(bool value);
    // 0, or none, fits the text to the field.
    const std::optional<double>& FontSize() const { return fontSize_; }
    void SetFontSize(std::optional<double> value);
    QVariant FontSizeValue() const;
    void SetFontSizeValue(const QVariant& value);
    const QString& OptionsText() const { return optionsText_; }
    void SetOptionsText(const QString& value);
    const QString& ExportValue() const { return exportValue_; }
    void SetExportValue(const QString& value);

    // The choices of OptionsText: carriage returns dropped, one per line, trimmed, empty lines left out,
    // duplicates kept.
    QStringList Options() const;
    // Why the name cannot be used, in the interface language; "" when it can.
    QString NameProblem() const;
    bool HasNameProblem() const { return !NameProblem().isEmpty(); }
    // Set by the OK command; never announced.
    bool Accepted() const { return accepted_; }

    // Copies an existing field in: tooltip, the three flags, the choices one per line and the value when on
    // ("Yes" when the field has none). Name, type and text size stay.
    void LoadFrom(const pdfengine::PdfFormField& field);
    // The field as the engine creates or changes it. The text size of an existing field is -1 (kept as it
    // is) until the user changes it here: the field record does not carry it, so the dialog cannot show it.
    pdfengine::PdfFieldSpec ToSpec(int page, const pdfengine::PdfRect& rect, const QString& value) const;

    Command* OkCommand();
    Command* CancelCommand();
    bool CanOk() const;

signals:
    void nameChanged();
    void tooltipChanged();
    void requiredChanged();
    void readOnlyChanged();
    void multilineChanged();
    void fontSizeChanged();
    void optionsTextChanged();
    void exportValueChanged();
    void nameProblemChanged();
    void hasNameProblemChanged();

private:
    const PdfFieldType type_;
    const bool isNew_;
    const QSet<QString> takenNames_;
    const QString startingName_;
    QString name_ = QStringLiteral("");
    QString tooltip_ = QStringLiteral("");
    bool required_ = false;
    bool readOnly_ = false;
    bool multiline_ = false;
    std::optional<double> fontSize_ = 0.0;
    bool fontSizeSet_ = false;
    QString optionsText_ = QStringLiteral("");
    QString exportValue_ = QStringLiteral("Yes");
    bool accepted_ = false;

    Command* okCommand_ = nullptr;
    Command* cancelCommand_ = nullptr;
};

}  // namespace vantle::pdfvantle
