// The certificate dialog's model with real certificates made by openssl: PKCS #12 files (also the old RC2
// kind), certificates that cannot sign, signing with the result through the engine's signer (checked by
// pdfsig and openssl), and the personal store as an NSS database made by certutil and pk12util.
#include "app/signing/certificate_sign_view_model.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>

#include "app/ocr/ocr_test_support.h"
#include "app/signing/personal_certificate_store.h"
#include "common/errors.h"
#include "core/async.h"
#include "engine/signing/pdf_signer.h"
#include "engine/signing/signing_test_support.h"
#include "support/run_tool.h"
#include "support/temp_dir.h"
#include "ui/shell/fake_dialog_service.h"

namespace vantle::pdfvantle {
namespace {

namespace fs = std::filesystem;
using pdfengine::PdfCertificate;
using pdfengine::testing::EnginePki;
using pdfengine::testing::OpenSsl;
using testing::ProductTexts;
using vantle::testing::FakeDialogService;
using vantle::testing::ReadFile;
using vantle::testing::RunTool;
using vantle::testing::TempDir;
using vantle::testing::WriteFile;

// Records a non-zero exit as a failed expectation, not a thrown error, so the caller still gets
// the output and its own checks run too. The first argument is the program and is read for the
// message, so the list must not be empty.
std::string RunOk(const std::vector<std::string>& arguments) {
    const auto result = RunTool(arguments);
    EXPECT_EQ(result.exitCode, 0) << arguments[0] << " " << (arguments.size() > 1 ? arguments[1] : "") << ": "
                                  << result.output;
    return result.output;
}

// A self-signed certificate with its key; extension is an -addext value or empty for none beyond the
// defaults (which have no key usage). fakeTime makes it at another time.
struct SelfSigned {
    fs::path Certificate, Key;
};
// Both paths are built from the name, so a second call with the same name in the same folder
// writes over the first pair. The key is left without a passphrase, because Export later hands it
// to openssl with no password for it.
SelfSigned MakeSelfSigned(const fs::path& dir, const std::string& name, const std::string& extension,
                          const std::string& fakeTime = {}) {
    SelfSigned made{dir / (name + ".crt"), dir / (name + ".key")};
    std::vector<std::string> arguments{"req",
                                       "-x509",
                                       "-newkey",
                                       "rsa:2048",
                                       "-nodes",
                                       "-keyout",
                                       made.Key.string(),
                                       "-out",
                                       made.Certificate.string(),
                                       "-subj",
                                       "/CN=" + name,
                                       "-days",
                                       "30"};
    if (!extension.empty()) arguments.insert(arguments.end(), {"-addext", extension});
    OpenSsl(arguments, fakeTime);
    return made;
}

// A PKCS #12 file of a certificate (and key, when given) with further certificates.
fs::path Export(const fs::path& out, const fs::path& certificate, const std::optional<fs::path>& key,
                const std::vector<fs::path>& more, const std::string& password, bool legacy = false) {
    // The prefix "pass:" is openssl's way to take the password straight from the command line. The
    // friendly name is the output's stem, so signer.pfx gives "signer".
    std::vector<std::string> arguments{"pkcs12", "-export",          "-in",      certificate.string(),
                                       "-out",   out.string(),       "-passout", "pass:" + password,
                                       "-name",  out.stem().string()};
    // Without a key the option -nokeys has to be there, or openssl would look for a private key in
    // the input and fail. The result is a file that opens with its password but holds nothing to
    // sign with.
    if (key)
        arguments.insert(arguments.end(), {"-inkey", key->string()});
    else
        arguments.push_back("-nokeys");
    // The further certificates are joined into one PEM file, since -certfile names a single file
    // and PEM may hold several blocks in a row. That file is named after the output and stays
    // beside it.
    if (!more.empty()) {
        std::string pem;
        for (const fs::path& file : more) pem += ReadFile(file);
        WriteFile(out.string() + ".chain.pem", pem);
        arguments.insert(arguments.end(), {"-certfile", out.string() + ".chain.pem"});
    }
    // OpenSSL 3 writes modern ciphers by default; this option makes it use the old ones, so the
    // reader's support for them is put to the test.
    if (legacy) arguments.push_back("-legacy");
    OpenSsl(arguments);
    return out;
}

// Gives the tests a folder of their own, dialogs that answer from set values, and a const
// reference to the engine's PKI, which they read but do not change.
class CertificateSignViewModelTest : public ::testing::Test {
protected:
    ProductTexts texts_{"en"};
    TempDir dir;
    FakeDialogService dialogs;
    const pdfengine::testing::TestPki& pki = EnginePki();

    QString Q(const fs::path& path) { return QString::fromStdString(path.string()); }
    // The two kinds get different file names, so a test can have both at once. Intermediate and
    // root go in along with the signer, which is why an opened file is expected to give a chain of
    // two.
    fs::path SignerFile(bool legacy = false) {
        return Export(dir / (legacy ? "legacy.p12" : "signer.pfx"), pki.RsaSigner.Certificate,
                      pki.RsaSigner.Key, {pki.Intermediate.Certificate, pki.Root.Certificate}, "right",
                      legacy);
    }
};

TEST_F(CertificateSignViewModelTest, AWrongPasswordShowsTheFailureAndTheRightOneAddsTheEntryOnTop) {
    // The second argument is a store folder that does not exist, so certificates of the user who
    // runs the tests cannot get into the list and the counts below start from zero.
    CertificateSignViewModel model(dialogs, dir / "no-store");
    EXPECT_TRUE(model.HasNoCertificates());
    EXPECT_FALSE(model.SignCommand()->CanExecute());
    EXPECT_EQ(model.Reasons(),
              (QStringList{"I approve this document", "I am the author of this document",
                           "I have reviewed this document", "I agree to the terms of this document"}));
    EXPECT_EQ(model.Reason(), "I approve this document");
    EXPECT_EQ(model.TimestampServer(), "http://timestamp.digicert.com");
    EXPECT_TRUE(model.Visible());
    const fs::path file = SignerFile();

    // The first opening of another file stays below the new one.
    const SelfSigned other = MakeSelfSigned(dir.Path(), "Other Signer", "keyUsage=nonRepudiation");
    // This entry is there so that the next file has something to be placed above, and so that a
    // failed opening has a list and a selection it could spoil.
    ASSERT_TRUE(model.LoadFile(Q(Export(dir / "other.p12", other.Certificate, other.Key, {}, "o")), "o"));
    ASSERT_EQ(model.Certificates()->Count(), 1);

    // A failed opening must keep both the entries and the selection, not just report the problem.
    EXPECT_FALSE(model.LoadFile(Q(file), "wrong"));
    EXPECT_EQ(model.Problem(), "The certificate file could not be opened: check the password.");
    EXPECT_EQ(model.Certificates()->Count(), 1) << "the list is unchanged";
    EXPECT_EQ(model.Selected()->Name(), "Other Signer");

    // The spy starts after the first file was added and the wrong password was tried, so its one
    // signal belongs to the opening below. That opening takes the list from one entry to two, so
    // the signal comes even though the property was already false.
    QSignalSpy noneChanged(&model, &CertificateSignViewModel::hasNoCertificatesChanged);
    ASSERT_TRUE(model.LoadFile(Q(file), "right"));
    EXPECT_EQ(model.Problem(), "");
    EXPECT_EQ(noneChanged.count(), 1);
    ASSERT_EQ(model.Certificates()->Count(), 2);
    auto* top = model.Certificates()->At<SigningCertificate>(0);
    // Pointers are compared: the selection has to be the very object in the list, not an equal
    // one.
    EXPECT_EQ(model.Selected(), top);
    // Loaded without its private key, which is enough here, since the thumbprint is taken from the
    // certificate alone.
    const PdfCertificate expected = pki.Load(pki.RsaSigner, false);
    EXPECT_EQ(top->Certificate().Thumbprint(), expected.Thumbprint());
    EXPECT_TRUE(top->Certificate().HasPrivateKey());
    ASSERT_EQ(top->Chain().size(), 2u);
    // A set is used because the order of the chain does not matter here. With the size of two
    // checked above, it also shows that the signer itself is not repeated in its chain.
    std::set<std::string> chain{top->Chain()[0].Thumbprint(), top->Chain()[1].Thumbprint()};
    EXPECT_EQ(chain, (std::set<std::string>{pki.Load(pki.Intermediate, false).Thumbprint(),
                                            pki.Load(pki.Root, false).Thumbprint()}));
    EXPECT_EQ(top->Name(), QString::fromStdString(expected.SubjectName()));
    // Only the start is compared, because the date that follows depends on when the PKI was made.
    EXPECT_TRUE(top->Details().startsWith("Issued by " + QString::fromStdString(expected.IssuerName()) +
                                          " · valid until "))
        << top->Details().toStdString();

    // Sign, then sign a document with the result: pdfsig finds a valid signature with the chain embedded.
    model.SetReason(QStringLiteral("My own reason"));
    // The command stores the chosen certificate and chain as the result; the document is signed
    // further down by the caller.
    model.SignCommand()->Execute();
    ASSERT_TRUE(model.Result());
    // Disposing comes before the signing on purpose: the entry's certificate is emptied, and the
    // result must still hold a usable key of its own. The reason has to survive as well, since the
    // caller reads it after the dialog has ended.
    model.Dispose();
    EXPECT_TRUE(top->Certificate().IsEmpty()) << "disposing lets go of the entries";
    EXPECT_TRUE(model.Result()->HasPrivateKey());
    EXPECT_EQ(model.Reason(), "My own reason");
    pdfengine::PdfSignRequest request;
    request.Reason = model.Reason().trimmed().toStdString();
    // The chain is handed over separately from the certificate. Without it the intermediate and
    // the root would not be embedded, and the search for the three subjects below would fail.
    const auto signedPdf =
        pdfengine::PdfSigner::Sign(pdfengine::testing::SampleToSign(), request, *model.Result(), nullptr,
                                   std::nullopt, model.ResultChain());
    const fs::path signedFile = dir / "signed.pdf";
    pdfengine::testing::WriteBytes(signedFile, signedPdf);
    EXPECT_NE(RunOk({"pdfsig", signedFile.string()}).find("Signature is Valid."), std::string::npos);
    // With -dump, pdfsig writes the signature into its working directory, so it is started through
    // env -C in an empty folder, where whatever turns up is the dump.
    fs::create_directories(dir / "dump");
    RunOk({"env", "-C", (dir / "dump").string(), "pdfsig", "-dump", signedFile.string()});
    fs::path dumped;
    // The document has one signature and so gives one file, which makes it enough to keep the last
    // path seen. If nothing was dumped the path stays empty and the assertion below stops the
    // test.
    for (const auto& entry : fs::directory_iterator(dir / "dump")) dumped = entry.path();
    ASSERT_FALSE(dumped.empty());
    // The dump is the signature's PKCS #7 data in DER form. Here -print_certs lists the subjects
    // of the embedded certificates and -noout leaves out their PEM text.
    const std::string certificates =
        RunOk({"openssl", "pkcs7", "-inform", "DER", "-in", dumped.string(), "-print_certs", "-noout"});
    for (const auto* entity : {&pki.RsaSigner, &pki.Intermediate, &pki.Root}) {
        const std::string subject = pki.Load(*entity, false).SubjectName();
        EXPECT_NE(certificates.find(subject), std::string::npos) << subject << "\n" << certificates;
    }
}

TEST_F(CertificateSignViewModelTest, OldPkcs12FilesOpenAndFilesThatCannotSignSaySo) {
    CertificateSignViewModel model(dialogs, dir / "no-store");
    // This entry stays in the list for the whole test, which is why each failing case below
    // expects a count of one and not zero.
    EXPECT_TRUE(model.LoadFile(Q(SignerFile(true)), "right")) << model.Problem().toStdString();
    EXPECT_TRUE(model.Selected()->Certificate().HasPrivateKey());

    // The two certificates differ in what they lack. This one will have a key but a usage that
    // does not cover signatures; the plain one has no usage at all and is exported once without
    // its key and once with it.
    const SelfSigned encipher = MakeSelfSigned(dir.Path(), "Encipher", "keyUsage=keyEncipherment");
    const SelfSigned plain = MakeSelfSigned(dir.Path(), "Plain", "");
    struct Case {
        fs::path file;
        std::string password;
        const char* problem;
    };
    const std::string bigFile = (dir / "huge.p12").string();
    {
        // Seeking past the end and writing one byte gives a file of MaxFileBytes + 11 bytes
        // without writing out its whole content, so the size limit is tested cheaply.
        std::ofstream huge(bigFile, std::ios::binary);
        huge.seekp(CertificateSignViewModel::MaxFileBytes + 10);
        huge << 'x';
    }
    const std::string signerBytes = ReadFile(SignerFile());
    // Half of a good file: the length given at its start promises more bytes than follow.
    WriteFile(dir / "truncated.p12", signerBytes.substr(0, signerBytes.size() / 2));
    std::string flipped = signerBytes;
    // Changes one byte in the middle and keeps the size, so the damage cannot be noticed from the
    // length. The XOR value is not zero, so the byte is sure to differ.
    flipped[flipped.size() / 2] ^= 0x5A;
    WriteFile(dir / "flipped.p12", flipped);
    // A bare certificate under a PKCS #12 name, so the content has to decide and not the file's
    // extension.
    WriteFile(dir / "foreign.p12", ReadFile(pki.RsaSigner.Certificate));
    // The two messages part the cases: this one means that the file was opened but its certificate
    // is unfit, the other that the file could not be opened at all, be it cut, damaged, foreign or
    // too big.
    const char* cannotSign =
        "This certificate cannot sign documents (no private key, or not allowed for signatures).";
    const char* failed = "The certificate file could not be opened: check the password.";
    // The first two cases are given the right password, so their refusal can only come from the
    // certificate. The model is reused throughout, so each case also has to replace the problem
    // text left by the one before.
    for (const Case& c :
         {Case{Export(dir / "encipher.p12", encipher.Certificate, encipher.Key, {}, "p"), "p", cannotSign},
          Case{Export(dir / "nokey.p12", plain.Certificate, std::nullopt, {}, "p"), "p", cannotSign},
          Case{dir / "truncated.p12", "right", failed}, Case{dir / "flipped.p12", "right", failed},
          Case{dir / "foreign.p12", "", failed}, Case{bigFile, "right", failed}}) {
        EXPECT_FALSE(model.LoadFile(Q(c.file), QString::fromStdString(c.password))) << c.file;
        EXPECT_EQ(model.Problem(), c.problem) << c.file;
        EXPECT_EQ(model.Certificates()->Count(), 1);
    }
    // The one without key usage signs.
    EXPECT_TRUE(model.LoadFile(Q(Export(dir / "plain.p12", plain.Certificate, plain.Key, {}, "p")), "p"));
    // The file was exported with no further certificates, so the chain is empty, and that does not
    // stop the certificate from being accepted.
    EXPECT_TRUE(model.Selected()->Chain().empty());
    EXPECT_EQ(model.Certificates()->Count(), 2);
}

TEST_F(CertificateSignViewModelTest, OpenFileUsesThePickerAndThePasswordAndCancelLeavesNoResult) {
    CertificateSignViewModel model(dialogs, dir / "no-store");
    // No file has been set on the fake dialogs yet, which stands for a user who closes the picker.
    // The command is asynchronous, so the test waits for it before looking at the model.
    WaitFor(model.OpenFileCommand()->ExecuteAsync());
    EXPECT_EQ(model.Problem(), "") << "a cancelled picker changes nothing";
    dialogs.filesToOpen = {Q(SignerFile())};
    // The password is a property of the model and must be set before the command runs, because the
    // picker supplies just the path.
    model.SetFilePassword(QStringLiteral("right"));
    WaitFor(model.OpenFileCommand()->ExecuteAsync());
    EXPECT_TRUE(model.HasCertificate());
    EXPECT_EQ(dialogs.lastFilters, CertificateSignViewModel::CertificateFilter());
    // Cancelling has to ask for the dialog to close exactly once and leave the result empty,
    // although a usable certificate is selected at this point.
    QSignalSpy closing(&model, &DialogViewModel::CloseRequested);
    model.CancelCommand()->Execute();
    EXPECT_EQ(closing.count(), 1);
    EXPECT_FALSE(model.Result());
    EXPECT_TRUE(model.ResultChain().empty());
}

// The personal store: an NSS database in a temporary HOME, made by certutil and pk12util.
class PersonalStoreTest : public CertificateSignViewModelTest {
protected:
    // The order of these members matters: db is built from home, and home from the folder in the
    // base class, which exists by then.
    fs::path home = dir / "home";
    fs::path db = home / ".pki" / "nssdb";
    std::optional<testing::ScopedVariable> homeVariable;

    // HOME has to point at the temporary folder before a model is made without a folder argument,
    // since the default store is looked up from it.
    void SetUp() override {
        fs::create_directories(db);
        homeVariable.emplace("HOME", QByteArray::fromStdString(home.string()));
    }
    // The prefix "sql:" chooses the SQLite form of an NSS database. Both branches keep certutil
    // from asking for a password at a terminal: one says that there is none, the other reads it
    // from a file.
    void MakeDatabase(const fs::path& folder, const std::string& password) {
        fs::create_directories(folder);
        if (password.empty()) {
            RunOk({"certutil", "-N", "-d", "sql:" + folder.string(), "--empty-password"});
        } else {
            WriteFile(dir / "dbpass", password + "\n");
            RunOk({"certutil", "-N", "-d", "sql:" + folder.string(), "-f", (dir / "dbpass").string()});
        }
    }
    // The certificate travels through a PKCS #12 file so that its key enters the database with it.
    // Two passwords are in play: -W opens that file, -K unlocks the database and is given only
    // when it has one.
    void Import(const fs::path& folder, const SelfSigned& made, const std::string& dbPassword = {}) {
        const fs::path file =
            Export(dir / (made.Certificate.stem().string() + ".p12"), made.Certificate, made.Key, {}, "p");
        std::vector<std::string> arguments{"pk12util", "-i", file.string(), "-d", "sql:" + folder.string(),
                                           "-W",       "p"};
        if (!dbPassword.empty()) arguments.insert(arguments.end(), {"-K", dbPassword});
        RunOk(arguments);
    }
    // Maps each file name to its content, so comparing two results shows a changed file as well as
    // an added or a removed one. It reads the folder itself and does not go into subfolders.
    static std::map<std::string, std::string> Files(const fs::path& folder) {
        std::map<std::string, std::string> files;
        for (const auto& entry : fs::directory_iterator(folder))
            files[entry.path().filename().string()] = ReadFile(entry.path());
        return files;
    }
};

TEST_F(PersonalStoreTest, ListsOnlyUnexpiredSigningCertificatesWithKeysAndChangesNothing) {
    MakeDatabase(db, "");
    Import(db, MakeSelfSigned(dir.Path(), "Store Signer", "keyUsage=digitalSignature"));
    // Made as if 400 days ago with a life of 30 days, so it ran out about 370 days before the
    // test. Its usage would allow signing, which leaves the date as the reason to skip it.
    Import(db, MakeSelfSigned(dir.Path(), "Expired Signer", "keyUsage=digitalSignature", "-400d"));
    Import(db, MakeSelfSigned(dir.Path(), "Encipher Only", "keyUsage=keyEncipherment"));
    Import(db, MakeSelfSigned(dir.Path(), "No Key Usage", ""));
    const SelfSigned bare = MakeSelfSigned(dir.Path(), "No Key", "keyUsage=digitalSignature");
    // With certutil -A just the certificate is added, so its key stays outside the database. The
    // usage is fit for signing, so the missing key alone must keep it off the list.
    RunOk({"certutil", "-A", "-d", "sql:" + db.string(), "-n", "bare", "-t", ",,", "-i",
           bare.Certificate.string()});
    // Taken after the tools have finished, so a difference later on can only come from the model's
    // reading.
    const auto before = Files(db);

    EXPECT_EQ(PersonalCertificateStore::DefaultFolder(), db);
    CertificateSignViewModel model(dialogs);
    QStringList names;
    for (QObject* entry : model.Certificates()->Items())
        names.append(static_cast<SigningCertificate*>(entry)->Name());
    // Sorted because the order in which the store yields its entries is not part of what is
    // tested.
    names.sort();
    EXPECT_EQ(names, (QStringList{"No Key Usage", "Store Signer"}));
    // Unlike with an opened file, nobody chose here: the model itself selects the first entry at
    // the start.
    EXPECT_EQ(model.Selected(), model.Certificates()->At<SigningCertificate>(0));
    EXPECT_TRUE(model.Selected()->Chain().empty());
    EXPECT_FALSE(model.HasNoCertificates());
    EXPECT_EQ(Files(db), before) << "the database is only read";

    // The store's key signs.
    model.SignCommand()->Execute();
    // The database has been compared by now, so signing comes last. It shows that the key read
    // from the store really works, not merely that one is reported.
    ASSERT_TRUE(model.Result());
    EXPECT_TRUE(model.ResultChain().empty());
    const auto signedPdf =
        pdfengine::PdfSigner::Sign(pdfengine::testing::SampleToSign(), {}, *model.Result());
    pdfengine::testing::WriteBytes(dir / "store-signed.pdf", signedPdf);
    EXPECT_NE(RunOk({"pdfsig", (dir / "store-signed.pdf").string()}).find("Signature is Valid."),
              std::string::npos);
}

TEST_F(PersonalStoreTest, AProtectedOrMissingDatabaseListsNothing) {
    MakeDatabase(db, "db-secret");
    // The certificate itself is fit for signing, so the empty list below is due to the database's
    // password. Reading must come back empty, without throwing or waiting for input.
    Import(db, MakeSelfSigned(dir.Path(), "Guarded", "keyUsage=digitalSignature"), "db-secret");
    const auto before = Files(db);
    EXPECT_TRUE(PersonalCertificateStore::Read(db).empty());
    EXPECT_TRUE(CertificateSignViewModel(dialogs).HasNoCertificates());
    EXPECT_EQ(Files(db), before);
    // The same call with the folder gone: a missing store counts as an empty one, and looking for
    // it must not make a new database.
    fs::remove_all(db);
    EXPECT_TRUE(PersonalCertificateStore::Read(db).empty());
    EXPECT_FALSE(fs::exists(db)) << "nothing is created";
}

// The same signer is loaded with and without its key, so the key is the one difference between the
// first two checks. An empty certificate must give false too, not an error.
TEST(CanSignTest, NeedsAKeyAndASigningUsageWhenThereIsAnyUsage) {
    const auto& pki = EnginePki();
    EXPECT_TRUE(CertificateSignViewModel::CanSign(pki.Load(pki.RsaSigner)));
    EXPECT_FALSE(CertificateSignViewModel::CanSign(pki.Load(pki.RsaSigner, false)));
    EXPECT_FALSE(CertificateSignViewModel::CanSign(PdfCertificate()));
}

}  // namespace
}  // namespace vantle::pdfvantle
