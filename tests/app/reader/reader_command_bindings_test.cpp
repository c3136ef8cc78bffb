// Which reader commands the loaded reader page's controls run, over a real reader and worker, offscreen: every
// command the page's buttons, toggles, menus, flyouts, sheets, tab items and comment rows offer is bound by
// some control of the page, and every command a control holds is one of the reader's own. The page is loaded
// with what makes its generated controls exist: an open document, a comment and a saved hand signature.
#include <gtest/gtest.h>

#include <QMetaProperty>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <functional>
#include <map>
#include <set>

#include "app/reader/pdf_tab_view_model.h"
#include "app/reader/reader_page_view.h"
#include "app/reader/reader_page_view_model.h"
#include "app/reader/reader_view_fixture.h"
#include "app/signing/hand_signature.h"
#include "app/signing/signature_store.h"
#include "core/async.h"
#include "engine/engine_fixtures.h"
#include "engine/pdf_mark.h"
#include "ui/themes/v_style.h"

namespace vantle::pdfvantle::testing {
namespace {

namespace fs = std::filesystem;
using pdfengine::testing::ThirdPartyFixture;

// The commands the page's own controls offer: the ribbon's seven tabs, the header strip, the document tabs,
// the sheets' text draft, the side panel's comment rows, the two context menus, the callouts and the empty
// state.
const char* const OfferedCommands[] = {
    "ActualSizeCommand",        "AddNoteHereCommand",         "AddTextDraftCommand",
    "AddTextHereCommand",       "ApplyRedactionsCommand",     "CancelPrintCommand",
    "CancelTextDraftCommand",   "ChooseStampPictureCommand",  "ClearFormCommand",
    "CloseCommand",             "CloseCurrentCommand",        "CombineFilesCommand",
    "CompareWithCommand",       "CompressCommand",            "CopyCommand",
    "CreateSignatureCommand",   "DeleteCommentCommand",       "DeleteMarkCommand",
    "DeletePagesCommand",       "DuplicateFieldCommand",      "DuplicateMarkCommand",
    "DuplicatePagesCommand",    "EditContentTextCommand",     "EditMarkCommand",
    "ExportAsCommand",          "ExportFormDataCommand",      "ExportImagesCommand",
    "ExtractPagesCommand",      "FieldPropertiesCommand",     "FillSelectedFieldCommand",
    "FindNextCommand",          "FindPreviousCommand",        "FirstPageCommand",
    "FitPageCommand",           "FitTextBoxCommand",          "FitWidthCommand",
    "FlattenCommand",           "ForgetSignatureCommand",     "GoToPageCommand",
    "HighlightCommand",         "ImportFormDataCommand",      "InsertBlankPageCommand",
    "InsertFromFileCommand",    "InsertImagesCommand",        "InspectCommand",
    "InterleaveCommand",        "LastPageCommand",            "MovePagesDownCommand",
    "MovePagesUpCommand",       "NewDocumentCommand",         "NextPageCommand",
    "OpenCommand",              "OpenEditToolCommand",        "OpenInNewWindowCommand",
    "OrganizeCurrentCommand",   "PresentCommand",             "PreviousPageCommand",
    "PrintCommand",             "ProtectDocumentCommand",     "RecognizeTextCommand",
    "RedactTextCommand",        "RedoEditCommand",            "RemoveHiddenInfoCommand",
    "RemoveProtectionCommand",  "ReplaceContentImageCommand", "ReplacePagesCommand",
    "ReplyToCommentCommand",    "ResizeFieldCommand",         "ReversePagesCommand",
    "RotateClockwiseCommand",   "RotateCounterclockwiseCommand", "RotatePagesLeftCommand",
    "RotatePagesRightCommand",  "SaveAsCommand",              "SelectAllPagesCommand",
    "SelectPageCommand",        "ShowBookmarksCommand",       "ShowHistoryCommand",
    "ShowSignaturesCommand",    "SignWithCertificateCommand", "SplitCommand",
    "StrikeOutCommand",         "TogglePinCommand",           "ToggleRibbonCommand",
    "ToggleSinglePageCommand",  "ToggleTextBorderCommand",    "UnderlineCommand",
    "UndoEditCommand",          "UseSignatureCommand",        "UseStampCommand",
    "UseToolCommand",           "ZoomInCommand",              "ZoomOutCommand",
};

class ReaderCommandBindingsTest : public ReaderViewFixture {
protected:
    // The reader's command properties by name ("ZoomInCommand"), each read once.
    std::map<QObject*, std::string> OwnCommands() const {
        std::map<QObject*, std::string> own;
        const QMetaObject* meta = reader_->metaObject();
        for (int i = 0; i < meta->propertyCount(); ++i) {
            QString name = QString::fromLatin1(meta->property(i).name());
            if (!name.endsWith(QLatin1String("Command"))) continue;
            auto* command = meta->property(i).read(reader_.get()).value<QObject*>();
            name[0] = name[0].toUpper();
            if (command) own[command] = name.toStdString();
        }
        return own;
    }

    // Every object of the page that runs a command, with that command: whatever holds a `command`, and the
    // mark-tool toggles, which run the tool command of their tag. Menus and flyouts keep their entries as
    // children whether they are open or not; the window's overlay holds what is open.
    std::vector<std::pair<QObject*, QObject*>> BoundControls() const {
        std::set<QObject*> seen;
        std::vector<std::pair<QObject*, QObject*>> bound;
        const auto visit = [&](QObject* object) {
            if (!seen.insert(object).second) return;
            if (object->metaObject()->indexOfProperty("command") >= 0) {
                if (auto* command = object->property("command").value<QObject*>())
                    bound.emplace_back(object, command);
            }
            const VStyle* style = VStyle::Of(object, false);
            if (style && style->hasClass(QStringLiteral("marktool"))) {
                const QString tag = object->property("tag").toString();
                QObject* command = tag == QLatin1String("Highlight")   ? reader_->HighlightCommand()
                                   : tag == QLatin1String("Underline") ? reader_->UnderlineCommand()
                                   : tag == QLatin1String("StrikeOut") ? reader_->StrikeOutCommand()
                                                                       : reader_->UseToolCommand();
                bound.emplace_back(object, command);
            }
        };
        // Both trees: a closed flyout's items made by a repeater are only in the visual one, under the flyout.
        std::set<QObject*> walked;
        std::function<void(QObject*)> walk = [&](QObject* object) {
            if (!walked.insert(object).second) return;
            visit(object);
            for (QObject* child : object->children()) walk(child);
            if (auto* item = qobject_cast<QQuickItem*>(object)) {
                for (QQuickItem* child : item->childItems()) walk(child);
            }
        };
        walk(view_.get());
        walk(window_->contentItem());
        return bound;
    }

};

TEST_F(ReaderCommandBindingsTest, EveryCommandThePageOffersIsBoundByAControlAndEachIsTheReadersOwn) {
    HandSignature typed;
    typed.Kind = "type";
    typed.Text = "Ada Lovelace";
    WaitFor(SignatureStore(SignatureStore::FolderIn(context_->Paths().Data())).SaveAsync({typed}));
    ASSERT_NE(Show(NewReader(), QSize(1300, 860)), nullptr);

    // Nothing open: the empty state's button opens a file.
    ASSERT_NE(Part("emptyOpenButton"), nullptr);
    EXPECT_EQ(Part("emptyOpenButton")->property("command").value<QObject*>(), reader_->OpenCommand());

    const fs::path file = dir_.Path() / "manual.pdf";
    fs::copy_file(ThirdPartyFixture("debian/fontconfig-user.pdf"), file);
    ASSERT_NE(Open(*reader_, file), nullptr);
    pdfengine::PdfMark note;
    note.Kind = pdfengine::PdfMarkKind::Note;
    note.Left = note.Right = 100;
    note.Bottom = note.Top = 600;
    note.Text = "Check this";
    ASSERT_TRUE(WaitFor(reader_->AddMarkAsync(note)));
    reader_->ShowComments();
    ASSERT_TRUE(WaitUntil([&] {
        Settle();
        return reader_->Comments()->Count() == 1 && reader_->IsIdle();
    }));
    // The saved signatures are read when the sign drop-down first opens.
    reader_->SetRibbonTab(2);
    Settle();
    QTest::mouseClick(window_, Qt::LeftButton, {},
                      Part("SignButton")->mapToScene(QPointF(10, 10)).toPoint());
    ASSERT_TRUE(WaitUntil([&] {
        Settle();
        return reader_->SavedSignatures().size() == 1;
    }));

    // The two context menus are built when they first open, the ribbon tabs' bodies when first chosen.
    ASSERT_NE(ContextMenu("PageMenu"), nullptr);
    ASSERT_NE(ContextMenu("ThumbnailMenu"), nullptr);
    BuildRibbonBodies();

    const std::map<QObject*, std::string> own = OwnCommands();
    std::set<std::string> bound;
    for (const auto& [control, command] : BoundControls()) {
        const auto found = own.find(command);
        EXPECT_NE(found, own.end()) << control->metaObject()->className() << " "
                                    << control->objectName().toStdString() << " "
                                    << control->property("text").toString().toStdString();
        if (found != own.end()) bound.insert(found->second);
    }
    std::vector<std::string> unbound;
    for (const char* name : OfferedCommands) {
        EXPECT_TRUE(std::any_of(own.begin(), own.end(), [&](const auto& entry) { return entry.second == name; }))
            << name << " is not a command of the reader";
        if (!bound.count(name)) unbound.emplace_back(name);
    }
    EXPECT_EQ(unbound, std::vector<std::string>{});
    EXPECT_TRUE(Warnings().isEmpty()) << Warnings().join(QLatin1Char('\n')).toStdString();
}

}  // namespace
}  // namespace vantle::pdfvantle::testing
