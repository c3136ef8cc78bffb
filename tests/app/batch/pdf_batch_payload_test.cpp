// The batch payload's JSON as jobs store it, read back by the handler, and the in-memory password store.
#include "app/batch/pdf_batch_payload.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/batch/pdf_batch_secrets.h"

namespace vantle::pdfvantle {
namespace {

// Sets the action, inputs, output folder, suffix and the rule for existing files, and leaves the
// other members at the struct's defaults. Rename differs from the default Skip, so a writer that
// ignored Existing would show up in the expected text.
PdfBatchPayload Required(PdfBatchAction action) {
    PdfBatchPayload p;
    p.Action = action;
    p.Inputs = std::vector<std::string>{"/in/a.pdf", "/in/b.pdf"};
    p.OutputFolder = "/out";
    p.Suffix = "-wm";
    p.Existing = PdfBatchExisting::Rename;
    return p;
}

// Comparing the whole string fixes member names, order and defaults at once, because stored jobs
// depend on them. Action and Existing are written by name, while ImageFormat and Position stay
// numbers. Color is decimal, so 0x444444 appears as 4473924. Languages and Steps were never set
// and give null, whereas Text defaults to an empty string.
TEST(PdfBatchJson, WritesEveryMemberInOrderOnOneLine) {
    EXPECT_EQ(
        PdfBatchJson::Write(Required(PdfBatchAction::Watermark)),
        R"({"Action":"Watermark","Inputs":["/in/a.pdf","/in/b.pdf"],"OutputFolder":"/out","Suffix":"-wm",)"
        R"("Existing":"Rename","Level":1,"RemoveMetadata":false,"ImageFormat":0,"Dpi":150,"Quality":90,)"
        R"("Text":"","Position":0,"FontSize":10,"Color":4473924,"Opacity":1,"Rotation":0,"PrintIndex":0,)"
        R"("AllowCopy":true,"AllowEdit":true,"SecretKey":"","Languages":null,"Tesseract":"",)"
        R"("ModelFolder":"","OcrDpi":300,"Steps":null})");
    // Doubles in their shortest form, texts escaped to pure ASCII, a workflow's steps nested.
    PdfBatchPayload p = Required(PdfBatchAction::Compress);
    // 0.35 has no exact binary form, so the writer has to pick the shortest digits that read back
    // to the same double. A whole value such as 45 gets no decimal point.
    p.Opacity = 0.35;
    p.Rotation = 45;
    p.Text = "Entwurf <1/2> é";
    // An empty list has to be written as [], because null stands for a list that is absent and the
    // reader keeps the two apart.
    p.Inputs = std::vector<std::string>{};
    p.Steps = std::vector<PdfBatchPayload>{Required(PdfBatchAction::RotateLeft)};
    const std::string json = PdfBatchJson::Write(p);
    EXPECT_NE(json.find(R"("Text":"Entwurf \u003C1/2\u003E \u00E9")"), std::string::npos) << json;
    EXPECT_NE(json.find(R"("Opacity":0.35,"Rotation":45,)"), std::string::npos) << json;
    EXPECT_NE(json.find(R"("Inputs":[],)"), std::string::npos) << json;
    EXPECT_NE(json.find(R"("Steps":[{"Action":"RotateLeft",)"), std::string::npos) << json;
    // Plan() is worked out from Steps and the payload itself, so it must not be stored as a member
    // of its own.
    EXPECT_EQ(json.find("Plan"), std::string::npos);
    EXPECT_EQ(json.find('\n'), std::string::npos);
}

TEST(PdfBatchJson, ReadingCases) {
    // The four members besides Action, without braces, so that a case can put its own form of
    // Action in front.
    const std::string head = R"("Inputs":["/a.pdf"],"OutputFolder":"/o","Suffix":"-x","Existing":"Skip")";
    struct Case {
        std::string name;
        std::string json;
        // Empty when the read must fail.
        std::function<void(const PdfBatchPayload&)> check;
    };
    // Cases with a check must read, and those with an empty one must throw. The number cases sit
    // on the type's limits: Color takes 4294967295, the largest unsigned 32-bit value, while
    // OcrDpi refuses 4294967296, which would become 0 if it were cut to 32 bits.
    const std::vector<Case> cases = {
        {"only the five give the defaults", "{\"Action\":\"Compress\"," + head + "}",
         [](const PdfBatchPayload& p) {
             // Action and Existing are not set here because the JSON names their defaults,
             // Compress and Skip. Comparing whole payloads catches a default that differs between
             // the reader and the struct.
             PdfBatchPayload expected;
             expected.Inputs = std::vector<std::string>{"/a.pdf"};
             expected.OutputFolder = "/o";
             expected.Suffix = "-x";
             EXPECT_EQ(p, expected);
             EXPECT_TRUE(p.AllowCopy);
         }},
        {"action by number", "{\"Action\":5," + head + "}",
         [](const PdfBatchPayload& p) { EXPECT_EQ(p.Action, PdfBatchAction::Watermark); }},
        {"action number outside the members kept", "{\"Action\":42," + head + "}",
         [](const PdfBatchPayload& p) { EXPECT_EQ(static_cast<int>(p.Action), 42); }},
        {"existing by number", R"({"Existing":2})",
         [](const PdfBatchPayload& p) { EXPECT_EQ(p.Existing, PdfBatchExisting::Replace); }},
        {"absent required members read as null", R"({"Dpi":72.5})",
         [](const PdfBatchPayload& p) {
             // An enum has no absent state, so a missing Action falls back to Compress. Inputs,
             // OutputFolder and Suffix can be absent, and callers have to test them before use.
             EXPECT_EQ(p.Action, PdfBatchAction::Compress);
             EXPECT_FALSE(p.Inputs);
             EXPECT_FALSE(p.OutputFolder);
             EXPECT_FALSE(p.Suffix);
             EXPECT_EQ(p.Dpi, 72.5);
         }},
        {"unknown members and Plan skipped", R"({"Plan":[1,2],"Other":{"x":"y"},"Quality":7})",
         [](const PdfBatchPayload& p) { EXPECT_EQ(p.Quality, 7); }},
        {"null text stays absent", R"({"Text":null,"Languages":null,"Steps":null})",
         [](const PdfBatchPayload& p) {
             // An explicit null replaces the default empty string, so Text is absent here although
             // leaving the member out would give "".
             EXPECT_FALSE(p.Text);
             EXPECT_FALSE(p.Steps);
         }},
        {"empty steps plan the payload alone", R"({"Steps":[],"Action":"Flatten"})",
         [](const PdfBatchPayload& p) {
             // An empty step list counts as no steps: the plan is then the payload itself and
             // never empty. The size is asserted first because the next line indexes into the
             // plan.
             ASSERT_EQ(p.Plan().size(), 1u);
             EXPECT_EQ(p.Plan()[0], p);
         }},
        {"colour as an unsigned number", R"({"Color":4294967295})",
         [](const PdfBatchPayload& p) { EXPECT_EQ(p.Color, 0xFFFFFFFFu); }},
        {"number as a string", R"({"Dpi":"150"})", {}},
        {"integer as a string", R"({"Level":"1"})", {}},
        {"fraction for an integer", R"({"Quality":90.5})", {}},
        {"integer past 32 bits", R"({"OcrDpi":4294967296})", {}},
        {"negative colour", R"({"Color":-1})", {}},
        {"unknown action name", R"({"Action":"Shred"})", {}},
        {"action in another case", R"({"Action":"compress"})", {}},
        {"text as a number", R"({"Suffix":5})", {}},
        {"input that is no text", R"({"Inputs":[1]})", {}},
        {"null step", R"({"Steps":[null]})", {}},
        {"not an object", R"([1])", {}},
        {"comment", R"({"Level":1 /* x */})", {}},
        {"trailing comma", R"({"Level":1,})", {}},
        {"malformed", R"({"Level":)", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // An empty std::function converts to false, which is how a case states that its read must
        // throw.
        if (c.check) {
            const auto read = PdfBatchJson::Read(c.json);
            ASSERT_TRUE(read);
            c.check(*read);
        } else {
            EXPECT_THROW(PdfBatchJson::Read(c.json), JsonException);
        }
    }
    // The literal null is valid JSON, so it gives an empty result instead of an exception. Callers
    // have to handle both outcomes.
    EXPECT_FALSE(PdfBatchJson::Read("null"));
}

TEST(PdfBatchJson, StepsPastTheDepthLimitFailTheRead) {
    // Each round opens an object and an array, so 40 rounds nest 80 levels around the innermost
    // object. The brackets balance, which leaves depth as the reason for the failure.
    std::string json;
    for (int i = 0; i < 40; ++i) json += R"({"Steps":[)";
    json += "{}";
    for (int i = 0; i < 40; ++i) json += "]}";
    EXPECT_THROW(PdfBatchJson::Read(json), JsonException);
}

TEST(PdfBatchJson, AThreeStepWorkflowRoundTrips) {
    PdfBatchPayload compress = Required(PdfBatchAction::Compress);
    compress.Level = 3;
    compress.RemoveMetadata = true;
    PdfBatchPayload watermark = Required(PdfBatchAction::Watermark);
    watermark.Text = "CONFIDENTIAL {file} {n}/{total}";
    watermark.Opacity = 0.35;
    watermark.Rotation = 45;
    watermark.Color = 0xD63B3B;
    watermark.Position = 3;
    watermark.FontSize = 36.5;
    PdfBatchPayload ocr = Required(PdfBatchAction::Ocr);
    ocr.Languages = std::vector<std::string>{"eng", "deu"};
    ocr.Tesseract = "/usr/bin";
    ocr.ModelFolder = "/data/pdf/ocr/tessdata";
    ocr.OcrDpi = 200;
    // The job starts as a copy of its last step, so its own action is Ocr. The text form checked
    // at the end therefore begins with that action and the shared inputs.
    PdfBatchPayload job = ocr;
    // The value has the same shape as the keys PdfBatchSecrets::Keep returns, 32 lowercase hex
    // digits. The payload carries this key and not the passwords.
    job.SecretKey = "0123456789abcdef0123456789abcdef";
    job.Steps = std::vector<PdfBatchPayload>{compress, watermark, ocr};

    const auto read = PdfBatchJson::Read(PdfBatchJson::Write(job));
    ASSERT_TRUE(read);
    EXPECT_EQ(*read, job);
    // With steps present the plan holds just those steps. The job around them is not counted, so
    // the size is 3 and not 4.
    ASSERT_EQ(read->Plan().size(), 3u);
    EXPECT_EQ(read->Plan()[1], watermark);
    // Writing what was read gives the same text again, so a job that is loaded and stored once
    // more does not change.
    EXPECT_EQ(PdfBatchJson::Write(*read), PdfBatchJson::Write(job));
    EXPECT_NE(ToString(job).find("PdfBatchPayload { Action = Ocr, Inputs = [/in/a.pdf, /in/b.pdf]"),
              std::string::npos);
}

TEST(PdfBatchPayload, FinalActionsAreProtectAndExportImagesOnly) {
    // Walking the numbers instead of a list of names also catches an action that becomes final
    // unintentionally. The number is printed on failure.
    for (int a = 0; a <= 9; ++a) {
        const auto action = static_cast<PdfBatchAction>(a);
        EXPECT_EQ(PdfBatchPayload::IsFinal(action),
                  action == PdfBatchAction::Protect || action == PdfBatchAction::ExportImages)
            << a;
    }
}

// Two calls with equal passwords give two keys, so each caller owns its entry. Forgetting the
// first key therefore leaves the second one readable, as the later checks show.
TEST(PdfBatchSecrets, KeepsGetsAndForgets) {
    const std::string a = PdfBatchSecrets::Keep("in", "open", "owner");
    const std::string b = PdfBatchSecrets::Keep("in", "open", "owner");
    EXPECT_NE(a, b);
    EXPECT_EQ(a.size(), 32u);
    EXPECT_EQ(a.find_first_not_of("0123456789abcdef"), std::string::npos);
    EXPECT_EQ(PdfBatchSecrets::Get(a), (PdfBatchPasswords{"in", "open", "owner"}));
    EXPECT_FALSE(PdfBatchSecrets::Get(""));
    EXPECT_TRUE(PdfBatchSecrets::Forget(a));
    // Forget reports whether it removed something, so a second call with the same key returns
    // false and does not fail.
    EXPECT_FALSE(PdfBatchSecrets::Forget(a));
    EXPECT_FALSE(PdfBatchSecrets::Get(a));
    EXPECT_TRUE(PdfBatchSecrets::Get(b));
    // The store is reached through the class and not an object, so an entry left here would
    // outlive this test.
    PdfBatchSecrets::Forget(b);
}

}  // namespace
}  // namespace vantle::pdfvantle
