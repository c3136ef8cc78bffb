// The OCR dialog's model against the installed Tesseract 5 with Debian's English model and the real worker:
// it finds the program and lists exactly the models "tesseract --list-langs" names (less osd), takes a copy
// of the English model added through the picker as "English (Copy)", and recognizes a scanned page with that
// copy alone through PdfOcrRunner::RunAsync, so that the composed result's words are found by pdftotext.
#include <gtest/gtest.h>

#include <set>

#include "app/ocr/ocr_test_support.h"
#include "app/ocr/ocr_view_model.h"
#include "app/worker/pdf_worker_async.h"
#include "common/byte_stream.h"
#include "common/text.h"
#include "core/async.h"
#include "engine/engine_fixtures.h"
#include "support/temp_dir.h"
#include "ui/shell/fake_dialog_service.h"
#include "ui/shell/shell_test_support.h"

namespace vantle::pdfvantle {
namespace {

namespace fs = std::filesystem;
using pdfengine::testing::FindWords;
using vantle::testing::FakeDialogService;
using vantle::testing::ReadFile;
using vantle::testing::RunToolChecked;
using vantle::testing::TempDir;

const std::vector<std::string> Lines = {
    "Quarterly report for the northern region",
    "Sales grew steadily during spring and summer",
    "Shipping costs fell after the new contract",
};

// The codes Tesseract itself lists, without the orientation model.
std::vector<std::string> ListedByTesseract() {
    const std::string output = RunToolChecked({"tesseract", "--list-langs"});
    std::vector<std::string> codes;
    bool header = true;
    for (std::string_view line : SplitLines(output)) {
        if (header) {
            header = false;
            continue;
        }
        const std::string code(Trim(line));
        if (!code.empty() && code != "osd") codes.push_back(code);
    }
    std::sort(codes.begin(), codes.end());
    return codes;
}

std::vector<std::string> Codes(const OcrViewModel& model) {
    std::vector<std::string> codes;
    for (QObject* item : const_cast<OcrViewModel&>(model).Languages()->Items())
        codes.push_back(static_cast<OcrLanguageOption*>(item)->Code().toStdString());
    return codes;
}

OcrLanguageOption* Option(OcrViewModel& model, const char* code) {
    for (QObject* item : model.Languages()->Items()) {
        auto* option = static_cast<OcrLanguageOption*>(item);
        if (option->Code() == QLatin1String(code)) return option;
    }
    return nullptr;
}

// A scanned page open in the real worker, and a store in a temp folder.
class OcrTesseract : public ::testing::Test {
protected:
    void TearDown() override { WaitFor(DisposeAsync(client)); }

    testing::ProductTexts texts{"en"};
    TempDir dir;
    const OcrStore store{dir / "ocr"};
    FakeDialogService dialogs;
    std::shared_ptr<PdfWorkerClient> client =
        PdfWorkerClient::Create(PdfWorkerClient::ProcessStarter(FOLVARY_PROGRAM));
    const fs::path scanned = testing::MakeScan(client, dir.Path(), Lines);
    std::shared_ptr<RemotePdfDocument> scan = WaitFor(OpenAsync(client, scanned.string(), std::nullopt));
};

TEST_F(OcrTesseract, TheInstalledTesseractAndACopiedModelRecognizeAScannedPage) {
    ASSERT_TRUE(FindWords(scanned, Lines).Matched == 0);

    OcrViewModel model(store, dialogs, 1, 1, OcrViewModel::RunOn(scan));
    // Nothing saved: Tesseract from the search path, Debian's models as Tesseract lists them, English chosen.
    ASSERT_TRUE(model.IsFound());
    EXPECT_EQ(model.Executable()->filename(), "tesseract");
    std::vector<std::string> listed = Codes(model);
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(listed, ListedByTesseract());
    ASSERT_NE(Option(model, "eng"), nullptr);
    EXPECT_EQ(Option(model, "eng")->Name(), QStringLiteral("English"));
    EXPECT_EQ(Option(model, "osd"), nullptr);
    EXPECT_EQ(model.SelectedLanguages(), std::vector<std::string>{"eng"});

    // The user adds a copy of the English model under another code.
    const fs::path copy = dir / "picked" / "eng_copy.traineddata";
    fs::create_directories(copy.parent_path());
    fs::copy_file("/usr/share/tesseract-ocr/5/tessdata/eng.traineddata", copy);
    dialogs.filesToOpen = {QString::fromStdString(copy.string())};
    WaitFor(model.AddLanguageCommand()->ExecuteAsync());
    EXPECT_TRUE(model.Error().isEmpty()) << model.Error().toStdString();
    EXPECT_TRUE(fs::exists(store.ModelFolder() / "eng_copy.traineddata"));
    OcrLanguageOption* added = Option(model, "eng_copy");
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->Name(), QStringLiteral("English (Copy)"));
    EXPECT_TRUE(added->IsSelected());

    // Recognized with the copy alone.
    Option(model, "eng")->SetIsSelected(false);
    ASSERT_TRUE(model.RecognizeCommand()->CanExecute()) << model.Problem().toStdString();
    WaitFor(model.RecognizeCommand()->ExecuteAsync());
    EXPECT_TRUE(model.Error().isEmpty()) << model.Error().toStdString();
    ASSERT_TRUE(model.Result().has_value());
    EXPECT_EQ(ReadFile(store.FilePath()), R"({"tesseractPath":"","languages":["eng_copy"],"dpi":300})");

    // The edits composed through the worker give a page whose words poppler finds.
    pdfengine::PdfEditList edits;
    for (const auto& edit : model.Result()->Edits()) edits.push_back(edit);
    ASSERT_EQ(edits.size(), 1u);
    {
        auto output = FileOutputStream::Create(dir / "ocr.pdf");
        const std::vector<std::shared_ptr<RemotePdfDocument>> sources{scan};
        const std::vector<pdfengine::PdfPagePlan> plan{{0, 0}};
        EXPECT_EQ(client->Compose(sources, plan, edits, &output), 1);
        output.Close();
    }
    const auto words = FindWords(dir / "ocr.pdf", Lines);
    EXPECT_GE(words.Matched * 10, words.Expected * 9) << words.Matched << " of " << words.Expected;
}

TEST_F(OcrTesseract, ABrokenTesseractOrModelShowsItsMessageAndRecognitionCanStartAgain) {
    // A "tesseract" that fails every page, chosen as Tesseract's folder.
    vantle::testing::WriteFile(dir / "broken" / "tesseract",
                               "#!/bin/sh\necho 'Error opening data file' >&2\nexit 1\n");
    fs::permissions(dir / "broken" / "tesseract", fs::perms::owner_all);
    WaitFor(store.SaveAsync({(dir / "broken").string(), {"eng"}, 300}));
    OcrViewModel model(store, dialogs, 1, 1, OcrViewModel::RunOn(scan));
    ASSERT_EQ(*model.Executable(), dir / "broken" / "tesseract");
    WaitFor(model.RecognizeCommand()->ExecuteAsync());
    EXPECT_EQ(model.Error(), QStringLiteral("Tesseract could not read page 1: Error opening data file"));
    EXPECT_FALSE(model.Result().has_value());
    EXPECT_FALSE(model.IsRunning());

    // The real program with a model file that is no model: Tesseract's own message.
    dialogs.folderToChoose = QStringLiteral("/usr/bin");
    WaitFor(model.ChooseTesseractCommand()->ExecuteAsync());
    ASSERT_TRUE(model.Error().isEmpty()) << model.Error().toStdString();
    vantle::testing::WriteFile(dir / "picked" / "bad.traineddata", "not a model at all");
    dialogs.filesToOpen = {QString::fromStdString((dir / "picked" / "bad.traineddata").string())};
    WaitFor(model.AddLanguageCommand()->ExecuteAsync());
    Option(model, "eng")->SetIsSelected(false);
    ASSERT_TRUE(Option(model, "bad")->IsSelected());
    WaitFor(model.RecognizeCommand()->ExecuteAsync());
    EXPECT_TRUE(model.Error().startsWith(QStringLiteral("Tesseract could not read page 1")))
        << model.Error().toStdString();
    EXPECT_FALSE(model.Result().has_value());

    // Recognition starts again, and with a sound model it succeeds.
    Option(model, "bad")->SetIsSelected(false);
    Option(model, "eng")->SetIsSelected(true);
    ASSERT_TRUE(model.RecognizeCommand()->CanExecute());
    WaitFor(model.RecognizeCommand()->ExecuteAsync());
    EXPECT_TRUE(model.Error().isEmpty()) << model.Error().toStdString();
    ASSERT_TRUE(model.Result().has_value());
    EXPECT_EQ(model.Result()->WithText().size(), 1u);
}

}  // namespace
}  // namespace vantle::pdfvantle
