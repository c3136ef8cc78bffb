// The signature list's rows: every case of the derived texts as one table, local times in the zone of TZ
// against QLocale, the converters, and rows made from files signed here compared with what pdfsig says of
// the same files, the test root trusted by both sides and by neither.
#include "app/signing/signature_row.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QLocale>
#include <QTimeZone>
#include <ctime>
#include <functional>
#include <sstream>

#include "app/ocr/ocr_test_support.h"
#include "app/signing/bold_converter.h"
#include "app/signing/index_converter.h"
#include "common/errors.h"
#include "engine/signing/pdf_signature_validator.h"
#include "engine/signing/pdf_signer.h"
#include "engine/signing/signing_test_support.h"
#include "localization/localizer.h"
#include "support/run_tool.h"
#include "support/temp_dir.h"

namespace vantle::pdfvantle {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono;
using pdfengine::PdfRevocationStatus;
using pdfengine::PdfSignatureInfo;
using pdfengine::PdfSignatureStatus;
using pdfengine::PdfTime;
using testing::ProductTexts;
using vantle::testing::RunTool;
using vantle::testing::TempDir;

// 2009-06-15 13:45 at +02:00.
PdfTime Moment() {
    // The first member holds the instant in UTC, 11:45, and the second the offset it was noted
    // with. The signer's clock read 13:45, and a clock in Tokyo at +09:00 reads 20:45, so a row
    // that shows UTC or the stored offset instead of the local zone gives a different text.
    const auto utc = sys_days{year{2009} / 6 / 15} + hours{11} + minutes{45};
    return PdfTime{time_point_cast<vantle::Ticks>(utc), minutes{120}};
}

// The zone belongs to the whole process, so the fixture pins it for each test and puts it back
// afterwards. Tokyo differs from UTC and from the offset in Moment(), which makes a missing
// conversion visible.
class SignatureRowTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The value is copied into a string because the setenv that follows may make the pointer
        // from getenv invalid.
        if (const char* tz = std::getenv("TZ")) oldTz_ = tz;
        ::setenv("TZ", "Asia/Tokyo", 1);
        ::tzset();
    }
    // An unset TZ is restored by unsetting it, since an empty TZ is a different setting that
    // stands for UTC. The closing tzset makes the C library read the variable again.
    void TearDown() override {
        if (oldTz_)
            ::setenv("TZ", oldTz_->c_str(), 1);
        else
            ::unsetenv("TZ");
        ::tzset();
    }
    // 20:45 in Tokyo, in the English culture's patterns.
    static QString Full() {
        // The expectation is put together by QLocale rather than written out, because the patterns
        // come from Qt's locale data and their exact spelling may differ between Qt versions.
        const QLocale en(QStringLiteral("en"));
        return en.toString(QDate(2009, 6, 15), QLocale::LongFormat) + " " +
               en.toString(QTime(20, 45), QLocale::ShortFormat);
    }
    // The same instant with the short date pattern. The revocation text is expected in this form,
    // while the signing time and time stamp texts use the long one.
    static QString Short() {
        const QLocale en(QStringLiteral("en"));
        return en.toString(QDate(2009, 6, 15), QLocale::ShortFormat) + " " +
               en.toString(QTime(20, 45), QLocale::ShortFormat);
    }

    // Being a member, this is built before SetUp and before the rows, which the cases need because
    // they compare with English sentences.
    ProductTexts texts_{"en"};
    // Empty when TZ was not set at all, which TearDown must tell apart from a TZ set to an empty
    // text.
    std::optional<std::string> oldTz_;
};

// Each case takes a copy of one valid signature, changes only what its name says and checks the
// row made from it. To cover a new rule, add a case; the cases do not depend on each other's
// order.
TEST_F(SignatureRowTest, DerivesEveryTextFromTheCheckResult) {
    // Fields left alone here keep their defaults, and several cases rely on that: "no time"
    // expects no time stamp, no long-term text and no purpose from this very base.
    PdfSignatureInfo base;
    base.FieldName = "Signature1";
    base.Signer = "Alice";
    base.Status = PdfSignatureStatus::Valid;
    struct Case {
        const char* name;
        std::function<void(PdfSignatureInfo&)> change;
        std::function<void(const SignatureRow&)> check;
    };
    const std::vector<Case> cases{
        {"valid", [](auto&) {},
         [](const SignatureRow& r) {
             EXPECT_EQ(r.Status(), "Valid — unchanged and trusted");
             EXPECT_EQ(r.ToneBrush(), QColor("#16A34A"));
             EXPECT_EQ(r.ToneBrush().alpha(), 255);
         }},
        {"untrusted", [](auto& i) { i.Status = PdfSignatureStatus::ValidUntrusted; },
         [](const SignatureRow& r) {
             EXPECT_EQ(r.Status(), "Unchanged — but the certificate is not trusted on this computer");
             EXPECT_EQ(r.ToneBrush(), QColor("#D97706"));
         }},
        {"invalid", [](auto& i) { i.Status = PdfSignatureStatus::Invalid; },
         [](const SignatureRow& r) { EXPECT_EQ(r.ToneBrush(), QColor("#DC2626")); }},
        {"unsupported", [](auto& i) { i.Status = PdfSignatureStatus::Unsupported; },
         [](const SignatureRow& r) {
             EXPECT_EQ(r.Status(), "Not checked — a signature format this app does not check");
             // A status outside the enum gets the same grey, as the next case shows with the value
             // 9, so an unexpected number does not look like a good or a bad signature.
             EXPECT_EQ(r.ToneBrush(), QColor("#6B7280"));
         }},
        {"unknown status", [](auto& i) { i.Status = static_cast<PdfSignatureStatus>(9); },
         [](const SignatureRow& r) { EXPECT_EQ(r.ToneBrush(), QColor("#6B7280")); }},
        {"no signer", [](auto& i) { i.Signer.clear(); },
         [](const SignatureRow& r) { EXPECT_EQ(r.Signer(), "Signature1"); }},
        {"no time", [](auto&) {},
         [](const SignatureRow& r) {
             // A missing signing time gives an empty text, unlike the "?" that stands in for a
             // missing time inside a sentence.
             EXPECT_EQ(r.When(), "");
             EXPECT_FALSE(r.HasTimestamp());
             EXPECT_FALSE(r.HasLongTerm());
             EXPECT_FALSE(r.HasPurpose());
             // Pages count from 0 in the check result and from 1 in the text, so 0 becomes "On
             // page 1". The last case uses -1 for a signature without a page and expects an empty
             // text.
             EXPECT_EQ(r.Page(), "On page 1") << "page 0";
         }},
        {"signing time in the local zone", [](auto& i) { i.SigningTime = Moment(); },
         [](const SignatureRow& r) { EXPECT_EQ(r.When(), Full()); }},
        {"good time stamp without authority",
         [](auto& i) {
             // The authority stays empty on purpose: the sentence must still be complete, with "?"
             // in its place.
             i.TimestampTime = Moment();
             i.TimestampValid = true;
         },
         [](const SignatureRow& r) {
             EXPECT_EQ(r.Timestamp(), "Timestamp: " + Full() + ", confirmed by ?");
         }},
        {"bad time stamp",
         [](auto& i) {
             // TimestampValid is not set here, and that alone selects the sentence about a
             // mismatch. The time and the authority are still named in it.
             i.TimestampTime = Moment();
             i.TimestampAuthority = "TSA";
         },
         [](const SignatureRow& r) {
             EXPECT_EQ(r.Timestamp(), "Timestamp " + Full() + " from TSA does not match this signature");
         }},
        {"good revocation without time",
         [](auto& i) {
             // This flag opens the long-term text, and Revocation then selects the sentence.
             // RevocationTime is missing, so "?" fills the brackets.
             i.HasValidationData = true;
             i.Revocation = PdfRevocationStatus::Good;
         },
         [](const SignatureRow& r) {
             EXPECT_EQ(r.LongTerm(),
                       "Long-term validation: the stored revocation data (?) shows the certificates "
                       "were not revoked.");
             EXPECT_FALSE(r.IsRevoked());
         }},
        {"revoked",
         [](auto& i) {
             // The flag is needed besides the status: the next case sets Revoked alone and expects
             // no long-term text.
             i.HasValidationData = true;
             i.Revocation = PdfRevocationStatus::Revoked;
             i.RevocationTime = Moment();
         },
         [](const SignatureRow& r) {
             EXPECT_EQ(r.LongTerm(), "Long-term validation: a certificate of this signature was revoked (" +
                                         Short() + ").");
             EXPECT_TRUE(r.IsRevoked());
         }},
        {"no validation data", [](auto& i) { i.Revocation = PdfRevocationStatus::Revoked; },
         [](const SignatureRow& r) { EXPECT_FALSE(r.HasLongTerm()); }},
        {"unknown revocation",
         [](auto& i) {
             i.HasValidationData = true;
             // A number outside the enum must fall to the sentence that claims least, that the
             // stored data does not cover the certificates, and not to "not revoked".
             i.Revocation = static_cast<PdfRevocationStatus>(7);
         },
         [](const SignatureRow& r) {
             EXPECT_EQ(
                 r.LongTerm(),
                 "Long-term validation data is stored, but none of it covers this signature's certificates.");
         }},
        {"reason only", [](auto& i) { i.Reason = "Approval"; },
         [](const SignatureRow& r) { EXPECT_EQ(r.Purpose(), "Approval"); }},
        {"reason and location",
         [](auto& i) {
             // The separator appears only between two parts; the case before, with a reason alone,
             // expects no dot after it.
             i.Reason = "Approval";
             i.Location = "Berlin";
         },
         [](const SignatureRow& r) { EXPECT_EQ(r.Purpose(), "Approval · Berlin"); }},
        {"whole file wins",
         [](auto& i) {
             // Both flags are set to fix their order: covering the whole file is the stronger
             // statement and decides the text.
             i.CoversWholeFile = true;
             i.OnlyValidationDataAfter = true;
         },
         [](const SignatureRow& r) {
             EXPECT_EQ(r.Changes(), "Covers the whole file.");
             EXPECT_FALSE(r.ChangedAfter());
         }},
        {"only validation data after", [](auto& i) { i.OnlyValidationDataAfter = true; },
         [](const SignatureRow& r) { EXPECT_FALSE(r.ChangedAfter()); }},
        {"changed after, valid", [](auto&) {},
         [](const SignatureRow& r) {
             // With neither coverage flag set, the rest of the file counts as changed. The warning
             // also depends on the status, since the next case has the same flags on an invalid
             // signature and expects ChangedAfter to be false.
             EXPECT_TRUE(r.Changes().startsWith("The file was changed after this signature"));
             EXPECT_TRUE(r.ChangedAfter());
         }},
        {"changed after, invalid", [](auto& i) { i.Status = PdfSignatureStatus::Invalid; },
         [](const SignatureRow& r) { EXPECT_FALSE(r.ChangedAfter()); }},
        {"no page", [](auto& i) { i.Page = -1; }, [](const SignatureRow& r) { EXPECT_EQ(r.Page(), ""); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh copy for each case keeps one case's change out of the next.
        PdfSignatureInfo info = base;
        // The page is set before the change runs, so that the "no page" case can overwrite it with
        // -1.
        info.Page = 0;
        c.change(info);
        const SignatureRow row(info);
        c.check(row);
        EXPECT_EQ(row.Info(), info);
    }
    EXPECT_EQ(SignatureRow::Time(std::nullopt), "?");
}

TEST(ConverterTest, BoldAndIndexConvertAsTheirTablesSay) {
    EXPECT_EQ(BoldConverter::Convert(true), 600);
    // Only a variant that really holds the bool true gives 600. The number 1 and the text "true"
    // could be converted to true by QVariant, and must not be.
    for (const QVariant& value : {QVariant(false), QVariant(), QVariant(1), QVariant(QStringLiteral("true"))})
        EXPECT_EQ(BoldConverter::Convert(value), 400);
    EXPECT_THROW(BoldConverter::ConvertBack(600), NotSupportedException);

    struct Case {
        QVariant value;
        QVariant parameter;
        bool on;
    };
    // The value has to be an integer and the parameter a text that parses to the same number.
    // Blanks and a plus sign are accepted, so " +1 " matches 1, while the text "1" or the double
    // 1.0 as value, or the integer 1 as parameter, gives false.
    for (const Case& c : {Case{1, "1", true}, Case{1, " +1 ", true}, Case{-2, "-2", true},
                          Case{0, "1", false}, Case{1, "x", false}, Case{1, QVariant(), false},
                          Case{QStringLiteral("1"), "1", false}, Case{1.0, "1", false}, Case{1, 1, false}})
        EXPECT_EQ(IndexConverter::Convert(c.value, c.parameter), c.on)
            << c.value.toString().toStdString() << "/" << c.parameter.toString().toStdString();
    // Only switching on yields an index. Switching off, or a parameter that is no number, yields
    // nothing, which the member function passes on as an invalid QVariant, so a button being
    // released does not select anything.
    EXPECT_EQ(IndexConverter::ConvertBack(true, " 1"), 1);
    EXPECT_EQ(IndexConverter::ConvertBack(false, "1"), std::nullopt);
    EXPECT_EQ(IndexConverter::ConvertBack(true, "one"), std::nullopt);
    EXPECT_FALSE(IndexConverter().convertBack(false, "1").isValid());
}

// What pdfsig says of one signature, in its own words.
struct PdfsigView {
    std::string signer;
    bool valid = false;
    bool trusted = false;
    bool whole = false;
    std::string output;  // all pdfsig said, for failure messages
};
// Reads the tool's output line by line: a "Signature #" line opens a new view, and the lines after
// it fill in that view until the next one opens. Flags start as false and are set only by a
// matching sentence. The -no-ocsp option keeps the run from asking a responder over the network.
std::vector<PdfsigView> Pdfsig(const fs::path& file, const fs::path& nssdir) {
    const auto result = RunTool({"pdfsig", "-nssdir", "sql:" + nssdir.string(), "-no-ocsp", file.string()});
    std::vector<PdfsigView> views;
    std::istringstream lines(result.output);
    for (std::string line; std::getline(lines, line);) {
        if (line.starts_with("Signature #")) views.emplace_back().output = result.output;
        // Lines before the first signature are skipped, because back() on an empty vector is
        // undefined.
        if (views.empty()) continue;
        // The 32 is the length of the label searched for, including its final blank. Both must
        // change together, or the name is cut in the wrong place.
        if (auto at = line.find("Signer Certificate Common Name: "); at != std::string::npos)
            views.back().signer = line.substr(at + 32);
        if (line.find("Signature is Valid.") != std::string::npos) views.back().valid = true;
        if (line.find("Certificate is Trusted.") != std::string::npos) views.back().trusted = true;
        if (line.find("- Total document signed") != std::string::npos) views.back().whole = true;
    }
    return views;
}

TEST_F(SignatureRowTest, RowsAgreeWithPdfsigOnFilesSignedHere) {
    const auto& pki = pdfengine::testing::EnginePki();
    TempDir dir;
    // pdfsig's trust: an NSS database with the test root trusted, or an empty one.
    const fs::path trusting = dir / "trusting", empty = dir / "empty";
    for (const fs::path& db : {trusting, empty}) {
        fs::create_directories(db);
        // certutil creates its database in an existing folder, and the empty password keeps it
        // from prompting. The checks are ASSERTs because a comparison without these databases
        // would say nothing.
        ASSERT_EQ(RunTool({"certutil", "-N", "-d", "sql:" + db.string(), "--empty-password"}).exitCode, 0);
    }
    // The trust flags C,C,C make the root a trusted authority for each of the three NSS uses: TLS,
    // e-mail and object signing.
    ASSERT_EQ(RunTool({"certutil", "-A", "-d", "sql:" + trusting.string(), "-n", "root", "-t", "C,C,C", "-i",
                       pki.Root.Certificate.string()})
                  .exitCode,
              0);
    const auto once = pdfengine::testing::SignSample("plain", pki.RsaSigner);
    pdfengine::PdfSignRequest again;
    again.Page = 1;
    // The second signature is made over the bytes of the already signed file, so the first one
    // covers only an earlier part and its row must report a later change.
    const auto twice = pdfengine::PdfSigner::Sign(once, again, pki.Load(pki.RsaSigner), nullptr, std::nullopt,
                                                  pdfengine::testing::TestChain());
    // A signed byte changed: the reason's first letter, which parses the same.
    auto flipped = once;
    // The copy holds the same bytes at the same places, so a position found in the text is valid
    // in the byte vector too.
    const std::string text(once.begin(), once.end());
    const auto reason = text.find("(Approval)");
    // Without this stop a failed search would go on unnoticed: npos + 1 wraps to 0, and the file's
    // first byte would be overwritten.
    ASSERT_NE(reason, std::string::npos);
    // The index skips the bracket, so "(Approval)" becomes "(Bpproval)". The length stays the same
    // and the offsets in the file still hold; only the signed content differs.
    flipped[reason + 1] = 'B';

    for (const bool trust : {true, false}) {
        // This lives for one round of the loop, so the validator call below has to stay inside
        // that scope, matching the database that pdfsig is given.
        pdfengine::testing::ScopedTrust scoped(trust ? pdfengine::testing::TrustedRootFile()
                                                     : pdfengine::testing::NoRootFile());
        const std::vector<std::pair<std::string, pdfengine::PdfBytes>> files{
            {"once", once}, {"twice", twice}, {"flipped", flipped}};
        for (const auto& [name, bytes] : files) {
            SCOPED_TRACE(name + (trust ? ", trusted" : ", untrusted"));
            const fs::path file = dir / (name + ".pdf");
            pdfengine::testing::WriteBytes(file, bytes);
            const auto views = Pdfsig(file, trust ? trusting : empty);
            const auto infos = pdfengine::PdfSignatureValidator::Validate(bytes);
            // The rows are compared with the views by position, so unequal counts must end the
            // test before views[i] is read.
            ASSERT_EQ(views.size(), infos.size());
            for (std::size_t i = 0; i < infos.size(); ++i) {
                const SignatureRow row(infos[i]);
                EXPECT_EQ(row.Signer().toStdString(), views[i].signer) << i;
                // pdfsig judges the signature value; this poppler's NSS does not accept the test PKI's chain
                // ("Unknown issue with Certificate"), so trust is judged against the root the test set.
                const std::string expected = !views[i].valid               ? "pdf.sigs.invalid"
                                             : (trust || views[i].trusted) ? "pdf.sigs.valid"
                                                                           : "pdf.sigs.untrusted";
                // The signature value is judged before trust. The flipped file is therefore
                // invalid in both rounds, while "once" is valid in the first and untrusted in the
                // second.
                EXPECT_EQ(row.Status(), QString::fromStdString(Localizer::Current()->Get(expected)))
                    << i << "\n"
                    << views[i].output;
                // Only the last signature of a file covers all of it.
                EXPECT_EQ(row.Changes() == "Covers the whole file.", i + 1 == infos.size()) << i;
                // With two signatures, row 0 reports a change and row 1 does not. The untrusted
                // round expects the same, so missing trust does not hide the change.
                EXPECT_EQ(row.ChangedAfter(), i + 1 < infos.size());
            }
        }
    }
}

}  // namespace
}  // namespace vantle::pdfvantle
