// The input side of a tool page's form: the field base and the five input kinds (text, choice, toggle,
// number, path). Fields are view models owned by their page; the page's builders make them and the tool page
// view draws each through the template its `kind` names. Texts are looked up when read, so a Refresh after a
// language change shows the new language. QML knows the kinds as ToolTextField, ToolChoiceField, ... so that
// they do not clash with the Quick Controls of the same names. UI thread only.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <qcoro/qcorotask.h>

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <optional>

#include "ui/shell/command.h"
#include "ui/shell/dialogs.h"
#include "ui/shell/qobject_list_model.h"

namespace vantle {

class ToolPageViewModel;

class ToolField : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Fields come from their tool page.")
    Q_PROPERTY(QString kind READ Kind CONSTANT)
    Q_PROPERTY(QString labelKey READ LabelKey CONSTANT)
    Q_PROPERTY(QString label READ Label NOTIFY refreshed)
    Q_PROPERTY(QString hint READ Hint NOTIFY refreshed)
    Q_PROPERTY(bool hasHint READ HasHint NOTIFY refreshed)
    Q_PROPERTY(bool isVisible READ IsVisible WRITE SetIsVisible NOTIFY isVisibleChanged)

public:
    ToolPageViewModel& Page() const { return *page_; }
    // The template that draws the field: "text", "choice", "toggle", "number", "path", "note", "output", "list".
    virtual QString Kind() const = 0;
    const QString& LabelKey() const { return labelKey_; }
    const std::optional<QString>& HintKey() const { return hintKey_; }
    void SetHintKey(std::optional<QString> key) { hintKey_ = std::move(key); }
    QString Label() const;
    QString Hint() const;
    bool HasHint() const { return hintKey_.has_value(); }
    bool IsVisible() const { return isVisible_; }
    void SetIsVisible(bool value);
    QString ToString() const { return Label(); }

    // Tells views to read every looked-up text again (after a change of language).
    void Refresh() { emit refreshed(); }
    // Returns the field to its state before the first run; most kinds keep their value.
    virtual void Clear() {}

signals:
    void refreshed();
    void isVisibleChanged();

protected:
    ToolField(ToolPageViewModel& page, QString labelKey, std::optional<QString> hintKey);

private:
    ToolPageViewModel* page_;
    QString labelKey_;
    std::optional<QString> hintKey_;
    bool isVisible_ = true;
};

class TextField final : public ToolField {
    Q_OBJECT
    QML_NAMED_ELEMENT(ToolTextField)
    QML_UNCREATABLE("Fields come from their tool page.")
    Q_PROPERTY(QString text READ Text WRITE SetText NOTIFY textChanged)
    Q_PROPERTY(bool isMultiline READ IsMultiline CONSTANT)
    Q_PROPERTY(bool isMono READ IsMono CONSTANT)
    Q_PROPERTY(bool isSecret READ IsSecret CONSTANT)
    Q_PROPERTY(QString placeholder READ Placeholder NOTIFY refreshed)
    Q_PROPERTY(double minHeight READ MinHeight CONSTANT)
    Q_PROPERTY(bool canLoadFile READ CanLoadFile CONSTANT)
    Q_PROPERTY(bool hasGenerator READ HasGenerator NOTIFY hasGeneratorChanged)
    Q_PROPERTY(bool isRevealed READ IsRevealed WRITE SetIsRevealed NOTIFY isRevealedChanged)
    Q_PROPERTY(bool isSingleLine READ IsSingleLine CONSTANT)
    Q_PROPERTY(bool isSingleLinePlain READ IsSingleLinePlain CONSTANT)
    Q_PROPERTY(bool isMultilineMasked READ IsMultilineMasked NOTIFY isMultilineMaskedChanged)
    Q_PROPERTY(bool isMultilineShown READ IsMultilineShown NOTIFY isMultilineShownChanged)
    Q_PROPERTY(bool showPaste READ ShowPaste CONSTANT)
    Q_PROPERTY(vantle::Command* toggleRevealCommand READ ToggleRevealCommand CONSTANT)
    Q_PROPERTY(vantle::Command* generateCommand READ GenerateCommand CONSTANT)
    Q_PROPERTY(vantle::AsyncCommand* loadFileCommand READ LoadFileCommand CONSTANT)
    Q_PROPERTY(vantle::AsyncCommand* pasteCommand READ PasteCommand CONSTANT)

public:
    using GeneratorFunction = std::function<QString()>;
    // A file of exactly this many bytes still loads; one more is refused.
    static constexpr qint64 MaxLoadBytes = 5'242'880;

    TextField(ToolPageViewModel& page, QString labelKey, std::optional<QString> hintKey = std::nullopt);

    QString Kind() const override { return QStringLiteral("text"); }
    const QString& Text() const { return text_; }
    void SetText(const QString& value);
    bool IsMultiline() const { return isMultiline_; }
    void SetIsMultiline(bool value) { isMultiline_ = value; }
    bool IsMono() const { return isMono_; }
    void SetIsMono(bool value) { isMono_ = value; }
    bool IsSecret() const { return isSecret_; }
    void SetIsSecret(bool value) { isSecret_ = value; }
    const std::optional<QString>& PlaceholderKey() const { return placeholderKey_; }
    void SetPlaceholderKey(std::optional<QString> key) { placeholderKey_ = std::move(key); }
    QString Placeholder() const;
    double MinHeight() const { return minHeight_; }
    void SetMinHeight(double value) { minHeight_ = value; }
    bool CanLoadFile() const { return canLoadFile_; }
    void SetCanLoadFile(bool value) { canLoadFile_ = value; }
    const GeneratorFunction& Generator() const { return generator_; }
    // An empty function is none; every call announces "hasGenerator", also for the same function.
    void SetGenerator(GeneratorFunction generator);
    bool HasGenerator() const { return static_cast<bool>(generator_); }
    bool IsRevealed() const { return isRevealed_; }
    void SetIsRevealed(bool value);
    bool IsSingleLine() const { return !isMultiline_; }
    bool IsSingleLinePlain() const { return !isMultiline_ && !isSecret_; }
    bool IsMultilineMasked() const { return isMultiline_ && isSecret_ && !isRevealed_; }
    bool IsMultilineShown() const { return isMultiline_ && (!isSecret_ || isRevealed_); }
    bool ShowPaste() const { return isMultiline_ || isSecret_; }

    Command* ToggleRevealCommand();
    Command* GenerateCommand();
    AsyncCommand* LoadFileCommand();
    AsyncCommand* PasteCommand();

    void ToggleReveal() { SetIsRevealed(!isRevealed_); }
    // Calls the generator (nothing without one), stores its text and raises generated.
    void Generate();
    // Asks for one file and takes its UTF-8 text; a file above MaxLoadBytes sets the page's error instead.
    // Read failures pass to the caller.
    QCoro::Task<> LoadFile();
    // The clipboard's text replaces the whole text; nothing when the clipboard holds no text.
    QCoro::Task<> Paste();

    void Clear() override;

signals:
    void textChanged();
    void hasGeneratorChanged();
    void isRevealedChanged();
    void isMultilineMaskedChanged();
    void isMultilineShownChanged();
    void generated();

private:
    QString text_ = QStringLiteral("");
    bool isMultiline_ = false;
    bool isMono_ = false;
    bool isSecret_ = false;
    std::optional<QString> placeholderKey_;
    double minHeight_ = 120;
    bool canLoadFile_ = false;
    GeneratorFunction generator_;
    bool isRevealed_ = false;
    Command* toggleRevealCommand_ = nullptr;
    Command* generateCommand_ = nullptr;
    AsyncCommand* loadFileCommand_ = nullptr;
    AsyncCommand* pasteCommand_ = nullptr;
};

// One option of a choice field: a value (text, number, enumeration value as a number) and its label, which is
// the key itself when literal (a name or a number shown unchanged) and the key's text otherwise.
class ToolChoice final : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Choices come from their field.")
    Q_PROPERTY(QVariant value READ Value CONSTANT)
    Q_PROPERTY(QString label READ Label NOTIFY refreshed)

public:
    ToolChoice(QVariant value, QString labelKey, bool isLiteral = false, QObject* parent = nullptr);

    const QVariant& Value() const { return value_; }
    QString Label() const;
    QString ToString() const { return Label(); }
    void Refresh() { emit refreshed(); }

signals:
    void refreshed();

private:
    QVariant value_;
    QString labelKey_;
    bool isLiteral_;
};

class ChoiceField final : public ToolField {
    Q_OBJECT
    QML_NAMED_ELEMENT(ToolChoiceField)
    QML_UNCREATABLE("Fields come from their tool page.")
    Q_PROPERTY(vantle::QObjectListModel* choices READ Choices CONSTANT)
    Q_PROPERTY(vantle::ToolChoice* selected READ Selected WRITE SetSelected NOTIFY selectedChanged)
    Q_PROPERTY(int selectedIndex READ SelectedIndex WRITE SetSelectedIndex NOTIFY selectedChanged)
    // The options' labels in order, for the view's combo box.
    Q_PROPERTY(QStringList labels READ Labels NOTIFY refreshed)

public:
    // The field takes the options as its children; the first is selected.
    ChoiceField(ToolPageViewModel& page, QString labelKey, std::optional<QString> hintKey,
                const QList<ToolChoice*>& choices);

    QString Kind() const override { return QStringLiteral("choice"); }
    QObjectListModel* Choices() { return &choices_; }
    ToolChoice* Selected() const { return selected_; }
    // Raises changed, then announces "selected"; nothing for the option already selected.
    void SetSelected(ToolChoice* choice);
    int SelectedIndex() const { return choices_.IndexOf(selected_); }
    QStringList Labels() const;
    // An index outside the options changes nothing.
    void SetSelectedIndex(int index);
    // The first option whose value equals the given one; nothing changes when none does.
    void Select(const QVariant& value);
    // The selected option's value when it holds a T.
    template <typename T>
    std::optional<T> Value() const {
        if (!selected_ || selected_->Value().metaType() != QMetaType::fromType<T>()) return std::nullopt;
        return selected_->Value().value<T>();
    }

signals:
    void changed();
    void selectedChanged();

private:
    QObjectListModel choices_;
    ToolChoice* selected_ = nullptr;
};

class ToggleField final : public ToolField {
    Q_OBJECT
    QML_NAMED_ELEMENT(ToolToggleField)
    QML_UNCREATABLE("Fields come from their tool page.")
    Q_PROPERTY(bool isOn READ IsOn WRITE SetIsOn NOTIFY isOnChanged)

public:
    ToggleField(ToolPageViewModel& page, QString labelKey, std::optional<QString> hintKey = std::nullopt);

    QString Kind() const override { return QStringLiteral("toggle"); }
    bool IsOn() const { return isOn_; }
    // Raises changed, then announces "isOn".
    void SetIsOn(bool value);

signals:
    void changed();
    void isOnChanged();

private:
    bool isOn_ = false;
};

class NumberField final : public ToolField {
    Q_OBJECT
    QML_NAMED_ELEMENT(ToolNumberField)
    QML_UNCREATABLE("Fields come from their tool page.")
    // A number, or undefined when the box was emptied.
    Q_PROPERTY(QVariant value READ ValueVariant WRITE SetValueVariant NOTIFY valueChanged)
    Q_PROPERTY(double minimum READ Minimum CONSTANT)
    Q_PROPERTY(double maximum READ Maximum CONSTANT)
    Q_PROPERTY(double increment READ Increment CONSTANT)
    Q_PROPERTY(QString formatString READ FormatString CONSTANT)

public:
    NumberField(ToolPageViewModel& page, QString labelKey, std::optional<QString> hintKey,
                std::optional<double> value, double minimum, double maximum);

    QString Kind() const override { return QStringLiteral("number"); }
    const std::optional<double>& Value() const { return value_; }
    // Numeric equality: 2 and 2.0 are the same value.
    void SetValue(std::optional<double> value);
    QVariant ValueVariant() const;
    void SetValueVariant(const QVariant& value);
    double Minimum() const { return minimum_; }
    double Maximum() const { return maximum_; }
    double Increment() const { return increment_; }
    void SetIncrement(double value) { increment_ = value; }
    const QString& FormatString() const { return formatString_; }
    void SetFormatString(QString value) { formatString_ = std::move(value); }
    // The value (the minimum when none) clamped into the range and truncated toward zero. A minimum above the
    // maximum is an ArgumentException; a result outside 32 bits an ArgumentOutOfRangeException.
    int IntValue() const;

signals:
    void valueChanged();

private:
    std::optional<double> value_;
    double minimum_;
    double maximum_;
    double increment_ = 1;
    QString formatString_ = QStringLiteral("0");
};

enum class PathKind { OpenFile = 0, SaveFile = 1, Folder = 2 };

class PathField final : public ToolField {
    Q_OBJECT
    QML_NAMED_ELEMENT(ToolPathField)
    QML_UNCREATABLE("Fields come from their tool page.")
    Q_PROPERTY(QString path READ Path WRITE SetPath NOTIFY pathChanged)
    Q_PROPERTY(vantle::AsyncCommand* browseCommand READ BrowseCommand CONSTANT)

public:
    using SuggestNameFunction = std::function<std::optional<QString>()>;

    PathField(ToolPageViewModel& page, QString labelKey, std::optional<QString> hintKey, PathKind kind);

    QString Kind() const override { return QStringLiteral("path"); }
    PathKind PickerKind() const { return kind_; }
    const std::optional<QList<FileFilter>>& Filters() const { return filters_; }
    void SetFilters(std::optional<QList<FileFilter>> filters) { filters_ = std::move(filters); }
    const SuggestNameFunction& SuggestName() const { return suggestName_; }
    void SetSuggestName(SuggestNameFunction function) { suggestName_ = std::move(function); }
    const QString& Path() const { return path_; }
    void SetPath(const QString& value);

    AsyncCommand* BrowseCommand();
    // Opens the picker of the kind, titled with the label; a cancelled picker leaves the path.
    QCoro::Task<> Browse();

signals:
    void pathChanged();

private:
    PathKind kind_;
    std::optional<QList<FileFilter>> filters_;
    SuggestNameFunction suggestName_;
    QString path_ = QStringLiteral("");
    AsyncCommand* browseCommand_ = nullptr;
};

}  // namespace vantle
