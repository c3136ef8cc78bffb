// The tool fields over the test tools in a real shell: file loading with its size limit (real files and a
// device), pasting, generating, revealing, choices, numbers, browsing, JSON detection, the order of the
// output's announcements and the row lists.
#include <gtest/gtest.h>

#include <fstream>

#include "ui/tools/tool_fixture.h"

namespace vantle::testing {
namespace {

namespace fs = std::filesystem;

// Exercises the fields of the test tools one behaviour at a time, through the same calls the pages
// use. Text() and Secret() build the shell on demand and return the tools inside it, so a test
// gets its fields through them rather than through the stored pointers. The scripted dialogs
// supply picker results and clipboard content, and WaitFor drives each asynchronous call to its
// end before the checks. Where the order of announcements matters, several signals write their
// names to one log, which is compared as a whole.
class ToolFieldsTest : public ToolFixture {
protected:
    // The size is the total in bytes, including the head, and must not be smaller than the head.
    // The stream closes on return, so the content is on disk before the caller loads it.
    fs::path WriteFile(const std::string& name, std::size_t size, const std::string& head = {}) {
        const fs::path path = dir_ / name;
        std::ofstream out(path, std::ios::binary);
        out << head << std::string(size - head.size(), 'a');
        return path;
    }
    // An exception from the load passes through WaitFor to the test, which the missing-file check
    // relies on.
    void Load(TextField& field, const fs::path& path) {
        dialogs_->filesToOpen = {QString::fromStdString(path.string())};
        WaitFor(field.LoadFile());
    }
};

TEST_F(ToolFieldsTest, LoadFileTakesFiveMebibytesAndRefusesMoreWithoutReadingPastTheLimit) {
    TextField& input = *Text().input;
    Text().SetError(QStringLiteral("Earlier problem."));
    // 5 × 1024 × 1024 = 5,242,880 bytes, exactly the limit. The content is ASCII, so the character
    // count equals the byte count.
    Load(input, WriteFile("exact.txt", 5'242'880));
    EXPECT_EQ(input.Text().size(), 5'242'880);
    EXPECT_EQ(Text().Error(), QStringLiteral("Earlier problem.")) << "loading keeps a shown error";
    EXPECT_EQ(dialogs_->lastTitle, QStringLiteral("Load file…"));

    input.SetText(QStringLiteral("kept"));
    // One byte over the limit is refused as a whole: the old text stays, nothing is cut to fit,
    // and the tool's error names the file.
    Load(input, WriteFile("big.txt", 5'242'881));
    EXPECT_EQ(input.Text(), QStringLiteral("kept"));
    EXPECT_EQ(Text().Error(),
              QStringLiteral("big.txt is larger than 5 MB. Use the file mode of this tool instead."));

    // A device reports no length and never ends: the read stops one byte past the limit.
    Text().SetError({});
    Load(input, "/dev/zero");
    EXPECT_EQ(input.Text(), QStringLiteral("kept"));
    EXPECT_TRUE(Text().Error().startsWith(QStringLiteral("zero is larger than 5 MB")));

    // The byte-order mark is not part of the text.
    Load(input, WriteFile("bom.txt", 11, "\xEF\xBB\xBF{\"é\"}"));
    // The 11 bytes are 3 for the mark, 6 for the braces, quotes and two-byte é, and 2 of filler,
    // hence the trailing "aa".
    EXPECT_EQ(input.Text(), QStringLiteral("{\"é\"}aa"));

    dialogs_->filesToOpen = {};
    WaitFor(input.LoadFile());
    EXPECT_EQ(input.Text(), QStringLiteral("{\"é\"}aa")) << "a cancelled picker changes nothing";
    dialogs_->filesToOpen = {QString::fromStdString((dir_ / "gone.txt").string())};
    // A missing file surfaces as an exception, unlike an oversized one, which sets the tool's
    // error.
    EXPECT_THROW(WaitFor(input.LoadFile()), IOException);
}

TEST_F(ToolFieldsTest, PasteReplacesTheWholeTextAndAnEmptyClipboardChangesNothing) {
    TextField& input = *Text().input;
    input.SetText(QStringLiteral("old text"));
    dialogs_->clipboard = QStringLiteral("new");
    WaitFor(input.Paste());
    EXPECT_EQ(input.Text(), QStringLiteral("new"));
    // An empty string still counts as clipboard text and replaces the field's content with
    // nothing. The reset below stands for a clipboard without text, and that is the case that
    // leaves the field alone.
    dialogs_->clipboard = QStringLiteral("");
    WaitFor(input.Paste());
    EXPECT_EQ(input.Text(), QString());
    input.SetText(QStringLiteral("stays"));
    dialogs_->clipboard.reset();
    WaitFor(input.Paste());
    EXPECT_EQ(input.Text(), QStringLiteral("stays"));
}

TEST_F(ToolFieldsTest, SecretsRevealInOrderAndGeneratorsAnnounceEveryTime) {
    TextField& pem = *Secret().pem;
    // The mask applies even while the field has no text.
    EXPECT_TRUE(pem.IsMultilineMasked());
    EXPECT_FALSE(pem.IsMultilineShown());
    std::vector<std::string> log;
    Record(pem, &TextField::isRevealedChanged, "isRevealed", log);
    Record(pem, &TextField::isMultilineMaskedChanged, "isMultilineMasked", log);
    Record(pem, &TextField::isMultilineShownChanged, "isMultilineShown", log);
    pem.ToggleRevealCommand()->Execute();
    // The revealed state is announced first, then the two flags that depend on it.
    EXPECT_EQ(log, (std::vector<std::string>{"isRevealed", "isMultilineMasked", "isMultilineShown"}));
    EXPECT_FALSE(pem.IsMultilineMasked());
    EXPECT_TRUE(pem.IsMultilineShown());

    EXPECT_TRUE(Secret().passphrase->ShowPaste()) << "a single-line secret offers pasting";
    EXPECT_FALSE(Text().name->ShowPaste());

    TextField& passphrase = *Secret().passphrase;
    log.clear();
    Record(passphrase, &TextField::hasGeneratorChanged, "hasGenerator", log);
    Record(passphrase, &TextField::textChanged, "text", log);
    Record(passphrase, &TextField::generated, "generated", log);
    const auto generator = passphrase.Generator();
    // Setting the same generator again is announced each time, without a check for a real change.
    passphrase.SetGenerator(generator);
    passphrase.SetGenerator(generator);
    passphrase.Generate();
    passphrase.Generate();
    // The first Generate changes the text and so raises both signals. The second yields the same
    // text, so textChanged stays quiet, but generated is still raised for listeners that must
    // react to every press.
    EXPECT_EQ(log, (std::vector<std::string>{"hasGenerator", "hasGenerator", "text", "generated", "generated"}));

    passphrase.SetIsRevealed(true);
    // Clearing also hides the field again, so the next secret typed into it starts masked.
    passphrase.Clear();
    EXPECT_EQ(passphrase.Text(), QString());
    EXPECT_FALSE(passphrase.IsRevealed());
}

TEST_F(ToolFieldsTest, ChoicesSelectByValueAndAnnounceTheChangeFirst) {
    ChoiceField& style = *Text().style;
    EXPECT_EQ(style.Value<int>(), 2);
    std::vector<std::string> log;
    Record(style, &ChoiceField::changed, "changed", log);
    Record(style, &ChoiceField::selectedChanged, "selected", log);
    // A value that no choice has is ignored, and so is the one already selected; neither raises a
    // signal.
    style.Select(99);
    style.Select(2);
    EXPECT_TRUE(log.empty());
    style.Select(QStringLiteral("tab"));
    EXPECT_EQ(log, (std::vector<std::string>{"changed", "selected"}));
    EXPECT_EQ(style.Selected()->Label(), QStringLiteral("Tab")) << "a literal label is shown unchanged";
    // Asking for an integer while a string is selected gives no value rather than a conversion.
    EXPECT_EQ(style.Value<int>(), std::nullopt);
    EXPECT_EQ(style.Value<QString>(), QStringLiteral("tab"));
    style.Select(4.0);
    EXPECT_EQ(style.Selected()->Label(), QStringLiteral("Four spaces")) << "numbers compare by value";

    // With no choices there is nothing to select, so callers must expect a null selection.
    ChoiceField empty(Text(), QStringLiteral("test.style"), std::nullopt, {});
    EXPECT_EQ(empty.Selected(), nullptr);
}

TEST_F(ToolFieldsTest, IntValueClampsAndTruncates) {
    // A missing value counts as the minimum, then the value is limited to the range, then the
    // fraction is dropped towards zero. So nothing with minimum 1.7 gives 1, 7.9 in 0..5 gives 5,
    // and -2.9 gives -2, not -3.
    struct Case {
        std::optional<double> value;
        double minimum;
        double maximum;
        int expected;
    } cases[] = {
        {std::nullopt, 1.7, 9, 1}, {7.9, 0, 5, 5},     {-0.5, -10, 10, 0},  {2.9, 0, 10, 2},
        {-2.9, -10, 10, -2},       {-20, -10, 10, -10}, {1e12, 0, 3e9, 2147483647},
    };
    for (const Case& c : cases) {
        NumberField field(Text(), QStringLiteral("test.indent"), std::nullopt, c.value, c.minimum, c.maximum);
        // Here the limit of 3e9 is itself beyond the largest int, so 1e12 limited to 3e9 still
        // does not fit and the call throws instead of saturating.
        if (c.maximum > 2147483647.0) {
            EXPECT_THROW(field.IntValue(), ArgumentOutOfRangeException);
            continue;
        }
        EXPECT_EQ(field.IntValue(), c.expected) << c.value.value_or(-1) << " in " << c.minimum << ".." << c.maximum;
    }
    // A minimum above the maximum is accepted by the constructor and reported when the integer
    // value is asked for.
    NumberField broken(Text(), QStringLiteral("test.indent"), std::nullopt, 1, 5, 2);
    EXPECT_THROW(broken.IntValue(), ArgumentException);

    NumberField& indent = *Text().indent;
    QSignalSpy changed(&indent, &NumberField::valueChanged);
    indent.SetValueVariant(QVariant(2));
    EXPECT_EQ(changed.count(), 0) << "2 equals 2.0";
    // An invalid variant clears the number. IntValue then falls back to the minimum, which is 0
    // for this field.
    indent.SetValueVariant(QVariant());
    EXPECT_EQ(indent.Value(), std::nullopt);
    EXPECT_EQ(indent.IntValue(), 0);
}

TEST_F(ToolFieldsTest, BrowseUsesTheKindsPickerAndKeepsThePathWhenCancelled) {
    PathField& file = *Text().file;
    dialogs_->fileToSave = QStringLiteral("/tmp/out.json");
    WaitFor(file.Browse());
    // The path is still empty at this point, and the dialog is offered this default name; its
    // title is the field's label.
    EXPECT_EQ(dialogs_->lastSuggestedName, QStringLiteral("output"));
    EXPECT_EQ(dialogs_->lastTitle, QStringLiteral("Output file"));
    EXPECT_EQ(file.Path(), QStringLiteral("/tmp/out.json"));
    // No value from the fake stands for a cancelled dialog.
    dialogs_->fileToSave.reset();
    WaitFor(file.Browse());
    EXPECT_EQ(file.Path(), QStringLiteral("/tmp/out.json"));

    dialogs_->folderToChoose = QStringLiteral("/srv/work");
    WaitFor(Text().folder->Browse());
    EXPECT_EQ(Text().folder->Path(), QStringLiteral("/srv/work"));
}

TEST_F(ToolFieldsTest, JsonIsDetectedOnlyForObjectsAndArraysThatParse) {
    // Gives depth opening brackets followed by as many closing ones, so 1024 makes 2048
    // characters. The cases below put the nesting limit between 1024 and 1025.
    const auto nested = [](int depth) { return QString(depth, u'[') + QString(depth, u']'); };
    // Surrounding whitespace is allowed, but a bare number or string is refused although it is
    // valid JSON, as are comments and trailing commas. The long cases add 4 characters of brackets
    // and quotes: 10,485,756 + 4 = 10,485,760 is the longest accepted text, and one character more
    // is refused.
    struct Case {
        QString text;
        bool json;
    } cases[] = {
        {QStringLiteral("  {\"a\": 1}\n"), true},
        {QStringLiteral("{\"a\": 1"), false},
        {QStringLiteral("[]"), true},
        {QStringLiteral("{}"), true},
        {QStringLiteral("{"), false},
        {QStringLiteral("{\"a\": 1},"), false},
        {QStringLiteral("42"), false},
        {QStringLiteral("\"text\""), false},
        {QStringLiteral("{\"a\": 1, /* no */ \"b\": 2}"), false},
        {QStringLiteral("[1, 2,]"), false},
        {nested(1024), true},
        {nested(1025), false},
        // Valid JSON, but longer than the limit: never parsed.
        {QStringLiteral("[\"") + QString(10'485'757, u'a') + QStringLiteral("\"]"), false},
        {QStringLiteral("[\"") + QString(10'485'756, u'a') + QStringLiteral("\"]"), true},
    };
    // The failure message is cut to 40 characters because two of the texts have over ten million.
    for (const Case& c : cases)
        EXPECT_EQ(OutputField::LooksLikeJson(c.text), c.json) << c.text.left(40).toStdString();
}

TEST_F(ToolFieldsTest, AnOutputAnnouncesItsDerivedFlagsBeforeItsText) {
    OutputField& json = *Text().json;
    std::vector<std::string> log;
    Record(json, &OutputField::isJsonChanged, "isJson", log);
    Record(json, &OutputField::canOpenInEditorChanged, "canOpenInEditor", log);
    Record(json, &OutputField::canSaveChanged, "canSave", log);
    Record(json, &OutputField::isSingleLineShownChanged, "isSingleLineShown", log);
    Record(json, &OutputField::isMultilineShownChanged, "isMultilineShown", log);
    Record(json, &OutputField::textChanged, "text", log);
    Record(json, &OutputField::hasTextChanged, "hasText", log);
    Record(json, &OutputField::isMaskedChanged, "isMasked", log);
    Record(json, &OutputField::isShownChanged, "isShown", log);
    Record(json, &OutputField::isEmptyChanged, "isEmpty", log);
    json.SetText(QStringLiteral("{\"a\": 1}"));
    // The flags up to isMultilineShown come before the text, so a listener on textChanged already
    // finds them settled; the other four follow it. canOpenInEditor is announced although it stays
    // false here, so the signal does not prove a change.
    EXPECT_EQ(log, (std::vector<std::string>{"isJson", "canOpenInEditor", "canSave", "isSingleLineShown",
                                             "isMultilineShown", "text", "hasText", "isMasked", "isShown",
                                             "isEmpty"}));
    EXPECT_TRUE(json.IsJson());
    EXPECT_FALSE(json.CanOpenInEditor()) << "no callback yet";
    std::vector<std::pair<QString, QString>> opened;
    // The callback holds a reference to a local, so it must not be called after this test ends.
    Text().SetOpenInEditor([&](const QString& text, const QString& name) { opened.emplace_back(text, name); });
    EXPECT_TRUE(json.CanOpenInEditor());
    json.OpenInEditor();
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].second, QStringLiteral("formatted.json"));

    OutputField& key = *Secret().key;
    // This text is valid JSON and a callback is set below, so secrecy is the one thing left that
    // keeps the editor closed.
    key.SetText(QStringLiteral("[1]"));
    EXPECT_TRUE(key.IsMasked());
    EXPECT_FALSE(key.IsShown());
    EXPECT_FALSE(key.CanHide());
    Secret().SetOpenInEditor([](const QString&, const QString&) {});
    EXPECT_FALSE(key.CanOpenInEditor()) << "a secret never goes to the editor";
    key.ToggleRevealCommand()->Execute();
    EXPECT_FALSE(key.IsMasked());
    EXPECT_TRUE(key.IsShown());
    EXPECT_TRUE(key.CanHide());
    // Without text there is nothing to mask or show, so both flags are false. The revealed state
    // is reset too, or the next key would appear in plain sight.
    key.Clear();
    EXPECT_FALSE(key.IsMasked());
    EXPECT_FALSE(key.IsShown());
    EXPECT_FALSE(key.IsRevealed());
}

TEST_F(ToolFieldsTest, OpenInEditorNamesTheDocumentAfterTheSaveName) {
    // A name that already ends in .json keeps its spelling, whatever the case; another extension
    // is replaced, and without a save name the document is called result.json.
    struct Case {
        std::optional<QString> saveName;
        QString expected;
    } cases[] = {{QStringLiteral("keys.JSON"), QStringLiteral("keys.JSON")},
                 {QStringLiteral("token.txt"), QStringLiteral("token.json")},
                 {std::nullopt, QStringLiteral("result.json")}};
    QString name;
    Text().SetOpenInEditor([&](const QString&, const QString& fileName) { name = fileName; });
    for (const Case& c : cases) {
        OutputField output(Text(), QStringLiteral("test.json"));
        output.SetSaveName(c.saveName);
        output.SetText(QStringLiteral("{}"));
        output.OpenInEditor();
        EXPECT_EQ(name, c.expected);
    }
}

TEST_F(ToolFieldsTest, RowsShowSecretsMaskedButCopyTheRealValue) {
    ListField& rows = *Secret().keyRows;
    ToolRow* expires = rows.Row(QStringLiteral("Expires"), QStringLiteral("2031-01-01"), ToolSeverity::Warning);
    ToolRow* secret = rows.Row(QStringLiteral("Secret"), QStringLiteral("s3cret"), ToolSeverity::None, true);
    ToolRow* empty = rows.Row(QStringLiteral("Empty"), QString(), ToolSeverity::None);
    // The severity is added in brackets when there is one; the secret row below has none and ends
    // after its mask.
    EXPECT_EQ(expires->ToString(), QStringLiteral("Expires: 2031-01-01 (Warning)"));
    EXPECT_EQ(secret->ToString(), QStringLiteral("Secret: •••"));
    EXPECT_EQ(secret->SeverityText(), QString());
    EXPECT_FALSE(secret->HasStatus());
    EXPECT_FALSE(empty->CanCopy());
    // Qt treats a null and an empty string as equal, so this holds for either.
    EXPECT_EQ(empty->Value(), QString(""));

    QSignalSpy reset(rows.Rows(), &QAbstractItemModel::modelReset);
    QSignalSpy inserted(rows.Rows(), &QAbstractItemModel::rowsInserted);
    std::vector<std::string> log;
    Record(rows, &ListField::summaryChanged, "summary", log);
    Record(rows, &ListField::hasRowsChanged, "hasRows", log);
    rows.Set({expires, secret, empty}, QStringLiteral("3 rows"));
    // A view bound to the list therefore updates once for three rows, not three times.
    EXPECT_EQ(inserted.count(), 1) << "all rows in one insertion";
    EXPECT_EQ(log, (std::vector<std::string>{"summary", "hasRows"}));
    EXPECT_TRUE(rows.HasRows());

    Shell();
    WaitFor(secret->Copy());
    // The copy takes the stored value, not the masked text, and tells the dialogs that it is a
    // secret.
    EXPECT_EQ(dialogs_->clipboard, QStringLiteral("s3cret"));
    EXPECT_TRUE(dialogs_->lastCopyWasSecret);

    // Clearing removes the summary together with the rows, so no stale "3 rows" remains over an
    // empty list.
    rows.Clear();
    EXPECT_FALSE(rows.HasRows());
    EXPECT_FALSE(rows.HasSummary());
}

}  // namespace
}  // namespace vantle::testing
