/*
 * Tests the update path end to end: fetching a signed feed, choosing a release from it, and
 * downloading the package it names. The network tests run a real HTTP client against a loopback
 * server. They publish a feed and its detached signature first, then build a checker that knows
 * the matching public key. The release choice tests skip the network and hand parsed feed text
 * straight to Select. The download tests skip the feed and build the offer themselves, so a
 * failure points at one stage. The signing keys are shared by a whole suite, while servers and
 * folders belong to one test or one table row.
 */
#include "core/updates/update_checker.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <memory>
#include <thread>

#include "common/json.h"
#include "core/async.h"
#include "loopback_http_server.h"
#include "support/temp_dir.h"
#include "update_test_support.h"

namespace vantle {
namespace {

using testing::CatchUpdateException;
using ::testing::HasSubstr;
using testing::LoopbackHttpServer;
using testing::ReadFile;
using testing::RunToolChecked;
using testing::SigningKey;
using ::testing::StartsWith;
using testing::TempDir;
using testing::WriteFile;

// The version taken as running. Parts that are not given are -1, and a missing third part compares
// like 0: a release 1.5.0 is not newer than this 1.5.
const ProductVersion kCurrent{1, 5, -1, -1};

// Hashes through the openssl tool, so the expected checksum does not come from the code under
// test. With -r the line starts with the digest, 32 bytes written as 64 hex digits, and the file
// name behind it is cut off. Each call overwrites the same input file, so calls sharing a folder
// must not overlap.
std::string Sha256Of(const TempDir& temp, const std::string& bytes) {
    WriteFile(temp / "hash-input", bytes);
    std::string line = RunToolChecked({"openssl", "dgst", "-sha256", "-r", (temp / "hash-input").string()});
    return line.substr(0, 64);
}

// The releases text is pasted between the brackets unchecked: callers join several releases with
// commas themselves and can pass deliberately wrong JSON. The schema and product parameters exist
// for the feeds that must be rejected.
std::string FeedJson(const std::string& releases, int schema = 1, const std::string& product = "pdf-vantle") {
    return R"({"schema": )" + std::to_string(schema) + R"(, "product": ")" + product +
           R"(", "stores": {"snap": "folvary"}, "releases": [)" + releases + "]}";
}

// Uses lstat, so a symbolic link reports its own mode and not its target's. The mask keeps the
// set-id and sticky bits too, so a comparison with 0700 also fails if one of those is set.
unsigned ModeOf(const std::filesystem::path& path) {
    struct stat info {};
    EXPECT_EQ(::lstat(path.c_str(), &info), 0);
    return info.st_mode & 07777;
}

// GoogleTest builds a new fixture object for each test, which gives every test its own server and
// folder. Only the static keys carry over from test to test, and no test may change them.
class UpdateCheckerTest : public ::testing::Test {
protected:
    // Runs once per suite, not per test. UpdateDownloadTest inherits it, so it runs again for that
    // suite and the static pointers are set anew before its first test.
    static void SetUpTestSuite() {
        keyFolder_ = new TempDir();
        releaseKey_ = new SigningKey(keyFolder_->Path(), "release");
        otherKey_ = new SigningKey(keyFolder_->Path(), "other");
    }
    // Deletes in reverse order of creation: the keys were built on the folder's path, so the
    // folder goes last.
    static void TearDownTestSuite() {
        delete otherKey_;
        delete releaseKey_;
        delete keyFolder_;
    }

    // The default key list is evaluated at each call, not at declaration, so it reads releaseKey_
    // after the suite's set-up has filled it. Call this only from within a test.
    UpdateChecker MakeChecker(HttpClientOptions options = {},
                              std::vector<PublicKeyBytes> keys = {releaseKey_->PublicKey()}) {
        return UpdateChecker(std::make_shared<HttpClient>(options), server_.Url("/updates.json"),
                             "pdf-vantle", kCurrent, InstallChannel::LinuxDeb, std::move(keys));
    }

    // Serves the feed with a signature by the release key, which ends in a line feed as written by hand.
    void Publish(const std::string& feed) {
        // The very string that is signed is also served. The signature covers the bytes, so
        // reformatting the JSON between these two lines would make every check fail.
        server_.Serve("/updates.json", feed);
        server_.Serve("/updates.json.sig", releaseKey_->Sign(feed) + "\n");
    }

    // One release of the given version with a package served by the test server.
    std::string Release(const std::string& version, const std::string& path, const std::string& body) {
        // Only the address is built here. The body goes into the checksum and the size but is not
        // served, which is enough for tests that check the feed and never download.
        return R"({"version": ")" + version + R"(", "date": "2026-03-01", "mandatory": false,
                   "notes": {"en": "Fixes.", "de": "Korrekturen."},
                   "files": {"linux-deb": {"url": ")" +
               server_.Url(path) + R"(", "sha256": ")" + Sha256Of(temp_, body) + R"(", "size": )" +
               std::to_string(body.size()) + "}}}";
    }

    static TempDir* keyFolder_;
    static SigningKey* releaseKey_;
    static SigningKey* otherKey_;
    LoopbackHttpServer server_;
    TempDir temp_;
};

TempDir* UpdateCheckerTest::keyFolder_ = nullptr;
SigningKey* UpdateCheckerTest::releaseKey_ = nullptr;
SigningKey* UpdateCheckerTest::otherKey_ = nullptr;

TEST_F(UpdateCheckerTest, CheckAsyncReturnsTheOfferOfASignedFeed) {
    const std::string package = "package bytes";
    Publish(FeedJson(Release("1.6", "/dl/folvary_1.6_amd64.deb", package)));
    auto checker = MakeChecker();

    auto offer = WaitFor(checker.CheckAsync());

    ASSERT_TRUE(offer.has_value());
    // The feed says 1.6 and the offer holds 1.6.0: the missing third part becomes 0, while the
    // fourth stays -1 and is left out of the text.
    EXPECT_EQ(offer->Version, (ProductVersion{1, 6, 0, -1}));
    EXPECT_EQ(offer->VersionText(), "1.6.0");
    EXPECT_FALSE(offer->Mandatory);
    EXPECT_EQ(offer->Date, "2026-03-01");
    // The release has notes for "de" and "en" only, so "de-AT" falls back to its language before
    // English is considered.
    EXPECT_EQ(offer->NotesFor("de-AT"), "Korrekturen.");
    EXPECT_EQ(offer->File.Url, server_.Url("/dl/folvary_1.6_amd64.deb"));
    EXPECT_EQ(offer->File.Size, static_cast<std::int64_t>(package.size()));
    EXPECT_EQ(server_.RequestCount("/updates.json.sig"), 1);
}

TEST_F(UpdateCheckerTest, FeedAndSignatureSizeLimitsHoldAtTheBoundary) {
    struct Case {
        const char* name;
        std::size_t feedSize;
        std::size_t signatureSize;
        bool accepted;
    };
    // A size of 0 leaves that part at its natural length. Each limit is tried at the last accepted
    // size and one byte above it, with the other part kept small so that only one limit can be the
    // cause.
    const Case cases[] = {
        {"feed of exactly 1 MiB", UpdateChecker::MaxFeedBytes, 0, true},
        {"feed one byte over", UpdateChecker::MaxFeedBytes + 1, 0, false},
        {"signature of exactly 4096 bytes", 0, UpdateChecker::MaxSignatureBytes, true},
        {"signature one byte over", 0, UpdateChecker::MaxSignatureBytes + 1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string feed = FeedJson(Release("1.6", "/p.deb", "x"));
        if (c.feedSize) feed.resize(c.feedSize, ' ');  // trailing blanks keep it valid JSON
        // Signed after the padding, so the signature matches the padded feed and the accepted case
        // can pass. Signing before it would turn the boundary case into a signature failure.
        std::string signature = releaseKey_->Sign(feed);
        // Pads with line feeds because the checker must still read the signature with blank space
        // behind it; other filler would damage the Base64 text.
        if (c.signatureSize) signature.resize(c.signatureSize, '\n');
        server_.Serve("/updates.json", feed);
        server_.Serve("/updates.json.sig", signature);
        auto checker = MakeChecker();
        if (c.accepted) {
            EXPECT_TRUE(checker.Check().has_value());
        } else {
            // A signature that is too long is reported with the same kind and text as a feed that
            // is too long, not as a bad signature.
            auto e = CatchUpdateException([&] { checker.Check(); });
            EXPECT_EQ(e.Failure(), UpdateFailure::BadFeed);
            EXPECT_STREQ(e.what(), "The update feed is too large.");
        }
    }
}

TEST_F(UpdateCheckerTest, SignatureFailures) {
    const std::string feed = FeedJson(Release("1.6", "/p.deb", "x"));
    struct Case {
        const char* name;
        std::optional<std::string> signature;  // nullopt: not served
        std::string servedFeed;
        UpdateFailure failure;
    };
    // Cutting the Base64 at 20 characters leaves five whole groups, which decode to 15 bytes:
    // readable text, but too short for a signature. The feed with one added blank is still the
    // same JSON, so only the signature check over the raw bytes can notice the change. A missing
    // signature counts as a network failure because the request for it is answered with 404.
    const Case cases[] = {
        {"not Base64", std::string("this is not base64!"), feed, UpdateFailure::BadSignature},
        {"truncated Base64", releaseKey_->Sign(feed).substr(0, 20), feed, UpdateFailure::BadSignature},
        {"signed by an untrusted key", otherKey_->Sign(feed), feed, UpdateFailure::BadSignature},
        {"feed changed after signing", releaseKey_->Sign(feed), feed + " ", UpdateFailure::BadSignature},
        {"signature missing", std::nullopt, feed, UpdateFailure::Network},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new server for each row: on a shared one, the signature of an earlier row would still
        // be served in the row that needs it missing.
        LoopbackHttpServer server;
        server.Serve("/updates.json", c.servedFeed);
        if (c.signature) server.Serve("/updates.json.sig", *c.signature);
        UpdateChecker checker(std::make_shared<HttpClient>(), server.Url("/updates.json"), "pdf-vantle",
                              kCurrent, InstallChannel::LinuxDeb,
                              std::vector<PublicKeyBytes>{releaseKey_->PublicKey()});
        auto e = CatchUpdateException([&] { checker.Check(); });
        EXPECT_EQ(e.Failure(), c.failure);
        if (c.failure == UpdateFailure::BadSignature) {
            EXPECT_STREQ(e.what(), "The update feed's signature is not valid.");
        } else {
            EXPECT_THAT(e.what(), StartsWith("Could not reach 127.0.0.1: "));
            ASSERT_TRUE(e.InnerException());
            // The status code is only on the inner exception, which has to be thrown again to
            // reach its type. If it is of another type, it escapes this block and fails the test.
            try {
                std::rethrow_exception(e.InnerException());
            } catch (const HttpRequestException& inner) {
                EXPECT_EQ(inner.StatusCode(), 404);
            }
        }
    }
}

TEST_F(UpdateCheckerTest, AnyTrustedKeyMayHaveSigned) {
    Publish(FeedJson(Release("1.6", "/p.deb", "x")));
    // The key that did not sign comes first, so the check passes only if the checker goes on to
    // the next key after a mismatch.
    EXPECT_TRUE(MakeChecker({}, {otherKey_->PublicKey(), releaseKey_->PublicKey()}).Check().has_value());
    // A key that is not a key at all is a fault of the caller, not a failed signature.
    EXPECT_THROW(MakeChecker({}, {PublicKeyBytes{1, 2, 3}}).Check(), InvalidDataException);
}

TEST_F(UpdateCheckerTest, FeedsForAnotherProductOrFormatOrUnreadableAreBadFeeds) {
    const std::string release = Release("1.6", "/p.deb", "x");
    struct Case {
        const char* name;
        std::string feed;
        const char* message;
    };
    // JSON that parses to null counts as a foreign feed, while text that is cut short or has a
    // value of the wrong type counts as unreadable. The product id is compared with regard to
    // letter case.
    const Case cases[] = {
        {"schema 2", FeedJson(release, 2), "The update feed is for another product or format."},
        {"product in other letter case", FeedJson(release, 1, "PDF-Vantle"),
         "The update feed is for another product or format."},
        {"JSON null", "null", "The update feed is for another product or format."},
        {"not JSON", "{\"schema\": 1, ", "The update feed could not be read."},
        {"schema as text", R"({"schema": "1", "product": "pdf-vantle"})",
         "The update feed could not be read."},
        {"size as text", FeedJson(R"({"version": "1.6", "files": {"linux-deb": {"size": "12"}}})"),
         "The update feed could not be read."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Even the broken feeds get a valid signature. Without it the check would end with
        // BadSignature and never get to the content.
        Publish(c.feed);
        auto checker = MakeChecker();
        auto e = CatchUpdateException([&] { checker.Check(); });
        EXPECT_EQ(e.Failure(), UpdateFailure::BadFeed);
        EXPECT_STREQ(e.what(), c.message);
    }
}

TEST_F(UpdateCheckerTest, ATimeOutIsANetworkFailureAndAStopRequestACancellation) {
    const std::string feed = FeedJson(Release("1.6", "/p.deb", "x"));
    // The answer is held back for five seconds, far longer than either half of the test is willing
    // to wait. No signature is served, because neither check gets past the feed.
    server_.Serve("/updates.json", LoopbackHttpServer::Response{200, feed, {}, std::chrono::seconds(5)});

    HttpClientOptions quick;
    quick.timeout = std::chrono::milliseconds(300);
    auto e = CatchUpdateException([&] { MakeChecker(quick).Check(); });
    EXPECT_EQ(e.Failure(), UpdateFailure::Network);
    EXPECT_THAT(e.what(), HasSubstr("timed out"));

    std::stop_source stop;
    // Check blocks this thread, so the stop request has to come from another one. The thread is
    // declared after the stop source and therefore joined before the source is destroyed.
    std::jthread canceller([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        stop.request_stop();
    });
    auto started = std::chrono::steady_clock::now();
    EXPECT_THROW(MakeChecker().Check(stop.get_token()), OperationCanceledException);
    // Three seconds lie below the server's five, so passing shows that the stop request ended the
    // wait and not the arrival of the answer.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(3));
}

TEST(UpdateKeysTest, TheBuiltInKeyIsAnEcP256PublicKey) {
    // The sizes fit together: 124 Base64 characters are 31 groups of three bytes, 93 in all, and
    // two padding signs take that down to the 91 bytes expected below. That is the length of a DER
    // public key on P-256 with an uncompressed point.
    ASSERT_EQ(UpdateKeys::ReleaseKey1.size(), 124u);
    ASSERT_EQ(UpdateKeys::Trusted().size(), 1u);
    const PublicKeyBytes& key = UpdateKeys::Trusted().front();
    EXPECT_EQ(key.size(), 91u);
    TempDir temp;
    WriteFile(temp / "key.der", std::string(key.begin(), key.end()));
    EXPECT_THAT(RunToolChecked({"openssl", "pkey", "-pubin", "-inform", "DER", "-in", (temp / "key.der").string(),
                         "-text", "-noout"}),
                HasSubstr("prime256v1"));
    // It checks signatures without failing: nothing signed these bytes.
    const std::string data = "{}";
    // 86 letters and two padding signs decode to 64 bytes, the length of a P-256 signature written
    // as two 32-byte numbers. The length is right, so the answer must be a plain false and not an
    // exception.
    EXPECT_FALSE(UpdateKeys::Verify({reinterpret_cast<const std::uint8_t*>(data.data()), data.size()},
                                    std::string(86, 'A') + "==", UpdateKeys::Trusted()));
}

// Release choice on its own: a checker on an HTTPS feed, which Select never contacts.
class UpdateSelectionTest : public ::testing::Test {
protected:
    // The host matters even though it is never contacted: packages are accepted or refused by
    // comparing their host with this one.
    static constexpr const char* kFeed = "https://updates.folvary.test/folvary/download/updates.json";

    // The size is passed as text and pasted in as a bare number. The defaults form a usable file,
    // so a case spells out only the value it wants to spoil.
    static std::string File(const std::string& url, const std::string& sha = std::string(64, 'a'),
                            const std::string& size = "100") {
        return R"({"url": ")" + url + R"(", "sha256": ")" + sha + R"(", "size": )" + size + "}";
    }
    static std::string Release(const std::string& version, bool mandatory, const std::string& files) {
        return R"({"version": ")" + version + R"(", "mandatory": )" + (mandatory ? "true" : "false") +
               R"(, "files": {)" + files + "}}";
    }

    // The key list is empty because Select works on a feed that is already parsed and checks no
    // signature.
    UpdateChecker checker_{
        std::make_shared<HttpClient>(), kFeed, "pdf-vantle", kCurrent, InstallChannel::LinuxDeb,
        std::vector<PublicKeyBytes>{}};
};

TEST_F(UpdateSelectionTest, ChoosesTheNewestInstallableReleaseWithTheMandatoryRule) {
    const std::string ok = "https://updates.folvary.test/p/";
    struct Case {
        const char* name;
        std::string releases;
        std::optional<std::string> versionText;  // nullopt: no offer
        bool mandatory;
        std::string url;
    };
    // In the first case 1.8 is the newest but lies on a foreign host, so it is neither offered nor
    // counted as mandatory. That leaves 1.7, and it becomes mandatory through 1.6, which counts
    // although it has no file for this channel. In the checksum case 1.9 fails on its 63 digits
    // and 1.8 on its zero size, so the choice falls back to 1.7. A version needs two to four
    // numeric parts, which is why "2", "v2.1" and "2.1.0.0.1" yield no offer.
    const Case cases[] = {
        {"mandatory without a file counts, mandatory on a foreign host does not",
         Release("1.6", true, R"("linux-rpm": )" + File(ok + "1.6.rpm")) + "," +
             Release("1.7", false, R"("linux-deb": )" + File(ok + "1.7.deb")) + "," +
             Release("1.8", true, R"("linux-deb": )" + File("https://mirror.other.test/1.8.deb")),
         "1.7.0", true, ok + "1.7.deb"},
        {"2.0 and 2.0.0 are equal and keep their feed order",
         Release("2.0", false, R"("linux-deb": )" + File(ok + "a.deb")) + "," +
             Release("2.0.0", false, R"("linux-deb": )" + File(ok + "b.deb")),
         "2.0.0", false, ok + "a.deb"},
        {"a fourth part is dropped", Release("2.0.0.5", false, R"("linux-deb": )" + File(ok + "c.deb")),
         "2.0.0", false, ok + "c.deb"},
        {"unparsable versions are invisible",
         Release("2", false, R"("linux-deb": )" + File(ok + "a.deb")) + "," +
             Release("v2.1", false, R"("linux-deb": )" + File(ok + "b.deb")) + "," +
             Release("2.1.0.0.1", false, R"("linux-deb": )" + File(ok + "c.deb")) + "," +
             Release("-2.1", false, R"("linux-deb": )" + File(ok + "d.deb")),
         std::nullopt, false, ""},
        {"the running version is not newer", Release("1.5.0", true, R"("linux-deb": )" + File(ok + "a.deb")),
         std::nullopt, false, ""},
        {"a 63-digit checksum or a zero size makes a file unusable",
         Release("1.9", false, R"("linux-deb": )" + File(ok + "a.deb", std::string(63, 'a'))) + "," +
             Release("1.8", false, R"("linux-deb": )" + File(ok + "b.deb", std::string(64, 'a'), "0")) + "," +
             Release("1.7", false, R"("linux-deb": )" + File(ok + "c.deb")),
         "1.7.0", false, ok + "c.deb"},
        {"an older mandatory release makes the newest mandatory",
         Release("1.6", true, R"("linux-deb": )" + File(ok + "a.deb")) + "," +
             Release("1.9", false, R"("linux-deb": )" + File(ok + "b.deb")),
         "1.9.0", true, ok + "b.deb"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto offer = checker_.Select(ReadUpdateFeed(FeedJson(c.releases)));
        ASSERT_EQ(offer.has_value(), c.versionText.has_value());
        // The assertion above has already compared presence with the expectation, so no offer here
        // means that none was wanted.
        if (!offer) continue;
        EXPECT_EQ(offer->VersionText(), *c.versionText);
        EXPECT_EQ(offer->Mandatory, c.mandatory);
        EXPECT_EQ(offer->File.Url, c.url);
    }
}

TEST_F(UpdateSelectionTest, PackageHostRules) {
    const std::string packagesHost = UpdateKeys::PackagesHost();
    // The same rules with the feed itself on loopback. This is what makes plain HTTP to loopback
    // acceptable; the HTTPS feed must refuse it.
    UpdateChecker loopback(std::make_shared<HttpClient>(), "http://127.0.0.1:8080/updates.json", "pdf-vantle",
                           kCurrent, InstallChannel::LinuxDeb, std::vector<PublicKeyBytes>{});
    struct Case {
        const UpdateChecker* checker;
        std::string url;
        bool allowed;
    };
    // A subdomain counts as the feed's host only behind a dot: "cdn.updates..." passes, while
    // "evilupdates..." merely ends in the same letters and does not. The port is not compared, so
    // a feed on 8080 may name a package on 9000. The packages host is accepted for both feeds, but
    // only over HTTPS.
    const Case cases[] = {
        {&checker_, "https://updates.folvary.test/p.deb", true},
        {&checker_, "https://UPDATES.folvary.test/p.deb", true},
        {&checker_, "https://cdn.updates.folvary.test/p.deb", true},
        {&checker_, "https://evilupdates.folvary.test/p.deb", false},
        {&checker_, "https://" + packagesHost + "/folvary/p.deb", true},
        {&checker_, "https://other.test/p.deb", false},
        {&checker_, "http://updates.folvary.test/p.deb", false},
        {&checker_, "http://" + packagesHost + "/p.deb", false},
        {&checker_, "http://127.0.0.1/p.deb", false},
        {&checker_, "ftp://updates.folvary.test/p.deb", false},
        {&checker_, "/relative/p.deb", false},
        {&loopback, "http://127.0.0.1:9000/p.deb", true},
        {&loopback, "http://other.test/p.deb", false},
        {&loopback, "https://" + packagesHost + "/p.deb", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        // The checksum and the size are valid in each row, upper-case hex digits included, so the
        // address alone decides the result.
        EXPECT_EQ(c.checker->IsAllowed(UpdateFile{c.url, std::string(64, 'A'), 1}), c.allowed);
    }
}

TEST(UpdateFeedAddressTest, TheFeedMustBeHttpsOrLoopbackHttp) {
    struct Case {
        const char* feed;
        bool usable;
    };
    // Loopback is accepted by number, by name and as IPv6, with or without a port. Plain HTTP to
    // another host, other schemes and a relative address are refused.
    const Case cases[] = {
        {"https://updates.folvary.test/updates.json", true},
        {"http://127.0.0.1:1/updates.json", true},
        {"http://localhost/updates.json", true},
        {"http://[::1]:80/updates.json", true},
        {"http://example.com/updates.json", false},
        {"ftp://updates.folvary.test/u.json", false},
        {"file:///tmp/updates.json", false},
        {"mailto:updates@folvary.test", false},
        {"updates.json", false},
    };
    auto http = std::make_shared<HttpClient>();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.feed);
        // Builds a checker and drops it at once: the address is examined by the constructor,
        // before a request is made.
        auto make = [&] { UpdateChecker(http, c.feed, "pdf-vantle", kCurrent, InstallChannel::LinuxDeb); };
        if (c.usable) {
            EXPECT_NO_THROW(make());
            continue;
        }
        // Caught by hand because the message and the parameter name are checked too, which
        // EXPECT_THROW cannot do. Without the ADD_FAILURE, a constructor that accepts the address
        // would pass unnoticed.
        try {
            make();
            ADD_FAILURE() << "accepted";
        } catch (const ArgumentException& e) {
            EXPECT_STREQ(e.what(), "The update feed must use HTTPS.");
            EXPECT_EQ(e.ParamName(), "feed");
        }
    }
    try {
        // The feed address is a valid one, so the missing client is the only possible reason for
        // the exception.
        UpdateChecker(nullptr, "https://x.test/u.json", "pdf-vantle", kCurrent, InstallChannel::LinuxDeb);
        ADD_FAILURE() << "accepted a missing client";
    } catch (const ArgumentNullException& e) {
        EXPECT_EQ(e.ParamName(), "http");
    }
}

TEST(UpdateFeedAddressTest, TheEnvironmentReplacesTheProductFeedOnlyWithAnAbsoluteAddress) {
    const std::optional<std::string> product = "https://downloads.folvary.test/folvary/download/updates.json";
    // An unset variable, an empty one and a relative address all leave the product's feed in
    // force.
    EXPECT_EQ(ResolveUpdateFeed(product, nullptr), product);
    EXPECT_EQ(ResolveUpdateFeed(product, ""), product);
    EXPECT_EQ(ResolveUpdateFeed(product, "mirror/updates.json"), product);
    EXPECT_EQ(ResolveUpdateFeed(product, "http://127.0.0.1:9/u.json"), "http://127.0.0.1:9/u.json");
    // Absolute but of another kind: it replaces the feed, and the checker then refuses it, so updates are
    // off.
    EXPECT_EQ(ResolveUpdateFeed(product, "ftp://mirror.test/u.json"), "ftp://mirror.test/u.json");
    // The replacement needs no product feed to stand in for, and with neither of the two there is
    // no feed at all.
    EXPECT_EQ(ResolveUpdateFeed(std::nullopt, "mailto:x@y.test"), "mailto:x@y.test");
    EXPECT_EQ(ResolveUpdateFeed(std::nullopt, nullptr), std::nullopt);
}

TEST(UpdateOfferTest, SafeFileNames) {
    struct Case {
        const char* url;
        const char* name;
    };
    // The name comes from the last path segment, without query or fragment. Percent signs are
    // dropped and not decoded, as "%21%21" giving "2121" shows, so "%2F" never turns into a slash.
    // A name that would start with a dot, or of which nothing is left, becomes "update.bin".
    const Case cases[] = {
        {"https://h.test/dl/folvary_1.7_amd64.deb?token=1#x", "folvary_1.7_amd64.deb"},
        {"https://h.test/dl/a/b/../../../evil.sh", "evil.sh"},
        {"https://h.test/dl/..%2F..%2Fevil.sh", "update.bin"},
        {"https://h.test/dl/.bashrc", "update.bin"},
        {"https://h.test/dl/%21%21", "2121"},
        {"https://h.test/dl/!!", "update.bin"},
        {"https://h.test/dl/", "update.bin"},
        {"https://h.test", "update.bin"},
        {"not an address", "update.bin"},
    };
    for (const auto& c : cases) EXPECT_EQ(UpdateChecker::SafeFileName(c.url), c.name) << c.url;
}

TEST(UpdateOfferTest, NotesFallBackFromCultureToLanguageToEnglish) {
    UpdateOffer offer;
    // The three lookups below take one step of the search each: "de-AT" is found under "de",
    // "pt-BR" under its full name, and "fr-FR" under neither, which leaves English.
    offer.Notes = {{"de", "Deutsch"}, {"en", "English"}, {"pt-BR", "Brasil"}};
    EXPECT_EQ(offer.NotesFor("de-AT"), "Deutsch");
    EXPECT_EQ(offer.NotesFor("pt-BR"), "Brasil");
    EXPECT_EQ(offer.NotesFor("fr-FR"), "English");
    // With English gone as well, the result is empty; notes in an unrelated language are not used
    // as a last resort.
    offer.Notes = {{"fr", "Français"}};
    EXPECT_EQ(offer.NotesFor("de-AT"), "");
    // A third part of -1 is written as 0, so the text has three parts even when the version was
    // given with two.
    offer.Version = ProductVersion{3, 1, -1, -1};
    EXPECT_EQ(offer.VersionText(), "3.1.0");
}

// Downloads against the loopback server.
class UpdateDownloadTest : public UpdateCheckerTest {
protected:
    // Describes the body but does not serve it. A test has to serve it under the same path, and
    // what it serves must match byte for byte for the download to succeed.
    UpdateOffer OfferFor(const std::string& path, const std::string& body) {
        UpdateOffer offer;
        offer.Version = ProductVersion{1, 6, 0, -1};
        offer.File =
            UpdateFile{server_.Url(path), Sha256Of(temp_, body), static_cast<std::int64_t>(body.size())};
        return offer;
    }
};

TEST_F(UpdateDownloadTest, StreamsThePackageIntoAFolderOnlyTheUserCanOpen) {
    std::string body;
    // The values run through a pattern that repeats every 251 bytes: 0, then 138, since 7919 is 31
    // times 251 plus 138. As 251 is a prime, blocks of a power of two never line up with the
    // pattern, so a lost or swapped block changes the content. The largest product, about 2.4
    // billion, still fits a 32-bit unsigned.
    for (unsigned i = 0; i < 300000; ++i) body.push_back(static_cast<char>(i * 7919u % 251u));
    server_.Serve("/dl/sub/folvary_1.6_amd64.deb", body);
    const auto folder = temp_ / "cache" / "updates";
    std::vector<double> progress;

    // The list of fractions is read only after WaitFor has returned, when the download is over and
    // no longer adds to it.
    auto path = WaitFor(MakeChecker().DownloadAsync(OfferFor("/dl/sub/folvary_1.6_amd64.deb", body), folder,
                                                    [&](double f) { progress.push_back(f); }));

    EXPECT_EQ(path, folder / "folvary_1.6_amd64.deb");
    EXPECT_EQ(ReadFile(path), body);
    EXPECT_EQ(ModeOf(folder), 0700u);
    // The bytes are collected under the ".part" name, which must be gone once the finished package
    // has its final name.
    EXPECT_FALSE(std::filesystem::exists(folder / "folvary_1.6_amd64.deb.part"));
    // At least two reports are wanted, so that one single jump to 1.0 at the end does not pass as
    // progress.
    ASSERT_GE(progress.size(), 2u);
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    EXPECT_DOUBLE_EQ(progress.back(), 1.0);
}

TEST_F(UpdateDownloadTest, AFailedDownloadLeavesNothingBehind) {
    const std::string announced = "the announced package";
    struct Case {
        const char* name;
        std::optional<std::string> served;  // nullopt: 404
        UpdateFailure failure;
        const char* message;
    };
    // Each row spoils one thing against the announced 21 bytes: 20 bytes are incomplete and 22 are
    // too large, whatever they contain. Only the row with the right length gets as far as the
    // checksum.
    const Case cases[] = {
        {"one byte short", announced.substr(1), UpdateFailure::BadDownload, "The download is incomplete."},
        {"one byte long", announced + "!", UpdateFailure::BadDownload,
         "The download is larger than the update feed says."},
        {"other bytes", std::string(announced.size(), 'x'), UpdateFailure::BadDownload,
         "The download does not match the update feed's checksum."},
        {"not found", std::nullopt, UpdateFailure::Network, "The download failed: "},
    };
    const auto folder = temp_ / "updates";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LoopbackHttpServer server;
        if (c.served) server.Serve("/p/folvary.deb", *c.served);
        UpdateOffer offer;
        // The checksum and the size always describe the announced text, not the served one; that
        // gap is what each row tests. The package's server has another port than the checker's
        // feed, which the loopback rule allows.
        offer.File = UpdateFile{server.Url("/p/folvary.deb"), Sha256Of(temp_, announced),
                                static_cast<std::int64_t>(announced.size())};
        // An earlier download of the same name stays until a good one replaces it.
        WriteFile(folder / "folvary.deb", "earlier");

        auto e = CatchUpdateException([&] { MakeChecker().Download(offer, folder); });

        EXPECT_EQ(e.Failure(), c.failure);
        // Compares only the beginning, because the network message goes on with the cause.
        EXPECT_THAT(e.what(), StartsWith(c.message));
        EXPECT_FALSE(std::filesystem::exists(folder / "folvary.deb.part"));
        EXPECT_EQ(ReadFile(folder / "folvary.deb"), "earlier");
    }
}

TEST_F(UpdateDownloadTest, APlantedLinkIsReplacedNotFollowedAndAnOpenFolderIsClosed) {
    const std::string body = "the real package";
    server_.Serve("/folvary.deb", body);
    const auto folder = temp_ / "updates";
    std::filesystem::create_directories(folder);
    std::filesystem::permissions(folder, std::filesystem::perms(0777));
    WriteFile(temp_ / "victim", "keep me");
    // The link sits at the name the download writes to first. Opening it for writing would put the
    // package into the victim file, so the link has to be removed and a new file created in its
    // place.
    std::filesystem::create_symlink(temp_ / "victim", folder / "folvary.deb.part");

    auto path = MakeChecker().Download(OfferFor("/folvary.deb", body), folder);

    EXPECT_EQ(ReadFile(path), body);
    EXPECT_EQ(ReadFile(temp_ / "victim"), "keep me");
    // The folder existed with 0777, so this mode shows that an existing folder is closed too and
    // not just a newly made one.
    EXPECT_EQ(ModeOf(folder), 0700u);
}

TEST_F(UpdateDownloadTest, ADownloadFolderThatIsALinkIsRefused) {
    const std::string body = "package";
    server_.Serve("/folvary.deb", body);
    std::filesystem::create_directories(temp_ / "elsewhere");
    // Here the folder itself is the link. It is refused outright, unlike the planted ".part" link,
    // which is replaced.
    std::filesystem::create_directory_symlink(temp_ / "elsewhere", temp_ / "updates");

    auto e = CatchUpdateException(
        [&] { MakeChecker().Download(OfferFor("/folvary.deb", body), temp_ / "updates"); });

    // The refusal is reported under the same kind as a failed transfer. The empty target shows
    // that nothing was written through the link before the download gave up.
    EXPECT_EQ(e.Failure(), UpdateFailure::Network);
    EXPECT_TRUE(std::filesystem::is_empty(temp_ / "elsewhere"));
}

}  // namespace
}  // namespace vantle
