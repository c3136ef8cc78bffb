// The reader's command table: every command property of the page with the method it runs, whether it runs
// asynchronously, the type of its parameter and its can-execute predicate, and the rules that tell the view
// when to ask the predicates again. Views, menus and the shell's palette reach the reader only through these
// objects, so a palette row is enabled exactly when the ribbon's button is.
#include <QPointer>
#include <QQmlEngine>
#include <algorithm>
#include <map>
#include <optional>

#include "app/reader/outline_node.h"
#include "app/reader/reader_page_view_model.h"
#include "ui/shell/ui_task.h"

namespace vantle::pdfvantle {

namespace {

using Reader = ReaderPageViewModel;
using Trigger = ReaderPageViewModel::CommandTrigger;

// The kind decides two things at once in SharedCommand: whether a Command or an AsyncCommand is
// built, and which of the row's two function pointers it calls.
enum class Kind { Sync, Async };

// What the view hands a command. A command that takes a parameter does nothing with a value of another
// type; no value at all reaches the method as "none", which each method answers itself.
enum class Parameter {
    // The command ignores whatever value it is handed: Accepts lets all values through for this
    // member, and the rows' lambdas drop the argument.
    None,
    Tab,
    RecentFile,
    OutlineNode,
    Tool,
    Comment,
    ExportFormat,
    // The loosest of the typed members: whatever QVariant can turn into a string passes, so the
    // number 5 is accepted and reaches the method as "5".
    Text,
    Stamp,
    Signature
};

// One line of the command table. Rows hold only literals and plain function pointers, with no
// reader inside, so one table serves all pages and the reader is passed in at each call.
struct Row {
    // The key by which Find, the command cache and the re-evaluation rules meet. It has to be
    // unique: Find stops at the first match, so a second row with the same name would never be
    // reached. A string literal also lets string views of it be handed out freely.
    const char* Name;
    Kind RunKind;
    // Checked by Accepts right before a run. It does not guard the predicate, which sees the value
    // exactly as the view passed it.
    Parameter Takes;
    // Set only in rows of Kind::Sync and null in the others. SharedCommand picks the pointer by
    // RunKind without testing it, so a row whose kind and pointer disagree would call through
    // null.
    void (*Run)(Reader&, const QVariant&);
    // The counterpart for Kind::Async. The value is taken by copy or move, because the caller's
    // variant may be gone before the returned task has finished.
    QCoro::Task<> (*RunAsync)(Reader&, QVariant);
    // Null means the command has no condition. A predicate must be cheap and free of side effects
    // on the reader, which it gets as const, and it must check the parameter's type itself if it
    // uses the parameter.
    bool (*Predicate)(const Reader&, const QVariant&);
};

// Decides what counts as "no parameter" for the whole table. Accepts, the unpacking helpers and
// some rows ask it, so they must keep agreeing on one definition.
bool IsNone(const QVariant& value) {
    if (!value.isValid() || value.isNull()) return true;
    // A variant can be valid and still carry a null object pointer, for instance when a QML
    // property of an object type is unset. The conversion is tested first, so that a number or a
    // text is not mistaken for a null object.
    return value.canConvert<QObject*>() && value.value<QObject*>() == nullptr;
}

// A tool as the view hands it: the enumeration itself, its number (QML passes enumerations as numbers) or a
// member name.
std::optional<MarkTool> ToolOf(const QVariant& value) {
    // Compared by exact type and taken before the number test, so a real enumeration value is
    // returned as it is and skips the parser.
    if (value.metaType() == QMetaType::fromType<MarkTool>()) return value.value<MarkTool>();
    // toInt reports failure only through this flag and returns 0 then, so the number alone could
    // not tell a real 0 from a value that is no number.
    bool isNumber = false;
    const int number = value.toInt(&isNumber);
    // toInt also succeeds for a string such as "3", so strings are kept out of this branch and go
    // to the parser with their text unchanged.
    if (isNumber && value.metaType() != QMetaType::fromType<QString>()) {
        // The number goes through the same parser as a name, written as decimal text: 3 becomes
        // "3". That leaves a single place that decides which values are tools, instead of a bare
        // cast that would let any number through.
        return ParseMarkTool(QString::number(number));
    }
    if (value.metaType() == QMetaType::fromType<QString>()) return ParseMarkTool(value.toString());
    // Reached by a value that is neither the enumeration, a number nor a string, including an
    // invalid variant. Accepts turns the empty result into a refusal.
    return std::nullopt;
}

// An export format as the view hands it: the enumeration or its number (QML passes enumerations as numbers).
std::optional<pdfengine::PdfExportFormat> ExportFormatOf(const QVariant& value) {
    // The enumeration itself is returned without the range check below, which only concerns plain
    // numbers.
    if (value.metaType() == QMetaType::fromType<pdfengine::PdfExportFormat>())
        return value.value<pdfengine::PdfExportFormat>();
    // Strings must be refused before toInt, which would read "2" as the number 2 and so accept a
    // text as a format.
    if (value.metaType() == QMetaType::fromType<QString>()) return std::nullopt;
    bool isNumber = false;
    const int number = value.toInt(&isNumber);
    // The flag matters as much as the range: a failed toInt yields 0, which would otherwise pass
    // as the first format. With a real number, -1 is refused and 0 is accepted. The upper bound
    // names the last member allowed, so a format numbered after it is refused until the bound is
    // moved.
    if (!isNumber || number < 0 || number > static_cast<int>(pdfengine::PdfExportFormat::PowerPointPictures))
        return std::nullopt;
    // The cast is reached only with a number inside the bounds checked above. It relies on the
    // enumeration having no gaps between 0 and that upper member.
    return static_cast<pdfengine::PdfExportFormat>(number);
}

// The type gate in front of each run. It has to come before TabOf, CommentOf and the like, because
// those return null both for "none" and for an object of the wrong class, and a method could not
// tell the two apart.
bool Accepts(Parameter parameter, const QVariant& value) {
    // A missing value passes for all commands, so a true result does not promise that there is
    // something to unpack. The rows and methods behind it must cope with none.
    if (parameter == Parameter::None || IsNone(value)) return true;
    switch (parameter) {
        case Parameter::Tab:
            // Two steps are needed: the conversion test rules out texts and numbers, and
            // qobject_cast then rules out objects of another class. A CommentItem handed to a tab
            // command passes the first and fails the second.
            return value.canConvert<QObject*>() && qobject_cast<PdfTabViewModel*>(value.value<QObject*>());
        case Parameter::RecentFile:
            // Value types are matched exactly, with no conversion tried, so the variant has to
            // hold this very type.
            return value.metaType() == QMetaType::fromType<RecentFile>();
        case Parameter::OutlineNode:
            return value.metaType() == QMetaType::fromType<OutlineNode>();
        case Parameter::Tool:
            // The value is parsed here only to see whether it can be, and parsed again when the
            // row runs. Both go through the same function, so what is accepted here also unpacks
            // there.
            return ToolOf(value).has_value();
        case Parameter::Comment:
            return value.canConvert<QObject*>() && qobject_cast<CommentItem*>(value.value<QObject*>());
        case Parameter::ExportFormat:
            return ExportFormatOf(value).has_value();
        case Parameter::Text:
            return value.canConvert<QString>();
        case Parameter::Stamp:
            // As with tools, the choice's own reader is the test: a value counts as a stamp when
            // From can build one from it. The row calls From again to get the stamp.
            return StampChoice::From(value).has_value();
        case Parameter::Signature:
            return HandSignature::From(value).has_value();
        // Already answered at the top of the function. It is listed so that the switch names each
        // member and a compiler can warn when a new one has no case.
        case Parameter::None:
            break;
    }
    return false;
}

// Returns a borrowed pointer, null for none. An object of another class gives null too, so callers
// run Accepts first.
PdfTabViewModel* TabOf(const QVariant& value) {
    return IsNone(value) ? nullptr : qobject_cast<PdfTabViewModel*>(value.value<QObject*>());
}

// A text parameter; none stays a null text. Numbers from QML arrive as their text.
QString TextOf(const QVariant& value) {
    // The distinction lets a method tell "no text given" from an empty text: isNull is true only
    // for the default-built QString returned here for none.
    return IsNone(value) ? QString() : value.toString();
}

// The comment's twin of TabOf, with the same rule: null stands for none only after Accepts has
// turned away objects of other classes.
CommentItem* CommentOf(const QVariant& value) {
    return IsNone(value) ? nullptr : qobject_cast<CommentItem*>(value.value<QObject*>());
}

// Rows are added by each area of the reader as its methods exist; the order is the order of the Part's
// lists, which the tests read back.
const std::vector<Row>& Table() {
    // Built once, on the first call, and never changed after that. Commands keep raw pointers to
    // single rows for their whole life, so nothing may add to, sort or copy over this vector
    // later. The lambdas capture nothing, which is what allows them to become plain function
    // pointers.
    static const std::vector<Row> rows = {
        // Asynchronous, no parameter, always enabled.
        {"OpenCommand", Kind::Async, Parameter::None, nullptr, [](Reader& r, QVariant) { return r.Open(); },
         nullptr},
        {"CloseCurrentCommand", Kind::Async, Parameter::None, nullptr,
         [](Reader& r, QVariant) { return r.CloseCurrent(); }, nullptr},
        {"GoToPageCommand", Kind::Async, Parameter::None, nullptr,
         [](Reader& r, QVariant) { return r.GoToPage(); }, nullptr},
        {"SearchCommand", Kind::Async, Parameter::None, nullptr,
         [](Reader& r, QVariant) { return r.Search(); }, nullptr},
        {"FindNextCommand", Kind::Async, Parameter::None, nullptr,
         [](Reader& r, QVariant) { return r.FindNext(); }, nullptr},
        {"CopyCommand", Kind::Async, Parameter::None, nullptr, [](Reader& r, QVariant) { return r.Copy(); },
         nullptr},
        {"SelectPageCommand", Kind::Async, Parameter::None, nullptr,
         [](Reader& r, QVariant) { return r.SelectPage(); }, nullptr},
        {"CloseAllCommand", Kind::Async, Parameter::None, nullptr,
         [](Reader& r, QVariant) { return r.CloseAll(); }, nullptr},
        // Synchronous, no parameter, always enabled.
        {"ZoomInCommand", Kind::Sync, Parameter::None, [](Reader& r, const QVariant&) { r.ZoomIn(); },
         nullptr, nullptr},
        {"ZoomOutCommand", Kind::Sync, Parameter::None, [](Reader& r, const QVariant&) { r.ZoomOut(); },
         nullptr, nullptr},
        {"ActualSizeCommand", Kind::Sync, Parameter::None, [](Reader& r, const QVariant&) { r.ActualSize(); },
         nullptr, nullptr},
        {"FitWidthCommand", Kind::Sync, Parameter::None, [](Reader& r, const QVariant&) { r.FitWidth(); },
         nullptr, nullptr},
        {"FitPageCommand", Kind::Sync, Parameter::None, [](Reader& r, const QVariant&) { r.FitPage(); },
         nullptr, nullptr},
        {"RotateClockwiseCommand", Kind::Sync, Parameter::None,
         [](Reader& r, const QVariant&) { r.RotateClockwise(); }, nullptr, nullptr},
        {"RotateCounterclockwiseCommand", Kind::Sync, Parameter::None,
         [](Reader& r, const QVariant&) { r.RotateCounterclockwise(); }, nullptr, nullptr},
        {"NextPageCommand", Kind::Sync, Parameter::None, [](Reader& r, const QVariant&) { r.NextPage(); },
         nullptr, nullptr},
        {"PreviousPageCommand", Kind::Sync, Parameter::None,
         [](Reader& r, const QVariant&) { r.PreviousPage(); }, nullptr, nullptr},
        {"FirstPageCommand", Kind::Sync, Parameter::None, [](Reader& r, const QVariant&) { r.FirstPage(); },
         nullptr, nullptr},
        {"LastPageCommand", Kind::Sync, Parameter::None, [](Reader& r, const QVariant&) { r.LastPage(); },
         nullptr, nullptr},
        {"ToggleThumbnailsCommand", Kind::Sync, Parameter::None,
         [](Reader& r, const QVariant&) { r.ToggleThumbnails(); }, nullptr, nullptr},
        {"TogglePropertiesCommand", Kind::Sync, Parameter::None,
         [](Reader& r, const QVariant&) { r.ToggleProperties(); }, nullptr, nullptr},
        {"FindPreviousCommand", Kind::Sync, Parameter::None,
         [](Reader& r, const QVariant&) { r.FindPrevious(); }, nullptr, nullptr},
        {"ClearSearchCommand", Kind::Sync, Parameter::None,
         [](Reader& r, const QVariant&) { r.ClearSearch(); }, nullptr, nullptr},
        {"ShowBookmarksCommand", Kind::Sync, Parameter::None,
         [](Reader& r, const QVariant&) { r.ShowBookmarks(); }, nullptr, nullptr},
        {"OrganizeCurrentCommand", Kind::Sync, Parameter::None,
         [](Reader& r, const QVariant&) { r.OrganizeCurrent(); }, nullptr, nullptr},
        {"ToggleSinglePageCommand", Kind::Sync, Parameter::None,
         [](Reader& r, const QVariant&) { r.ToggleSinglePage(); }, nullptr, nullptr},
        {"PresentCommand", Kind::Sync, Parameter::None, [](Reader& r, const QVariant&) { r.Present(); },
         nullptr, nullptr},
        {"ToggleRibbonCommand", Kind::Sync, Parameter::None,
         [](Reader& r, const QVariant&) { r.ToggleRibbon(); }, nullptr, nullptr},
        // Asynchronous with a can-execute predicate.
        {"UndoEditCommand", Kind::Async, Parameter::None, nullptr,
         [](Reader& r, QVariant) { return r.UndoEdit(); },
         [](const Reader& r, const QVariant&) { return r.CanUndoEdit(); }},
        {"RedoEditCommand", Kind::Async, Parameter::None, nullptr,
         [](Reader& r, QVariant) { return r.RedoEdit(); },
         [](const Reader& r, const QVariant&) { return r.CanRedoEdit(); }},
        // With a parameter.
        {"CloseCommand", Kind::Async, Parameter::Tab, nullptr,
         [](Reader& r, QVariant p) { return r.Close(TabOf(p)); }, nullptr},
        {"CloseOthersCommand", Kind::Async, Parameter::Tab, nullptr,
         [](Reader& r, QVariant p) { return r.CloseOthers(TabOf(p)); }, nullptr},
        {"CloseToTheRightCommand", Kind::Async, Parameter::Tab, nullptr,
         [](Reader& r, QVariant p) { return r.CloseToTheRight(TabOf(p)); }, nullptr},
        {"CopyTabPathCommand", Kind::Async, Parameter::Tab, nullptr,
         [](Reader& r, QVariant p) { return r.CopyTabPath(TabOf(p)); }, nullptr},
        {"RevealTabCommand", Kind::Async, Parameter::Tab, nullptr,
         [](Reader& r, QVariant p) { return r.RevealTab(TabOf(p)); }, nullptr},
        {"TogglePinCommand", Kind::Sync, Parameter::Tab,
         [](Reader& r, const QVariant& p) { r.TogglePin(TabOf(p)); }, nullptr, nullptr},
        {"ShowTabPropertiesCommand", Kind::Sync, Parameter::Tab,
         [](Reader& r, const QVariant& p) { r.ShowTabProperties(TabOf(p)); }, nullptr, nullptr},
        {"OpenInNewWindowCommand", Kind::Sync, Parameter::Tab,
         [](Reader& r, const QVariant& p) { r.OpenInNewWindow(TabOf(p)); }, nullptr,
         [](const Reader& r, const QVariant& p) {
             // The predicate receives an unchecked value, so the type test comes first. Without it
             // a text would become a null tab in TabOf and be judged as if no tab had been given.
             // With it, a wrong type simply disables the command.
             return Accepts(Parameter::Tab, p) && r.CanOpenInNewWindow(TabOf(p));
         }},
        {"OpenRecentCommand", Kind::Async, Parameter::RecentFile, nullptr,
         [](Reader& r, QVariant p) { return r.OpenRecent(RecentFile::From(p)); }, nullptr},
        {"OpenBookmarkCommand", Kind::Sync, Parameter::OutlineNode,
         [](Reader& r, const QVariant& p) {
             // None is passed on as a null pointer. It has to be caught before the value is read,
             // since value<OutlineNode>() on an empty variant yields a default-built node rather
             // than nothing.
             if (IsNone(p)) return r.OpenBookmark(nullptr);
             // A local copy, because the method takes a pointer and the variant holds its node by
             // value.
             const OutlineNode node = p.value<OutlineNode>();
             // The pointer is good only for the length of this call, as the node is destroyed when
             // the lambda returns.
             r.OpenBookmark(&node);
         },
         nullptr, nullptr},
        // Marks and tools.
        {"UseToolCommand", Kind::Sync, Parameter::Tool,
         [](Reader& r, const QVariant& p) {
             // None passes Accepts but yields no tool here, so the command then does nothing and
             // the current tool stays. The test also keeps the dereference from touching an empty
             // optional.
             if (const auto tool = ToolOf(p)) r.UseTool(*tool);
         },
         nullptr, nullptr},
        {"HighlightCommand", Kind::Async, Parameter::None, nullptr,
         [](Reader& r, QVariant) { return r.Highlight(); }, nullptr},
        {"UnderlineCommand", Kind::Async, Parameter::None, nullptr,
         [](Reader& r, QVariant) { return r.Underline(); }, nullptr},
        {"StrikeOutCommand", Kind::Async, Parameter::None, nullptr,
         [](Reader& r, QVariant) { return r.StrikeOut(); }, nullptr},
        {"DuplicateMarkCommand", Kind::Async, Parameter::None, nullptr,
         [](Reader& r, QVariant) { return r.DuplicateMark(); }, nullptr},
        {"DeleteMarkCommand", Kind::Async, Parameter::None, nullptr,
         [](Reader& r, QVariant) { return r.DeleteMark(); },
         [](const Reader& r, const QVariant&) { return r.CanDeleteMark(); }},
        // Pages, inserting, extracting and splitting, and Save as: asynchronous, always enabled.
        {"RotatePagesRightCommand", Kind::Async, Parameter::None, nullptr,
         [](Reader& r, QVariant) { return r.RotatePagesRight(); }, nullptr},
        {"RotatePagesLeftCommand", Kind::Async, Parameter::None, nullptr,
         [](Reader& r, QVariant) { return r.RotatePagesLeft(); }, nullptr},
        {"DeletePagesCommand", Kind::Async, Parameter::None, nullptr,
         [](Reader& r, QVariant) { return r.DeletePages(); }, nullptr},
        {"DuplicatePagesCommand", Kind::Async, Parameter::None, nullptr,
         [](Reader& r, QVariant) { return r.DuplicatePages(); }, nullptr},
        {"MovePagesUpCommand", Kind::Async, Parameter::None, nullptr,
         [](Reader& r, QVariant) { return r.MovePagesUp(); }, nullptr},
        {"MovePagesDownCommand", Kind::Async, Parameter::None, nullptr,
         [](Reader& r, QVariant) { return r.MovePagesDown(); }, nullptr},
        {"ReversePagesCommand", Kind::Async, Parameter::None, nullptr,
         [](Reader& r, QVariant) { return r.ReversePages(); }, nullptr},
        {"InsertBlankPageCommand", Kind::Async, Parameter::None, nullptr,
         [](Reader& r, QVariant) { return r.InsertBlankPage(); }, nullptr},
        {"InsertFromFileCommand", Kind::Async, Parameter::None, nullptr,
         [](Reader& r, QVariant) { return r.InsertFromFile(); }, nullptr},
        {"CombineFilesCommand", Kind::Async, Parameter::None, nullptr,
         [](Reader& r, QVariant) { return r.CombineFiles(); }, nullptr},
        {"InsertImagesCommand", Kind::Async, Parameter::None, nullptr,
         [](Reader& r, QVariant) { return r.InsertImages(); }, nullptr},
        {"ReplacePagesCommand", Kind::Async, Parameter::None, nullptr,
         [](Reader& r, QVariant) { return r.ReplacePages(); }, nullptr},
        {"InterleaveCommand", Kind::Async, Parameter::None, nullptr,
         [](Reader& r, QVariant) { return r.Interleave(); }, nullptr},
        {"ExtractPagesCommand", Kind::Async, Parameter::None, nullptr,
         [](Reader& r, QVariant) { return r.ExtractPages(); }, nullptr},
        {"SplitCommand", Kind::Async, Parameter::None, nullptr, [](Reader& r, QVariant) { return r.Split(); },
         nullptr},
        {"SaveAsCommand", Kind::Async, Parameter::None, nullptr,
         [](Reader& r, QVariant) { return r.SaveAs(); }, nullptr},
        {"SelectAllPagesCommand", Kind::Sync, Parameter::None,
         [](Reader& r, const QVariant&) { r.SelectAllPages(); }, nullptr, nullptr},
        {"SaveTabAsCommand", Kind::Async, Parameter::Tab, nullptr,
         [](Reader& r, QVariant p) { return r.SaveTabAs(TabOf(p)); }, nullptr},
        // Version history and text recognition.
        {"ShowHistoryCommand", Kind::Async, Parameter::None, nullptr,
         [](Reader& r, QVariant) { return r.ShowHistory(); }, nullptr},
        {"RecognizeTextCommand", Kind::Async, Parameter::None, nullptr,
         [](Reader& r, QVariant) { return r.RecognizeText(); },
         [](const Reader& r, const QVariant&) { return r.CanUseTools(); }},
        // Text boxes, notes and comments.
        {"ShowCommentsCommand", Kind::Sync, Parameter::None,
         [](Reader& r, const QVariant&) { r.ShowComments(); }, nullptr, nullptr},
        {"CancelTextDraftCommand", Kind::Sync, Parameter::None,
         [](Reader& r, const QVariant&) { r.CancelTextDraft(); }, nullptr, nullptr},
        {"ToggleTextBorderCommand", Kind::Async, Parameter::None, nullptr,
         [](Reader& r, QVariant) { return r.ToggleTextBorder(); }, nullptr},
        {"FitTextBoxCommand", Kind::Async, Parameter::None, nullptr,
         [](Reader& r, QVariant) { return r.FitTextBox(); }, nullptr},
        {"AddTextHereCommand", Kind::Async, Parameter::None, nullptr,
         [](Reader& r, QVariant) { return r.AddTextHere(); }, nullptr},
        {"AddNoteHereCommand", Kind::Async, Parameter::None, nullptr,
         [](Reader& r, QVariant) { return r.AddNoteHere(); }, nullptr},
        {"EditMarkCommand", Kind::Async, Parameter::None, nullptr,
         [](Reader& r, QVariant) { return r.EditMark(); },
         [](const Reader& r, const QVariant&) { return r.CanEditMark(); }},
        {"AddTextDraftCommand", Kind::Async, Parameter::None, nullptr,
         [](Reader& r, QVariant) { return r.AddTextDraft(); },
         [](const Reader& r, const QVariant&) { return r.CanAddDraft(); }},
        {"ReplyToCommentCommand", Kind::Async, Parameter::Comment, nullptr,
         [](Reader& r, QVariant p) { return r.ReplyToComment(CommentOf(p)); }, nullptr},
        {"DeleteCommentCommand", Kind::Async, Parameter::Comment, nullptr,
         [](Reader& r, QVariant p) { return r.DeleteComment(CommentOf(p)); }, nullptr},
        // Document tools.
        {"CompareWithCommand", Kind::Sync, Parameter::None,
         [](Reader& r, const QVariant&) { r.CompareWith(); }, nullptr, nullptr},
        {"ExportAsCommand", Kind::Async, Parameter::ExportFormat, nullptr,
         [](Reader& r, QVariant p) { return r.ExportAs(IsNone(p) ? std::nullopt : ExportFormatOf(p)); },
         nullptr},
        {"NewDocumentCommand", Kind::Async, Parameter::None, nullptr,
         [](Reader& r, QVariant) { return r.NewDocument(); }, nullptr},
        {"PrintCommand", Kind::Async, Parameter::None, nullptr, [](Reader& r, QVariant) { return r.Print(); },
         [](const Reader& r, const QVariant&) { return r.CanPrint(); }},
        {"CancelPrintCommand", Kind::Sync, Parameter::None,
         [](Reader& r, const QVariant&) { r.CancelPrint(); }, nullptr, nullptr},
        {"PrintTabCommand", Kind::Async, Parameter::Tab, nullptr,
         [](Reader& r, QVariant p) { return r.PrintTab(TabOf(p)); }, nullptr},
        // Report, redaction, protection, compression and page pictures.
        {"InspectCommand", Kind::Async, Parameter::None, nullptr,
         [](Reader& r, QVariant) { return r.Inspect(); }, nullptr},
        {"ProtectDocumentCommand", Kind::Async, Parameter::None, nullptr,
         [](Reader& r, QVariant) { return r.ProtectDocument(); },
         [](const Reader& r, const QVariant&) { return r.CanUseTools(); }},
        {"RemoveProtectionCommand", Kind::Async, Parameter::None, nullptr,
         [](Reader& r, QVariant) { return r.RemoveProtection(); },
         [](const Reader& r, const QVariant&) { return r.CanUseTools(); }},
        {"CompressCommand", Kind::Async, Parameter::None, nullptr,
         [](Reader& r, QVariant) { return r.Compress(); },
         [](const Reader& r, const QVariant&) { return r.CanUseTools(); }},
        {"ExportImagesCommand", Kind::Async, Parameter::None, nullptr,
         [](Reader& r, QVariant) { return r.ExportImages(); },
         [](const Reader& r, const QVariant&) { return r.CanUseTools(); }},
        {"RedactTextCommand", Kind::Async, Parameter::None, nullptr,
         [](Reader& r, QVariant) { return r.RedactText(); },
         [](const Reader& r, const QVariant&) { return r.CanUseTools(); }},
        {"ApplyRedactionsCommand", Kind::Async, Parameter::None, nullptr,
         [](Reader& r, QVariant) { return r.ApplyRedactions(); },
         [](const Reader& r, const QVariant&) { return r.CanUseTools(); }},
        {"RemoveHiddenInfoCommand", Kind::Async, Parameter::None, nullptr,
         [](Reader& r, QVariant) { return r.RemoveHiddenInfo(); },
         [](const Reader& r, const QVariant&) { return r.CanUseTools(); }},
        // Form filling.
        {"FillSelectedFieldCommand", Kind::Async, Parameter::None, nullptr,
         [](Reader& r, QVariant) { return r.FillSelectedField(); },
         [](const Reader& r, const QVariant&) { return r.CanEditField(); }},
        {"CancelFieldDraftCommand", Kind::Sync, Parameter::None,
         [](Reader& r, const QVariant&) { r.CancelFieldDraft(); }, nullptr, nullptr},
        {"ClearFormCommand", Kind::Async, Parameter::None, nullptr,
         [](Reader& r, QVariant) { return r.ClearForm(); },
         [](const Reader& r, const QVariant&) { return r.CanUseForm(); }},
        {"FlattenCommand", Kind::Async, Parameter::None, nullptr,
         [](Reader& r, QVariant) { return r.Flatten(); },
         [](const Reader& r, const QVariant&) { return r.CanFlatten(); }},
        // Form data and design.
        {"ExportFormDataCommand", Kind::Async, Parameter::None, nullptr,
         [](Reader& r, QVariant) { return r.ExportFormData(); },
         [](const Reader& r, const QVariant&) { return r.CanUseForm(); }},
        {"ImportFormDataCommand", Kind::Async, Parameter::None, nullptr,
         [](Reader& r, QVariant) { return r.ImportFormData(); },
         [](const Reader& r, const QVariant&) { return r.CanUseForm(); }},
        {"FieldPropertiesCommand", Kind::Async, Parameter::None, nullptr,
         [](Reader& r, QVariant) { return r.FieldProperties(); },
         [](const Reader& r, const QVariant&) { return r.CanEditField(); }},
        {"ResizeFieldCommand", Kind::Async, Parameter::None, nullptr,
         [](Reader& r, QVariant) { return r.ResizeField(); },
         [](const Reader& r, const QVariant&) { return r.CanEditField(); }},
        {"DuplicateFieldCommand", Kind::Async, Parameter::None, nullptr,
         [](Reader& r, QVariant) { return r.DuplicateField(); },
         [](const Reader& r, const QVariant&) { return r.CanEditField(); }},
        // Page edit tools.
        {"OpenEditToolCommand", Kind::Sync, Parameter::Text,
         [](Reader& r, const QVariant& p) { r.OpenEditTool(TextOf(p)); }, nullptr, nullptr},
        // Stamps and hand signatures.
        {"CreateSignatureCommand", Kind::Async, Parameter::None, nullptr,
         [](Reader& r, QVariant) { return r.CreateSignature(); }, nullptr},
        {"ChooseStampPictureCommand", Kind::Async, Parameter::None, nullptr,
         [](Reader& r, QVariant) { return r.ChooseStampPicture(); }, nullptr},
        {"UseSignatureCommand", Kind::Sync, Parameter::Signature,
         [](Reader& r, const QVariant& p) { r.UseSignature(HandSignature::From(p)); }, nullptr, nullptr},
        {"ForgetSignatureCommand", Kind::Async, Parameter::Signature, nullptr,
         [](Reader& r, QVariant p) { return r.ForgetSignature(HandSignature::From(p)); }, nullptr},
        {"UseStampCommand", Kind::Sync, Parameter::Stamp,
         [](Reader& r, const QVariant& p) { r.UseStamp(StampChoice::From(p)); }, nullptr, nullptr},
        // Certificate signing and the signature check.
        {"SignWithCertificateCommand", Kind::Async, Parameter::None, nullptr,
         [](Reader& r, QVariant) { return r.SignWithCertificate(); }, nullptr},
        {"ShowSignaturesCommand", Kind::Async, Parameter::None, nullptr,
         [](Reader& r, QVariant) { return r.ShowSignatures(); }, nullptr},
        // Content editing.
        {"EditContentTextCommand", Kind::Async, Parameter::None, nullptr,
         [](Reader& r, QVariant) { return r.EditContentText(); },
         [](const Reader& r, const QVariant&) { return r.CanEditContentText(); }},
        {"ReplaceContentImageCommand", Kind::Async, Parameter::None, nullptr,
         [](Reader& r, QVariant) { return r.ReplaceContentImage(); },
         [](const Reader& r, const QVariant&) { return r.CanReplaceContentImage(); }},
    };
    // Handed out by reference, so callers look at the one table and pointers into it stay valid
    // until the program ends.
    return rows;
}

// Looks a row up by name, comparing characters and not addresses because one side is a string
// view. The search is linear over the table, which costs little as SharedCommand runs it once for
// each command it builds. Returns null for an unknown name.
const Row* Find(std::string_view name) {
    const auto& rows = Table();
    const auto row = std::find_if(rows.begin(), rows.end(), [name](const Row& r) { return r.Name == name; });
    // Turns the iterator into a plain pointer, which may be kept because the table is never
    // changed.
    return row == rows.end() ? nullptr : &*row;
}

// Arguments by value: the run outlives the call that started it.
QCoro::Task<> RunRowAsync(QPointer<Reader> self, const Row* row, QVariant parameter) {
    // Checks the page first, then the value. In either case the task ends normally with nothing
    // done, so whoever awaits it sees no error.
    if (!self || !Accepts(row->Takes, parameter)) co_return;
    // The row's method is awaited, so this task finishes only when the work does, and an exception
    // from it travels on to whoever awaits this task.
    co_await row->RunAsync(*self, std::move(parameter));
}

// When each predicate's inputs change. A row may name commands that come with later areas of the reader;
// they are skipped until they exist.
const std::map<Trigger, std::vector<std::string_view>>& Reevaluation() {
    // A predicate whose inputs change under several triggers needs its command under each of them.
    // CanUseForm reads both the selected tab and that tab's HasForm, so its three commands stand
    // under SelectedDocument and under FormState. A command left out of a list is not announced
    // for that trigger, and a button may go on showing its old state.
    static const std::map<Trigger, std::vector<std::string_view>> rows = {
        // Beyond the tools, a tab switch changes every predicate that reads the selected tab: its undo list,
        // whether it has a form, and whether there is a tab to move to a window.
        {Trigger::SelectedDocument,
         {"RecognizeTextCommand", "RedactTextCommand", "RemoveHiddenInfoCommand", "ApplyRedactionsCommand",
          "ProtectDocumentCommand", "RemoveProtectionCommand", "CompressCommand", "ExportImagesCommand",
          "UndoEditCommand", "RedoEditCommand", "ExportFormDataCommand", "ImportFormDataCommand",
          "ClearFormCommand", "FlattenCommand", "OpenInNewWindowCommand"}},
        {Trigger::EditState, {"UndoEditCommand", "RedoEditCommand"}},
        {Trigger::IsPrinting, {"PrintCommand"}},
        {Trigger::SelectedField,
         {"DeleteMarkCommand", "FieldPropertiesCommand", "FillSelectedFieldCommand", "ResizeFieldCommand",
          "DuplicateFieldCommand"}},
        {Trigger::FormState,
         {"ExportFormDataCommand", "ImportFormDataCommand", "ClearFormCommand", "FlattenCommand"}},
        {Trigger::SelectedMark, {"DeleteMarkCommand", "EditMarkCommand"}},
        {Trigger::SelectedContent,
         {"EditContentTextCommand", "ReplaceContentImageCommand", "DeleteMarkCommand"}},
        {Trigger::SelectedLink, {"DeleteMarkCommand"}},
        {Trigger::TextDraft, {"AddTextDraftCommand"}},
        {Trigger::IsBusy, {"OpenInNewWindowCommand"}},
    };
    // The map is shared and constant. CommandsRaisedBy returns references to the lists inside it.
    return rows;
}

}  // namespace

// Builds a command on first request and returns the same object afterwards, so all who ask for one
// name share its state and its signals. A name outside the table gives null, and nothing is cached
// for it.
std::shared_ptr<Command> ReaderPageViewModel::SharedCommand(std::string_view name) {
    if (const auto found = commands_.find(name); found != commands_.end()) return found->second;
    const Row* row = Find(name);
    if (row == nullptr) return nullptr;

    // The command may outlive the page (the shell keeps palette rows to the end); it then does nothing.
    QPointer<ReaderPageViewModel> self(this);
    // Left empty for a row without a predicate, which is how the command learns that there is no
    // condition to ask about.
    Command::CanExecuteFunction canExecute;
    if (row->Predicate != nullptr) {
        // The function pointer is copied into the closure, and the page is held only weakly. Once
        // the page is gone the answer is false, so a command that outlives it reads as disabled.
        canExecute = [self, predicate = row->Predicate](const QVariant& parameter) {
            return self && predicate(*self, parameter);
        };
    }
    // Held as the base type, so the cache, RaiseCommands and the views treat both kinds alike.
    std::shared_ptr<Command> command;
    if (row->RunKind == Kind::Async) {
        // The lambda only starts RunRowAsync and passes it copies of its captures. A coroutine
        // written directly as this lambda would read them from the closure, which could be
        // destroyed while the work is still waiting.
        command = std::make_shared<AsyncCommand>(
            [self, row](QVariant parameter) { return RunRowAsync(self, row, std::move(parameter)); },
            std::move(canExecute));
    } else {
        command = std::make_shared<Command>(
            [self, row](const QVariant& parameter) {
                // The same two guards as in RunRowAsync, in the same order. The page must be
                // tested before it is dereferenced for the call.
                if (self && Accepts(row->Takes, parameter)) row->Run(*self, parameter);
            },
            std::move(canExecute));
    }
    // Shared with the palette and read by QML, which must never take it over.
    QQmlEngine::setObjectOwnership(command.get(), QQmlEngine::CppOwnership);
    // Keyed by the table's own literal and not by the caller's view, whose characters may not
    // outlast this call.
    commands_.emplace(row->Name, command);
    return command;
}

// Lists the whole table in its order, whether or not a command has been built yet, and builds none
// itself. The views point at string literals, so they stay valid after the vector is gone.
std::vector<std::string_view> ReaderPageViewModel::CommandNames() {
    std::vector<std::string_view> names;
    for (const Row& row : Table()) names.emplace_back(row.Name);
    return names;
}

// Names the type of value a command takes, for code that knows commands only by name. An unknown
// command and one without a parameter both give an empty view. SharedCommand tells them apart, as
// it returns null only for the unknown one.
std::string_view ReaderPageViewModel::CommandParameter(std::string_view name) {
    const Row* row = Find(name);
    if (!row) return {};
    // There is no default branch, so a compiler can point out a new Parameter member that has no
    // name here yet.
    switch (row->Takes) {
        case Parameter::None:
            return {};
        case Parameter::Tab:
            return "Tab";
        case Parameter::RecentFile:
            return "RecentFile";
        case Parameter::OutlineNode:
            return "OutlineNode";
        case Parameter::Tool:
            return "Tool";
        case Parameter::Comment:
            return "Comment";
        case Parameter::ExportFormat:
            return "ExportFormat";
        case Parameter::Text:
            return "Text";
        case Parameter::Stamp:
            return "Stamp";
        case Parameter::Signature:
            return "Signature";
    }
    // Reached only by a value outside the enumeration. The switch returns for each named member.
    return {};
}

// Gives the names as the rules state them, including commands not built yet. The reference stays
// valid for the life of the program.
const std::vector<std::string_view>& ReaderPageViewModel::CommandsRaisedBy(CommandTrigger trigger) {
    // Static because the function returns a reference: a trigger without a rule needs an empty
    // list that still exists after the return.
    static const std::vector<std::string_view> none;
    const auto& rows = Reevaluation();
    const auto found = rows.find(trigger);
    return found == rows.end() ? none : found->second;
}

// Announces that the commands tied to a trigger may have changed state. Predicates read the page's
// members at the moment they are asked, so the caller must have stored the new state before it
// calls this, or a view that asks at once gets the old answer.
void ReaderPageViewModel::RaiseCommands(CommandTrigger trigger) {
    for (std::string_view name : CommandsRaisedBy(trigger)) {
        // Only commands already built are told. One that nobody has requested has no view holding
        // an outdated answer, and it will read the current state when it is first asked.
        if (const auto found = commands_.find(name); found != commands_.end())
            found->second->RaiseCanExecuteChanged();
    }
}

// False without a selected document; the short circuit also keeps History() from being called on
// null. The answer depends on the tab and on its history, which is why UndoEditCommand is listed
// under both SelectedDocument and EditState.
bool ReaderPageViewModel::CanUndoEdit() const {
    return selectedDocument_ && selectedDocument_->History()->CanUndo();
}

// Follows the same two inputs as CanUndoEdit, so RedoEditCommand has to be announced together with
// UndoEditCommand.
bool ReaderPageViewModel::CanRedoEdit() const {
    return selectedDocument_ && selectedDocument_->History()->CanRedo();
}

// Needs a form in the document, not just an open one. HasForm can change while the tab stays
// selected, for which the FormState trigger exists.
bool ReaderPageViewModel::CanUseForm() const {
    return selectedDocument_ && selectedDocument_->Info().HasForm;
}

// Asks only for an open document, unlike CanUseForm, so the command is also enabled for a document
// that has no form.
bool ReaderPageViewModel::CanFlatten() const {
    return selectedDocument_ != nullptr;
}

// The shared condition of the document tools, from text recognition to redaction. A stricter test
// added here would affect all of them at once, and any new input it reads would need a trigger
// that lists them.
bool ReaderPageViewModel::CanUseTools() const {
    return selectedDocument_ != nullptr;
}

}  // namespace vantle::pdfvantle
