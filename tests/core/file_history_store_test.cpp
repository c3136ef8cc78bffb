/*
 * Exercises the snapshot store against a real temporary folder, from key and file-name rules to
 * retention and threading. A save goes into a folder named by the document's key, as a gzip file
 * whose name carries time, reason, hash and size, next to a document.json that describes the
 * document. List reads the entries back from those names, and the load calls unpack the content.
 * Saving also applies the limits, so several tests only save and then look at what is left. Times
 * are passed in explicitly where the outcome depends on them.
 */
#include "core/filesystem/file_history_store.h"

#include <gtest/gtest.h>

#include <random>
#include <thread>

#include "common/errors.h"
#include "common/process.h"
#include "support/temp_dir.h"

namespace vantle {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono;
using testing::TempDir;

UtcTime At(const char* roundTrip) {
    return ParseRoundTrip(roundTrip);
}

// Gives a hash that owes nothing to the code under test. With -r openssl prints the digest first
// and the input name after it, so the first 64 characters are the 32 bytes in hex.
std::string Sha256ByOpenssl(std::string_view bytes) {
    auto result =
        RunProcess({.arguments = {"openssl", "dgst", "-sha256", "-r"}, .standardInput = std::string(bytes)});
    // EXPECT and not ASSERT, because ASSERT returns without a value and so does not compile in a
    // function that returns a string.
    EXPECT_TRUE(result.Succeeded());
    return result.standardOutput.substr(0, 64);
}

// Bytes that do not compress, so sizes on disk are predictable.
std::string Noise(std::size_t size, unsigned seed) {
    // The standard fixes the output of mt19937 for a given seed, so calling Noise again with the
    // same arguments rebuilds the same bytes for comparison.
    std::mt19937 random(seed);
    std::string bytes(size, '\0');
    for (auto& c : bytes) c = static_cast<char>(random());
    return bytes;
}

class FileHistoryStoreTest : public ::testing::Test {
protected:
    TempDir dir_;
    // Must stay below dir_, since members are initialised in order of declaration and this path is
    // built from it. The folder itself is not created here.
    fs::path root_ = dir_ / "History";
};

TEST_F(FileHistoryStoreTest, LimitsKeysAndHashes) {
    // Both limits are below their floors and are raised, not refused: 0 snapshots becomes 1, and
    // 100 bytes becomes 1024.
    FileHistoryStore tiny(root_, 0, 100);
    EXPECT_EQ(tiny.MaxPerDocument(), 1);
    EXPECT_EQ(tiny.MaxTotalBytes(), 1024);
    EXPECT_FALSE(fs::exists(root_)) << "the constructor creates nothing";
    for (const char* blank : {"", "   "}) {
        // Written out instead of EXPECT_THROW because the parameter name inside the exception is
        // checked too.
        try {
            FileHistoryStore store(blank, 100, 1 << 20);
            ADD_FAILURE() << "blank root accepted";
        } catch (const ArgumentException& e) {
            EXPECT_EQ(e.ParamName(), "root");
        }
    }

    // Checked against an independent SHA-256.
    EXPECT_EQ(FileHistoryStore::HashOf("hello"), Sha256ByOpenssl("hello").substr(0, 16));
    // A string starting with "untitled:" is hashed as it stands, while a path is made absolute and
    // normalised first, as the relative path below shows.
    EXPECT_EQ(FileHistoryStore::KeyFor("untitled:3"), Sha256ByOpenssl("untitled:3").substr(0, 24));
    EXPECT_EQ(FileHistoryStore::KeyFor(dir_.Path().string() + "/a.pdf"),
              Sha256ByOpenssl(dir_.Path().string() + "/a.pdf").substr(0, 24));
    // The working directory belongs to the whole process, so it is saved here and put back once
    // the relative path has been resolved.
    const auto cwd = fs::current_path();
    fs::current_path(dir_.Path());
    // Nothing creates "sub", so ".." has to be resolved without that folder existing.
    EXPECT_EQ(FileHistoryStore::KeyFor("sub/../a.pdf"), FileHistoryStore::KeyFor((dir_ / "a.pdf").string()));
    fs::current_path(cwd);
    EXPECT_NE(FileHistoryStore::KeyFor("Untitled:3"), FileHistoryStore::KeyFor("untitled:3"))
        << "only the exact prefix marks an id";
}

TEST_F(FileHistoryStoreTest, IdenticalContentIsStoredOnce) {
    FileHistoryStore store(root_, 100, 256 << 20);
    const std::string key = FileHistoryStore::KeyFor("/docs/report.pdf");
    // The times differ in precision on purpose. File names hold milliseconds, so the .1234567 of
    // t1 is cut to .123 both in the name and in the Time of the returned entry.
    const auto t1 = At("2026-03-01T10:00:00.1234567Z"), t2 = At("2026-03-01T10:05:00Z"),
               t3 = At("2026-03-01T10:10:00.5Z"), t4 = At("2026-03-01T10:20:00.12Z");
    const std::string a = "%PDF-1.7 content A", b = "%PDF-1.7 content B";

    auto first = store.SaveBytes(key, "report.pdf", "/docs/report.pdf", a, "opened", t1);
    ASSERT_TRUE(first);
    // The name joins time, reason, hash and size with underscores. The 18 is the length of the
    // uncompressed content, not of the gzip file.
    EXPECT_EQ(
        *first,
        (HistoryEntry{key, "20260301T100000123Z_opened_" + FileHistoryStore::HashOf(a) + "_18.snapshot.gz",
                      At("2026-03-01T10:00:00.123Z"), "opened", 18, FileHistoryStore::HashOf(a)}));

    // The same bytes again: nothing stored, but the description carries the newer time.
    EXPECT_FALSE(store.SaveBytes(key, "report.pdf", "/docs/report.pdf", a, "change", t2));
    EXPECT_EQ(store.List(key).size(), 1u);
    EXPECT_EQ(testing::ReadFile(root_ / key / "document.json"),
              "{\n  \"Key\": \"" + key +
                  "\",\n  \"DisplayName\": \"report.pdf\",\n  \"FilePath\": \"/docs/report.pdf\",\n"
                  "  \"LastSnapshot\": \"2026-03-01T10:05:00\\u002B00:00\"\n}")
        << "written as the platform's JSON writer does by default, \"+\" escaped";

    ASSERT_TRUE(store.SaveBytes(key, "report.pdf", "/docs/report.pdf", b, "change", t3));
    // A returns: its old file takes the new time and reason, so it exists once.
    auto again = store.SaveBytes(key, "report.pdf", std::nullopt, a, "Before Restore!", t4);
    ASSERT_TRUE(again);
    // The reason is stored as a slug: lower case, with the blanks and the "!" dropped.
    EXPECT_EQ(again->Reason, "beforerestore");
    const auto entries = store.List(key);
    // Three saves were accepted but only two contents exist. Entries come newest first, so A at t4
    // stands before B at t3.
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0], *again);
    EXPECT_EQ(entries[1].Reason, "change");
    EXPECT_EQ(store.LoadBytes(entries[0]), a);
    EXPECT_EQ(store.Load(entries[1]), b);
    // A save without a path writes null over the earlier "/docs/report.pdf"; the old path is not
    // kept.
    EXPECT_NE(testing::ReadFile(root_ / key / "document.json").find("\"FilePath\": null"), std::string::npos);
    // Trailing zeros of the fraction are left out, so t4 appears as .12.
    EXPECT_NE(testing::ReadFile(root_ / key / "document.json").find("\"2026-03-01T10:20:00.12\\u002B00:00\""),
              std::string::npos);

    // The files are ordinary gzip: an independent tool tests them and gives the content back.
    for (const auto& entry : entries) {
        const auto path = (root_ / key / entry.FileName).string();
        // The -t option unpacks without writing anything and verifies the checksum and length in
        // the gzip trailer.
        EXPECT_TRUE(RunProcess({.arguments = {"gzip", "-t", path}}).Succeeded()) << path;
        EXPECT_EQ(RunProcess({.arguments = {"gzip", "-dc", path}}).standardOutput, store.LoadBytes(entry));
    }
}

TEST_F(FileHistoryStoreTest, NamesParseOnlyInTheirExactForm) {
    // The refused names break one rule or another: no size field, one field too many, month 13,
    // hour 24, a time without its Z, a sign or a blank inside the size, an upper-case ending, or
    // hardly any fields at all.
    struct Case {
        const char* name;
        bool parses;
    } cases[] = {
        {"20260301T100000123Z_change_0123456789abcdef_42.snapshot.gz", true},
        {"20260301T100000123Z__0123456789abcdef_0.snapshot.gz", true},  // an empty reason slug
        {"20260301T100000123Z_change_0123456789abcdef.snapshot.gz", false},
        {"20260301T100000123Z_a_b_c_1.snapshot.gz", false},
        {"20261301T100000123Z_change_0123456789abcdef_42.snapshot.gz", false},
        {"20260301T240000123Z_change_0123456789abcdef_42.snapshot.gz", false},
        {"20260301T100000123_change_0123456789abcdef_42.snapshot.gz", false},
        {"20260301T100000123Z_change_0123456789abcdef_+42.snapshot.gz", false},
        {"20260301T100000123Z_change_0123456789abcdef_4 2.snapshot.gz", false},
        {"20260301T100000123Z_change_0123456789abcdef_42.snapshot.GZ", false},
        {"a.snapshot.gz", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FileHistoryStore::Parse("k", c.name).has_value(), c.parses) << c.name;

    EXPECT_EQ(FileHistoryStore::ReasonSlug("Before Restore!"), "beforerestore");
    // The hyphen stays but the underscore goes, since underscores separate the fields of a file
    // name and one inside the reason would add a field.
    EXPECT_EQ(FileHistoryStore::ReasonSlug("auto-save_2"), "auto-save2");
    // Letters outside ASCII are dropped rather than lowered or transliterated.
    EXPECT_EQ(FileHistoryStore::ReasonSlug("Ärger !"), "rger");

    // A reason of other characters only still makes a snapshot that lists.
    FileHistoryStore store(root_, 100, 1 << 20);
    auto entry = store.SaveBytes("k", "x", std::nullopt, "data", "!!!", At("2026-01-01T00:00:00Z"));
    ASSERT_TRUE(entry);
    // With an empty slug the separators on both sides of the reason meet, which is the double
    // underscore accepted by Parse above.
    EXPECT_NE(entry->FileName.find("Z__"), std::string::npos);
    EXPECT_EQ(store.List("k"), std::vector<HistoryEntry>{*entry});
}

TEST_F(FileHistoryStoreTest, StrayFilesAreIgnoredButCountTowardsTheTotal) {
    FileHistoryStore store(root_, 100, 1 << 20);
    EXPECT_TRUE(store.List("unknown").empty());
    EXPECT_FALSE(fs::exists(root_ / "unknown")) << "listing creates nothing";
    // A root folder that does not exist yet counts as zero bytes and is no error.
    EXPECT_EQ(store.TotalBytes(), 0);

    auto entry = store.SaveBytes("k", "x", std::nullopt, "data", "opened", At("2026-01-01T00:00:00Z"));
    ASSERT_TRUE(entry);
    // Only three fields, so it does not list, but its ending makes its 5 bytes count towards the
    // total.
    testing::WriteFile(root_ / "k" / "20260101T000000000Z_opened_abc.snapshot.gz", "12345");
    testing::WriteFile(root_ / "k" / "notes.txt", "1234567");
    // Snapshots in nested folders count as well, here with 3 bytes.
    testing::WriteFile(root_ / "k" / "nested" / "old_form.snapshot.gz", "123");
    EXPECT_EQ(store.List("k"), std::vector<HistoryEntry>{*entry});
    // The 7 bytes of notes.txt and the size of document.json are missing from the sum, because
    // only files with the snapshot ending are counted.
    EXPECT_EQ(store.TotalBytes(),
              static_cast<std::int64_t>(fs::file_size(root_ / "k" / entry->FileName)) + 5 + 3);

    // Unreadable snapshots fail clearly.
    testing::WriteFile(root_ / "k" / "20260102T000000000Z_x_0000000000000000_4.snapshot.gz", "not gzip");
    const auto broken = store.List("k").front();
    EXPECT_THROW(store.LoadBytes(broken), InvalidDataException);
    fs::remove(root_ / "k" / broken.FileName);
    // An entry is only a description and can outlive its file, so a vanished file is reported
    // differently from a damaged one.
    EXPECT_THROW(store.LoadBytes(broken), FileNotFoundException);

    // Names that would leave the store are refused.
    EXPECT_THROW(store.List("../k"), ArgumentException);
    EXPECT_THROW(store.SaveBytes("   ", "x", std::nullopt, "data", "opened"), ArgumentException);
    // Starts from a valid entry so that the file name is the only thing wrong with it.
    HistoryEntry escaping = *entry;
    escaping.FileName = "../../outside.snapshot.gz";
    EXPECT_THROW(store.Delete(escaping), ArgumentException);
}

TEST_F(FileHistoryStoreTest, CountLimitKeepsTheNewest) {
    FileHistoryStore store(root_, 3, 256 << 20);
    const auto start = At("2026-05-01T08:00:00Z");
    // Each round needs different content, because repeated content would be skipped or moved
    // instead of adding a snapshot.
    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE(
            store.SaveBytes("k", "d", std::nullopt, "v" + std::to_string(i), "change", start + minutes(i)));
    const auto entries = store.List("k");
    ASSERT_EQ(entries.size(), 3u);
    // Saving v3 pushes out v0 and saving v4 pushes out v1, which leaves v4, v3 and v2 in that
    // order.
    EXPECT_EQ(store.Load(entries[0]), "v4");
    EXPECT_EQ(store.Load(entries[2]), "v2");
}

TEST_F(FileHistoryStoreTest, TotalLimitRemovesTheOldestButNeverALastSnapshot) {
    // The limit lies above the 1024 floor and so applies as given. Two snapshots of about 1,000
    // bytes fit into 2500, three do not.
    FileHistoryStore store(root_, 100, 2500);
    const auto start = At("2026-05-01T08:00:00Z");
    // Incompressible content: each snapshot takes a little over 1,000 bytes on disk.
    ASSERT_TRUE(store.SaveBytes("a", "a", std::nullopt, Noise(1000, 1), "change", start));
    ASSERT_TRUE(store.SaveBytes("b", "b", std::nullopt, Noise(1000, 2), "change", start + minutes(1)));
    ASSERT_TRUE(store.SaveBytes("a", "a", std::nullopt, Noise(1000, 3), "change", start + minutes(2)));
    // Over the limit: the oldest snapshot of all (a's first) gives way.
    EXPECT_EQ(store.List("a").size(), 1u);
    // The second snapshot of a survives, and b keeps its only one although that is now the older
    // of the two.
    EXPECT_EQ(store.LoadBytes(store.List("a")[0]), Noise(1000, 3));
    EXPECT_EQ(store.List("b").size(), 1u);
    EXPECT_LE(store.TotalBytes(), 2500);

    // Three documents of one snapshot each are over the limit, and all three stay.
    ASSERT_TRUE(store.SaveBytes("c", "c", std::nullopt, Noise(1000, 4), "change", start + minutes(3)));
    // The rule that a document keeps its last snapshot outranks the limit, so the total may stay
    // above 2500.
    EXPECT_GT(store.TotalBytes(), 2500);
    for (const char* key : {"a", "b", "c"}) EXPECT_EQ(store.List(key).size(), 1u) << key;

    // A stray file counts and, being oldest by name, is removed first when its folder holds another snapshot.
    testing::WriteFile(root_ / "c" / "00000000_stray.snapshot.gz", Noise(500, 5));
    // Writing the stray file removes nothing by itself; the limit is applied during this save,
    // which also gives c another snapshot to keep.
    ASSERT_TRUE(store.SaveBytes("c", "c", std::nullopt, "tiny", "change", start + minutes(4)));
    EXPECT_FALSE(fs::exists(root_ / "c" / "00000000_stray.snapshot.gz"));
}

TEST_F(FileHistoryStoreTest, AutomaticSavesThinAsTheyAge) {
    FileHistoryStore store(root_, 100, 256 << 20);
    const auto now = At("2026-05-10T12:30:00Z");
    int n = 0;
    const auto save = [&](std::string_view reason, UtcTime when) {
        // The counter makes every content unique, so whatever disappears was thinned by age and
        // not merged as a duplicate. An ASSERT that fails here leaves only the lambda, and the
        // test goes on.
        ASSERT_TRUE(store.SaveBytes("k", "d", std::nullopt, "content " + std::to_string(n++), reason, when));
    };
    // Five automatic saves in one clock hour two hours ago, and a manual save in that hour.
    for (int i = 0; i < 5; ++i) save("autosave", At("2026-05-10T10:05:00Z") + minutes(i * 10));
    // Stored after the 10:45 save but dated before it, so the result has to follow the given times
    // and not the order of saving.
    save("change", At("2026-05-10T10:30:00Z"));
    // Two days ago: two in one day.
    save("autosave", At("2026-05-08T01:00:00Z"));
    save("autosave", At("2026-05-08T05:00:00Z"));
    // Within the last hour: all stay.
    save("autosave", now - minutes(50));
    save("autosave", now - minutes(40));
    save("saved", now);

    std::vector<std::string> kept;
    for (const auto& entry : store.List("k"))
        kept.push_back(FormatRoundTrip(entry.Time).substr(0, 16) + " " + entry.Reason);
    // Older autosaves shrink to the newest of their hour, or of their day for those two days back.
    // The manual save at 10:30 stays beside the autosave kept for that hour.
    EXPECT_EQ(kept, (std::vector<std::string>{"2026-05-10T12:30 saved", "2026-05-10T11:50 autosave",
                                              "2026-05-10T11:40 autosave", "2026-05-10T10:45 autosave",
                                              "2026-05-10T10:30 change", "2026-05-08T05:00 autosave"}));
}

TEST_F(FileHistoryStoreTest, DocumentsDeleteAndClear) {
    FileHistoryStore store(root_, 100, 256 << 20);
    auto older = store.SaveBytes("k1", "one.pdf", "/one.pdf", "1", "opened", At("2026-01-01T00:00:00Z"));
    ASSERT_TRUE(store.SaveBytes("k2", "two.pdf", std::nullopt, "2", "opened", At("2026-02-01T00:00:00Z")));
    // Written by another hand: other offset, other spacing, an unknown property.
    testing::WriteFile(
        root_ / "k3" / "document.json",
        R"({"Extra":1,"LastSnapshot":"2026-01-15T02:00:00.5+02:00","DisplayName":"three","Key":"k3"})");
    // A description that cannot be parsed is skipped and does not make the whole listing fail.
    testing::WriteFile(root_ / "k4" / "document.json", "{ not json");
    // Also skipped: property names are matched by exact case, so "key" does not supply the needed
    // "Key".
    testing::WriteFile(root_ / "k5" / "document.json",
                       R"({"key":"k5","DisplayName":"x","LastSnapshot":"2026-01-01T00:00:00Z"})");

    // Documents come newest first by LastSnapshot, compared in UTC. The k3 time of 02:00:00.5 at
    // +02:00 is therefore 00:00:00.5Z, and its missing FilePath reads as no path.
    const auto documents = store.Documents();
    ASSERT_EQ(documents.size(), 3u);
    EXPECT_EQ(documents[0], (HistoryDocument{"k2", "two.pdf", std::nullopt, At("2026-02-01T00:00:00Z")}));
    EXPECT_EQ(documents[1], (HistoryDocument{"k3", "three", std::nullopt, At("2026-01-15T00:00:00.5Z")}));
    EXPECT_EQ(documents[2], (HistoryDocument{"k1", "one.pdf", "/one.pdf", At("2026-01-01T00:00:00Z")}));

    // Deleting the last snapshot leaves the folder and its description in place; it takes Clear to
    // remove them.
    store.Delete(*older);
    EXPECT_TRUE(store.List("k1").empty());
    EXPECT_TRUE(fs::exists(root_ / "k1" / "document.json"));
    store.Clear("k1");
    EXPECT_FALSE(fs::exists(root_ / "k1"));
    // Clearing a key that has no folder must pass without an exception.
    store.Clear("never-there");
}

TEST_F(FileHistoryStoreTest, ConcurrentSavesOfOneStoreDoNotOverlap) {
    FileHistoryStore store(root_, 100, 256 << 20);
    std::vector<std::jthread> threads;
    std::atomic<int> failures = 0;
    // t is captured by value, since the loop changes it while the threads run; the store and the
    // counter are shared by reference.
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 10; ++i) {
                try {
                    // Every thread saves the same ten contents: each is kept once.
                    store.SaveBytes("k", "d", std::nullopt, "content " + std::to_string(i), "change",
                                    At("2026-01-01T00:00:00Z") + milliseconds(t * 100 + i));
                } catch (...) {
                    // An exception that left the thread function would end the process through
                    // std::terminate, so it is counted here instead.
                    ++failures;
                }
            }
        });
    // Destroying a jthread joins it, so clearing the vector waits for the four threads before the
    // counter and the store are read.
    threads.clear();
    EXPECT_EQ(failures, 0);
    const auto entries = store.List("k");
    std::set<std::string> hashes;
    for (const auto& entry : entries) hashes.insert(entry.Hash);
    EXPECT_EQ(hashes.size(), entries.size()) << "no content twice";
    EXPECT_EQ(entries.size(), 10u);
}

}  // namespace
}  // namespace vantle
