// Certificate signing from the reader through the real signing dialog model (a PKCS #12 file exported from
// the test PKI at test time and opened in it), the real signer and the real worker; outputs judged from
// outside by pdfsig, qpdf and openssl ts -verify, with a loopback server standing in for the time-stamping
// authority.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <atomic>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "app/reader/reader_test_fixture.h"
#include "app/signing/certificate_sign_view_model.h"
#include "app/signing/http_test_server.h"
#include "app/signing/signatures_dialog.h"
#include "common/byte_stream.h"
#include "engine/signing/signing_test_support.h"
#include "engine/signing/test_pki.h"
#include "support/run_tool.h"
#include "ui/shell/ui_text.h"

namespace vantle::pdfvantle::testing {
namespace {

namespace fs = std::filesystem;
using pdfengine::PdfBytes;
using pdfengine::testing::EnginePki;
using vantle::testing::HttpTestReply;
using vantle::testing::HttpTestRequest;
using vantle::testing::HttpTestServer;
using vantle::testing::RunTool;
using vantle::testing::RunToolChecked;

QString Q(const fs::path& path) {
    return QString::fromStdString(path.string());
}

// What the signing dialog is answered with.
struct Choices {
    // True ends the dialog with a certificate still waiting for a click on the page; false has the
    // document signed by the command itself.
    bool visible = false;
    bool timestamp = false;
    // Empty leaves the server that the dialog model already holds.
    QString server;
    bool validationData = false;
};

// What pdfsig says of a file's signatures.
struct PdfsigSays {
    int signatures = 0;
    // Set by a single match anywhere in the output, so it speaks for the file's one signature;
    // with several it would mean at least one is valid.
    bool valid = false;
    // Kept apart from notWhole because an unsigned file sets neither of them, so a false here does
    // not mean that something follows the signature.
    bool whole = false;
    bool notWhole = false;
    std::string output;
};

// Takes only the tool's output and ignores how it exited, so a file without signatures comes back
// as zero signatures instead of a failure; the undo checks rely on that. The password is passed as
// the user password and left out when empty.
PdfsigSays Pdfsig(const QString& file, const std::string& password = {}) {
    // Without -no-ocsp pdfsig would ask the certificates' OCSP responders over the network.
    std::vector<std::string> arguments{"pdfsig", "-no-ocsp"};
    if (!password.empty()) arguments.insert(arguments.end(), {"-upw", password});
    arguments.push_back(file.toStdString());
    PdfsigSays says;
    says.output = RunTool(arguments).output;
    // Each hit is stepped over by one character, or find would return the same place forever.
    // Output with "Signature #1" and "Signature #2" counts 2.
    for (std::size_t at = 0; (at = says.output.find("Signature #", at)) != std::string::npos; ++at)
        ++says.signatures;
    says.valid = says.output.find("Signature is Valid.") != std::string::npos;
    // The dash and the capital T keep this from matching the "- Not total document signed" line,
    // so the two flags never answer for each other.
    says.whole = says.output.find("- Total document signed") != std::string::npos;
    says.notWhole = says.output.find("- Not total document signed") != std::string::npos;
    return says;
}

// The objects of a file as qpdf shows them, and its signature fields with their 1-based pages.
struct QpdfView {
    QJsonObject objects;
    std::vector<QJsonObject> signatureFields;

    // Runs qpdf once and keeps the parsed result, so a view shows the file as it was at
    // construction. A new view is needed after each signing or undo.
    explicit QpdfView(const QString& file, const std::string& password = {}) {
        std::vector<std::string> arguments{"qpdf", "--json"};
        if (!password.empty()) arguments.push_back("--password=" + password);
        arguments.push_back(file.toStdString());
        const QJsonObject root =
            QJsonDocument::fromJson(QByteArray::fromStdString(RunToolChecked(arguments))).object();
        // The "qpdf" entry is an array of two: a header with version details, then the map of all
        // objects, keyed like "obj:7 0 R".
        objects = root["qpdf"].toArray()[1].toObject();
        for (const auto& field : root["acroform"].toObject()["fields"].toArray()) {
            if (field.toObject()["fieldtype"].toString() == QStringLiteral("/Sig"))
                signatureFields.push_back(field.toObject());
        }
    }
    // Takes a reference as qpdf writes it, such as "7 0 R". An unknown reference gives an empty
    // object, and so does a stream, which qpdf stores under "stream" instead of "value".
    QJsonObject Object(const QString& reference) const {
        return objects[QStringLiteral("obj:") + reference].toObject()["value"].toObject();
    }
    // Looks at every non-stream object of the file, whether or not a page still refers to it.
    // Streams have no "value" entry and so never match.
    std::vector<QJsonObject> OfSubtype(const QString& subtype) const {
        std::vector<QJsonObject> found;
        for (const auto& object : objects) {
            const QJsonObject value = object.toObject()["value"].toObject();
            if (value["/Subtype"].toString() == subtype) found.push_back(value);
        }
        return found;
    }
    // The rectangle of a signature field's widget.
    std::vector<double> WidgetRect(const QJsonObject& field) const {
        // Follows the field to its annotation's object and reads the numbers there. A missing link
        // ends in an empty vector and not in four zeros, so a comparison with 0, 0, 0, 0 also
        // proves that the rectangle exists.
        std::vector<double> rect;
        for (const auto& n : Object(field["annotation"].toObject()["object"].toString())["/Rect"].toArray())
            rect.push_back(n.toDouble());
        return rect;
    }
};

// A test usually arms the dialog with AnswerDialog, runs a command to its end with Run, then reads
// the notices through Last and the working copy through Pdfsig and QpdfView.
class ReaderSigningTest : public ReaderFixture {
protected:
    pdfengine::testing::TestPki& pki = EnginePki();

    // The RSA signer with its chain as a PKCS #12 file, made by the openssl tool.
    fs::path SignerFile() {
        // The file is made on the first call and reused within the same test directory, so a test
        // can arm the dialog several times without running openssl again.
        const fs::path out = dir_ / "signer.p12";
        if (fs::exists(out)) return out;
        const fs::path chain = dir_ / "chain.pem";
        // The option -certfile takes a single file, so the intermediate and the root certificate
        // are joined into one PEM file.
        vantle::testing::WriteFile(chain, vantle::testing::ReadFile(pki.Intermediate.Certificate) +
                                              vantle::testing::ReadFile(pki.Root.Certificate));
        // The export password "pfx" has to stay the same as the one AnswerDialog types into the
        // model.
        pdfengine::testing::OpenSsl({"pkcs12", "-export", "-in", pki.RsaSigner.Certificate.string(), "-inkey",
                                     pki.RsaSigner.Key.string(), "-certfile", chain.string(), "-out",
                                     out.string(), "-passout", "pass:pfx", "-name", "signer"});
        return out;
    }
    // Read from the certificate itself, so the expected texts follow the test PKI.
    QString SignerName() const { return QString::fromStdString(pki.Load(pki.RsaSigner).SubjectName()); }

    // The dialog opens the file with its password, takes the choices and signs.
    void AnswerDialog(Choices choices) {
        // Has to be set before the sign command runs, because the script's open command gets its
        // file from here.
        dialogs_->filesToOpen = {Q(SignerFile())};
        // The choices are captured by value, since the script runs when the dialog is shown, long
        // after this method has returned.
        dialogs_->dialogScript = [choices](QObject* object) -> QCoro::Task<> {
            auto* model = qobject_cast<CertificateSignViewModel*>(object);
            // A dialog with another model is left unanswered.
            if (model == nullptr) co_return;
            // The open command takes no argument, so the password must be in the model first.
            // Awaiting the command means the file has been dealt with before the options are set
            // and the sign command starts.
            model->SetFilePassword(QStringLiteral("pfx"));
            co_await model->OpenFileCommand()->ExecuteAsync();
            model->SetVisible(choices.visible);
            model->SetAddTimestamp(choices.timestamp);
            if (!choices.server.isEmpty()) model->SetTimestampServer(choices.server);
            model->SetAddValidationData(choices.validationData);
            model->SignCommand()->Execute({});
        };
    }
    // Waits for the command's whole task, so its effects can be checked right after the call. The
    // cast is unchecked: only asynchronous commands may be passed. A failed assertion here leaves
    // this helper and marks the test failed, but the calling test goes on.
    static void Run(Command* command) {
        ASSERT_NE(command, nullptr);
        ASSERT_TRUE(command->CanExecute({}));
        WaitFor(static_cast<AsyncCommand*>(command)->ExecuteAsync());
    }
    // Null when no notice of that severity exists, which the tests also use to prove that nothing
    // was reported.
    NotificationItem* Last(NotificationSeverity severity) {
        const auto items = Notifications(severity);
        return items.empty() ? nullptr : items.back();
    }
    // Names directly in the temp root only. Comparing two of these sets shows files left behind or
    // removed, not changed contents.
    std::set<std::string> TempFiles() {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(context_->Temp().Root()))
            names.insert(entry.path().filename().string());
        return names;
    }
};

TEST_F(ReaderSigningTest, InvisibleSigningPutsTheWidgetOnThePageShownAndTheCheckListsIt) {
    auto reader = StartReader();
    const fs::path file = Manual("manual.pdf");
    // Compared after signing to show that the signature goes into a working copy and the user's
    // own file keeps its bytes.
    const std::string original = vantle::testing::ReadFile(file);
    PdfTabViewModel* tab = Open(*reader, file);
    ASSERT_NE(tab, nullptr);

    // Unsigned: a notice, no dialog.
    Run(reader->ShowSignaturesCommand());
    ASSERT_NE(Last(NotificationSeverity::Info), nullptr);
    EXPECT_EQ(Last(NotificationSeverity::Info)->Title(), QStringLiteral("No signatures"));
    EXPECT_EQ(Last(NotificationSeverity::Info)->Message(),
              QStringLiteral("This document has no digital signatures."));
    EXPECT_EQ(dialogs_->dialogsShown, 0);

    tab->SetViewport(800, 600);
    // Pages count from 1 here, as in qpdf's pageposfrom1, so the signature field is expected on
    // page 3.
    tab->GoToPage(3);
    AnswerDialog({});
    Run(reader->SignWithCertificateCommand());
    // The streamed message is evaluated only when the assertion fails, so front() is never called
    // on an empty list.
    ASSERT_TRUE(Notifications(NotificationSeverity::Error).empty())
        << Notifications(NotificationSeverity::Error).front()->Message().toStdString();
    ASSERT_NE(Last(NotificationSeverity::Success), nullptr);
    EXPECT_EQ(Last(NotificationSeverity::Success)->Title(), QStringLiteral("Signed by ") + SignerName());
    // Asked for again, so that the checks below follow the reader's present tab and not a pointer
    // from before the signing.
    tab = reader->SelectedDocument();
    // Two entries, the document as opened and the signed one; the index counts from 0, so 1 is the
    // newest.
    EXPECT_EQ(tab->History()->Count(), 2);
    EXPECT_EQ(tab->History()->Index(), 1);
    EXPECT_EQ(vantle::testing::ReadFile(file), original);

    const PdfsigSays says = Pdfsig(tab->WorkingPath());
    EXPECT_EQ(says.signatures, 1) << says.output;
    EXPECT_TRUE(says.valid) << says.output;
    EXPECT_TRUE(says.whole) << says.output;
    const QpdfView view(tab->WorkingPath());
    ASSERT_EQ(view.signatureFields.size(), 1u);
    EXPECT_EQ(view.signatureFields[0]["pageposfrom1"].toInt(), 3);
    // An invisible signature still has a widget on its page, with a rectangle of no size.
    EXPECT_EQ(view.WidgetRect(view.signatureFields[0]), (std::vector<double>{0, 0, 0, 0}));

    // The check lists the signature; the test root is trusted.
    pdfengine::testing::ScopedTrust trust(pdfengine::testing::TrustedRootFile());
    std::vector<QString> statuses;
    QString heading;
    // Capturing by reference works because Run waits for the command, so both variables outlive
    // the script.
    dialogs_->dialogScript = [&statuses, &heading](QObject* object) -> QCoro::Task<> {
        auto* list = qobject_cast<SignatureList*>(object);
        if (list == nullptr) co_return;
        heading = list->Heading();
        for (QObject* row : list->Rows()->Items())
            statuses.push_back(static_cast<SignatureRow*>(row)->Status());
        co_return;
    };
    Run(reader->ShowSignaturesCommand());
    // The heading names the file the user opened, not the working copy that holds the signature.
    EXPECT_EQ(heading, QStringLiteral("Digital signatures in manual.pdf"));
    EXPECT_EQ(statuses, std::vector<QString>{Text("pdf.sigs.valid")});
    EndReader(reader);
}

TEST_F(ReaderSigningTest, VisibleSigningIsATextBoxThenTheSignatureOverItTwoUndoSteps) {
    auto reader = StartReader();
    PdfTabViewModel* tab = Open(*reader, Manual("visible.pdf"));
    ASSERT_NE(tab, nullptr);
    AnswerDialog({.visible = true});
    Run(reader->SignWithCertificateCommand());
    EXPECT_EQ(reader->Tool(), MarkTool::Signature);
    EXPECT_TRUE(reader->HasPendingCertificate());
    // Choosing a visible signature changes nothing yet: the history holds just the opened document
    // until the click.
    EXPECT_EQ(tab->History()->Count(), 1);

    // A click on a turned view leaves the certificate pending.
    tab->Rotate(1);
    EXPECT_FALSE(WaitFor(reader->PlaceCertificateSignatureAsync(tab->Page(0), 100, 100)));
    EXPECT_TRUE(reader->HasPendingCertificate());
    // Turned back to the upright view, in which the next click is accepted.
    tab->Rotate(-1);

    ASSERT_TRUE(
        WaitFor(reader->PlaceCertificateSignatureAsync(reader->SelectedDocument()->Page(0), 100, 100)));
    EXPECT_FALSE(reader->HasPendingCertificate());
    EXPECT_EQ(reader->Tool(), MarkTool::Select);
    EXPECT_FALSE(reader->HasSelectedMark());
    tab = reader->SelectedDocument();
    // Three entries: the opened document, the text box, and the signature over it.
    EXPECT_EQ(tab->History()->Count(), 3);

    const PdfsigSays says = Pdfsig(tab->WorkingPath());
    EXPECT_EQ(says.signatures, 1) << says.output;
    EXPECT_TRUE(says.valid) << says.output;
    EXPECT_TRUE(says.whole) << says.output;
    const QpdfView view(tab->WorkingPath());
    const auto boxes = view.OfSubtype(QStringLiteral("/Stamp"));
    ASSERT_EQ(boxes.size(), 1u);
    // In its JSON qpdf puts "u:" before text strings, and mid(2) removes it, so "u:Digitally
    // signed by ..." starts with the plain text. The second of the three lines is counted but not
    // compared.
    const QStringList lines = boxes[0]["/Contents"].toString().mid(2).split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), 3) << boxes[0]["/Contents"].toString().toStdString();
    EXPECT_EQ(lines[0], QStringLiteral("Digitally signed by ") + SignerName());
    EXPECT_EQ(lines[2], QStringLiteral("I approve this document"));
    ASSERT_EQ(view.signatureFields.size(), 1u);
    EXPECT_EQ(view.signatureFields[0]["pageposfrom1"].toInt(), 1);
    const std::vector<double> widget = view.WidgetRect(view.signatureFields[0]);
    ASSERT_EQ(widget.size(), 4u);
    const QJsonArray box = boxes[0]["/Rect"].toArray();
    // The signature's widget must cover the text box exactly; the tolerance of 0.01 only allows
    // for rounding when the numbers are written.
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(widget[static_cast<std::size_t>(i)], box[i].toDouble(), 0.01) << i;

    // One Undo takes the signature away and keeps the text box; a second one the text box.
    Run(reader->UndoEditCommand());
    // The working path is read again after each undo, because every history step can have a file
    // of its own.
    EXPECT_EQ(Pdfsig(reader->SelectedDocument()->WorkingPath()).signatures, 0);
    EXPECT_EQ(QpdfView(reader->SelectedDocument()->WorkingPath()).OfSubtype(QStringLiteral("/Stamp")).size(),
              1u);
    Run(reader->UndoEditCommand());
    EXPECT_TRUE(
        QpdfView(reader->SelectedDocument()->WorkingPath()).OfSubtype(QStringLiteral("/Stamp")).empty());
    EndReader(reader);
}

TEST_F(ReaderSigningTest, SigningStartsNotDuringAChangeAndLeavesNothingWhenItsTabLeftMeanwhile) {
    auto reader = StartReader();
    PdfTabViewModel* tab = Open(*reader, Manual("left.pdf"));
    ASSERT_NE(tab, nullptr);
    const pdfengine::PdfCertificate certificate = pki.Load(pki.RsaSigner);

    // While a change runs, signing returns at once and shows nothing.
    QCoro::Task<bool> change = reader->ChangeAsync(tab, ReaderPageViewModel::Identity(*tab), {}, {},
                                                   std::nullopt, std::nullopt, false);
    // The change was started above without being awaited. A QCoro task runs at once up to its
    // first suspension, so the reader is already busy when this call comes.
    EXPECT_FALSE(WaitFor(reader->SignDocumentAsync(tab, certificate, {})));
    // The change must be finished before the second half, which needs an idle reader and counts
    // the entry this change adds.
    EXPECT_TRUE(WaitFor(std::move(change)));
    // Still the text of the change: the refused signing did not put its own in place.
    EXPECT_EQ(reader->BusyText(), Text("pdf.reader.working"));

    // The tab leaves the reader while its signing runs: no undo entry, no file, no notice.
    PdfTabViewModel* current = reader->SelectedDocument();
    // Taken after the change has ended, so the working copy it made belongs to the baseline.
    const std::set<std::string> before = TempFiles();
    // Held without waiting, so that the tab can be removed while the signing is still under way.
    QCoro::Task<bool> orphaned = reader->SignDocumentAsync(current, certificate, {});
    EXPECT_TRUE(reader->IsBusy());
    EXPECT_EQ(reader->BusyText(), Text("pdf.cert.signing"));
    reader->Documents()->RemoveAt(reader->Documents()->IndexOf(current));
    EXPECT_FALSE(WaitFor(std::move(orphaned)));
    EXPECT_FALSE(reader->IsBusy());
    EXPECT_EQ(TempFiles(), before);
    // The opened document and the first change; the abandoned signing added no third entry.
    EXPECT_EQ(current->History()->Count(), 2);
    EXPECT_EQ(Last(NotificationSeverity::Success), nullptr);
    EXPECT_TRUE(Notifications(NotificationSeverity::Error).empty());
    EXPECT_EQ(reader->Documents()->Count(), 0);
    // Removed from the reader's list, the tab is now the test's to clean up: first its
    // asynchronous disposal, then its working copies, and the object itself last, since both steps
    // still use it.
    WaitFor(current->DisposeAsync());
    current->History()->DeleteWorkingCopies();
    delete current;
    EndReader(reader);
}

TEST_F(ReaderSigningTest, ATimeStampServerThatFailsLeavesEverythingAsItWasAndOneThatAnswersIsEmbedded) {
    // Atomic so that the handler may read it from another thread than the one changing it, and
    // declared before the server so that it outlives the handler holding a reference to it.
    std::atomic<int> status = 500;
    HttpTestServer server([this, &status](const HttpTestRequest& request) {
        if (status != 200) return vantle::testing::Reply(status.load(), "Internal Server Error", "broken");
        // A real reply to the very request received, signed with the test authority's certificate,
        // because the token is verified with openssl further down.
        const PdfBytes reply =
            pki.TimestampReply(PdfBytes(request.body.begin(), request.body.end()), pki.Tsa);
        HttpTestReply answer = vantle::testing::Reply(200, "OK", std::string(reply.begin(), reply.end()));
        answer.headers.emplace_back("Content-Type", "application/timestamp-reply");
        return answer;
    });
    auto reader = StartReader();
    PdfTabViewModel* tab = Open(*reader, Manual("stamped.pdf"));
    ASSERT_NE(tab, nullptr);
    // Taken once the document is open, so its own working files do not count as leftovers of a
    // failed signing.
    const std::set<std::string> before = TempFiles();
    // A server answering with an error status, and an address that is no http or https one.
    const struct {
        std::string server;
        QString message;
    } failures[] = {{server.Url("/tsa"), QStringLiteral("500")},
                    {"ftp://127.0.0.1/tsa",
                     QStringLiteral("Enter the time-stamping server's address (http:// or https://).")}};
    for (const auto& c : failures) {
        SCOPED_TRACE(c.server);
        // Otherwise the second case could pass on the error notice left by the first.
        shell_->ClearNotifications();
        AnswerDialog({.timestamp = true, .server = QString::fromStdString(c.server)});
        Run(reader->SignWithCertificateCommand());
        NotificationItem* failed = Last(NotificationSeverity::Error);
        ASSERT_NE(failed, nullptr);
        EXPECT_EQ(failed->Title(), QStringLiteral("The document could not be signed"));
        EXPECT_TRUE(failed->Message().contains(c.message)) << failed->Message().toStdString();
        EXPECT_EQ(reader->SelectedDocument(), tab);
        // A failed signing adds no history entry, so there is nothing to undo either.
        EXPECT_EQ(tab->History()->Count(), 1);
        EXPECT_FALSE(reader->CanUndo());
        EXPECT_EQ(TempFiles(), before);
        EXPECT_EQ(Last(NotificationSeverity::Success), nullptr);
        EXPECT_FALSE(reader->IsBusy());
    }
    // One request over both cases: the error status is not followed by another try, and the ftp
    // address never gets as far as this server.
    EXPECT_EQ(server.Requests().size(), 1u);

    AnswerDialog({.timestamp = true, .server = QString::fromStdString(server.Url("/tsa"))});
    // Switched before the command runs, so the same server and address that failed before now
    // answer.
    status = 200;
    Run(reader->SignWithCertificateCommand());
    ASSERT_NE(Last(NotificationSeverity::Success), nullptr);
    // The count goes on from the failed attempt, so the successful request is the second, at index
    // 1.
    ASSERT_EQ(server.Requests().size(), 2u);
    EXPECT_EQ(server.Requests()[1].Header("content-type").value_or(""), "application/timestamp-query");
    const std::string bytes = ReadAllBytes(reader->SelectedDocument()->WorkingPath().toStdString());
    const auto verified = pdfengine::testing::VerifyEmbeddedToken(PdfBytes(bytes.begin(), bytes.end()), pki);
    EXPECT_EQ(verified.exitCode, 0) << verified.output;
    EXPECT_NE(verified.output.find("Verification: OK"), std::string::npos) << verified.output;
    EXPECT_TRUE(Pdfsig(reader->SelectedDocument()->WorkingPath()).valid);
    EndReader(reader);
}

TEST_F(ReaderSigningTest, ValidationDataWithUnansweredAddressesSignsAndWarnsOfTheMissingRevocationData) {
    auto reader = StartReader();
    ASSERT_NE(Open(*reader, Manual("ltv.pdf")), nullptr);
    // No time stamp is asked for, so only the collecting of validation data can bring up the
    // warning.
    AnswerDialog({.validationData = true});
    Run(reader->SignWithCertificateCommand());
    ASSERT_TRUE(Notifications(NotificationSeverity::Error).empty())
        << Notifications(NotificationSeverity::Error).front()->Message().toStdString();
    // Success and warning are both expected: missing revocation data does not stop the signing, it
    // is reported beside it.
    ASSERT_NE(Last(NotificationSeverity::Success), nullptr);
    NotificationItem* partial = Last(NotificationSeverity::Warning);
    ASSERT_NE(partial, nullptr);
    EXPECT_EQ(partial->Title(), QStringLiteral("Some revocation data is missing"));
    // The warning must name the certificate whose revocation data could not be had.
    EXPECT_TRUE(partial->Message().contains(SignerName())) << partial->Message().toStdString();
    const QString working = reader->SelectedDocument()->WorkingPath();
    EXPECT_TRUE(Pdfsig(working).valid);
    // The certificates went into the document security store all the same.
    EXPECT_NE(RunToolChecked({"qpdf", "--json", working.toStdString()}).find("\"/DSS\""), std::string::npos);
    EndReader(reader);
}

TEST_F(ReaderSigningTest, AnEncryptedDocumentIsSignedWithItsPasswordUnlessItForbidsChanges) {
    auto reader = StartReader();
    // Has to be in place before the document is opened, which is when the password is asked for.
    dialogs_->passwords = {QStringLiteral("user")};
    PdfTabViewModel* tab = Open(*reader, Protected("aes.pdf", "user"));
    ASSERT_NE(tab, nullptr);
    AnswerDialog({});
    Run(reader->SignWithCertificateCommand());
    ASSERT_TRUE(Notifications(NotificationSeverity::Error).empty())
        << Notifications(NotificationSeverity::Error).front()->Message().toStdString();
    tab = reader->SelectedDocument();
    EXPECT_EQ(tab->History()->Count(), 2);
    EXPECT_TRUE(tab->Info().IsEncrypted);
    // The tab must still hold the password after signing, since the signed working copy is
    // encrypted as well and could not be opened without it.
    EXPECT_EQ(tab->Document()->Password(), std::optional<std::string>("user"));
    const PdfsigSays says = Pdfsig(tab->WorkingPath(), "user");
    EXPECT_TRUE(says.valid) << says.output;
    EXPECT_TRUE(says.whole) << says.output;
    EXPECT_EQ(QpdfView(tab->WorkingPath(), "user").signatureFields.size(), 1u);

    // Opened with the user password, a document that forbids changes is refused before the dialog.
    const int shown = dialogs_->dialogsShown;
    // Set again for the second protected document, which asks for its password too.
    dialogs_->passwords = {QStringLiteral("user")};
    PdfTabViewModel* locked = Open(*reader, Protected("locked.pdf", "user", {"--modify=none"}));
    ASSERT_NE(locked, nullptr);
    // Run requires the command to be executable, so the refusal comes from within it as a notice
    // and not from a disabled command.
    Run(reader->SignWithCertificateCommand());
    NotificationItem* refused = Last(NotificationSeverity::Warning);
    ASSERT_NE(refused, nullptr);
    EXPECT_EQ(refused->Title(), QStringLiteral("The document could not be signed"));
    EXPECT_EQ(refused->Message(), Text("pdf.cert.encrypted"));
    EXPECT_EQ(dialogs_->dialogsShown, shown);
    EXPECT_EQ(reader->SelectedDocument()->History()->Count(), 1);
    EndReader(reader);
}

TEST_F(ReaderSigningTest, AHighlightAfterSigningKeepsTheSignatureValidButNoLongerWhole) {
    auto reader = StartReader();
    ASSERT_NE(Open(*reader, Manual("later.pdf")), nullptr);
    AnswerDialog({});
    Run(reader->SignWithCertificateCommand());
    // Without this, a signature that never covered the whole file would pass the check at the end.
    ASSERT_TRUE(Pdfsig(reader->SelectedDocument()->WorkingPath()).whole);

    pdfengine::PdfMark highlight;
    highlight.Kind = pdfengine::PdfMarkKind::Highlight;
    highlight.Page = 0;
    // Four corners as x, y pairs: upper left 100, 700, upper right 200, 700, lower left 100, 680,
    // lower right 200, 680. Left, Bottom, Right and Top below are the box around them and have to
    // agree.
    highlight.Quads = {100, 700, 200, 700, 100, 680, 200, 680};
    highlight.Left = 100;
    highlight.Bottom = 680;
    highlight.Right = 200;
    highlight.Top = 700;
    ASSERT_TRUE(WaitFor(reader->AddMarkAsync(highlight)));
    const PdfsigSays says = Pdfsig(reader->SelectedDocument()->WorkingPath());
    EXPECT_EQ(says.signatures, 1) << says.output;
    // Still valid means that the signed bytes were left as they are and the highlight was
    // appended; the bytes added after them are why the signature no longer covers the total
    // document.
    EXPECT_TRUE(says.valid) << says.output;
    EXPECT_TRUE(says.notWhole) << says.output;
    EndReader(reader);
}

TEST_F(ReaderSigningTest, OpeningASignedDocumentOffersTheCheck) {
    const fs::path file = dir_ / "files" / "signed.pdf";
    fs::create_directories(file.parent_path());
    // Signed without the reader and written before it starts, so the notice can only come from
    // opening the file.
    pdfengine::testing::WriteBytes(file, pdfengine::testing::SignSample("plain", pki.RsaSigner));
    auto reader = StartReader();
    ASSERT_NE(Open(*reader, file), nullptr);
    NotificationItem* notice = Last(NotificationSeverity::Info);
    ASSERT_NE(notice, nullptr);
    EXPECT_EQ(notice->Title(), QStringLiteral("Signatures in this document: 1"));
    EXPECT_EQ(notice->Message(), QStringLiteral("Check whether they are intact and trusted."));
    // The count is asserted first because the next lines index the first action.
    ASSERT_EQ(notice->Actions().size(), 1);
    EXPECT_EQ(notice->Actions()[0].Text(), QStringLiteral("Check signatures"));

    // The action runs the check.
    std::size_t rows = 0;
    dialogs_->dialogScript = [&rows](QObject* object) -> QCoro::Task<> {
        if (auto* list = qobject_cast<SignatureList*>(object))
            rows = static_cast<std::size_t>(list->Rows()->Count());
        co_return;
    };
    // Execute does not wait for the command, so the next line polls until the dialog has been
    // shown. A count of exactly 1 also proves that opening the document showed no dialog by
    // itself.
    notice->Actions()[0].GetCommand()->Execute({});
    EXPECT_TRUE(WaitUntil([&] { return dialogs_->dialogsShown == 1; }));
    EXPECT_EQ(rows, 1u);
    EndReader(reader);
}

}  // namespace
}  // namespace vantle::pdfvantle::testing
