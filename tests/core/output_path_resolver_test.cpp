/*
 * Checks how an output file gets its name and what happens when that name is taken. A naming
 * template is expanded and sanitised into a file name, and Resolve then applies a collision policy
 * to the full path, with the source file protected from being overwritten. Most collision cases
 * use a made-up set of existing paths; the last test uses real files and a link.
 */
#include "core/filesystem/output_path_resolver.h"

#include <gtest/gtest.h>

#include <set>

#include "common/errors.h"
#include "support/temp_dir.h"

namespace vantle {
namespace {

namespace fs = std::filesystem;

TEST(OutputPathResolver, SanitizeFileName) {
    // Each forbidden character becomes one underscore, so eight in a row give eight, while blanks
    // and dots at the end are dropped. The control character U+0085 takes two bytes but gives a
    // single underscore, so the check works on characters and not on bytes.
    struct Case {
        std::string in, out;
    } cases[] = {
        {"a:b\tc ..", "a_b_c"},
        {"x<>\"/\\|?*y", "x________y"},
        {".hidden", ".hidden"},
        {"inner  blanks", "inner  blanks"},
        {"...", ""},
        {"caf\xC3\xA9\xC2\x85", "caf\xC3\xA9_"},
        {std::string("nul\0x", 5), "nul_x"},
    };
    for (const auto& c : cases) EXPECT_EQ(OutputPathResolver::SanitizeFileName(c.in), c.out) << c.in;
}

TEST(OutputPathResolver, ExpandTemplateTable) {
    // One hour ahead of UTC, 23:30 on 4 March is 00:30 on 5 March, which the date tokens must
    // show.
    UtcTime date = ParseRoundTrip("2026-03-04T23:30:00Z");
    // Token names ignore case, and EXT comes without its dot. The format 000 pads 7 to 007, an
    // empty format acts like none, and a lone closing brace is plain text. A slash in the template
    // turns into an underscore, so a template cannot create folders.
    struct Case {
        const char* naming;
        const char* expected;  // nullptr: refused with the message below
        const char* message;
    } cases[] = {
        {"{name}-{counter:000}.{EXT}", "scan-007.pdf", nullptr},
        {"{PARENT}_{DATE}", "in_2026-03-05", nullptr},  // the clock time at +01:00 is already the next day
        {"{Date:yyyyMMdd-HHmm}", "20260305-0030", nullptr},
        {"{COUNTER}{counter:}", "77", nullptr},
        {"}{NAME:ignored}", "}scan", nullptr},
        {"{NAME", nullptr, "Unclosed token in naming template at position 0."},
        {"ab{SIZE}", nullptr, "Unknown naming template token '{SIZE}'."},
        {"...", nullptr, "Naming template produced an empty file name."},
        {"a/b:{name}", "a_b_scan", nullptr},
    };
    for (const auto& c : cases) {
        // Wrapped in a lambda so that the accepted and the refused cases make exactly the same
        // call.
        auto expand = [&] {
            return OutputPathResolver::ExpandTemplate(c.naming, "/data/in/scan.tiff", ".pdf", 7, date,
                                                      std::chrono::minutes(60));
        };
        if (c.expected) {
            EXPECT_EQ(expand(), c.expected) << c.naming;
            continue;
        }
        try {
            expand();
            ADD_FAILURE() << c.naming << " was accepted";
        } catch (const FormatException& e) {
            EXPECT_STREQ(e.what(), c.message) << c.naming;
        }
    }
    // A blank template is refused as a bad argument, whereas "..." fails only after expansion,
    // once sanitising has left nothing.
    EXPECT_THROW(OutputPathResolver::ExpandTemplate(" ", "/a", ".pdf", 1, date, {}), ArgumentException);
}

TEST(OutputPathResolver, ResolveTable) {
    // Stands in for the disk: a path exists exactly when it is in this set.
    std::set<fs::path> taken{"/out/a.pdf", "/out/notes", "/out/report.pdf", "/out/report (1).pdf",
                             "/in/src.pdf"};
    auto exists = [&](const fs::path& p) { return taken.contains(p); };
    struct Case {
        const char* candidate;
        CollisionPolicy policy;
        ResolvedOutput expected;
    } cases[] = {
        {"/out/free.pdf", CollisionPolicy::AutoRename, {OutputResolution::Write, "/out/free.pdf", false}},
        {"/out/a.pdf", CollisionPolicy::AutoRename, {OutputResolution::Write, "/out/a (1).pdf", false}},
        {"/out/notes", CollisionPolicy::AutoRename, {OutputResolution::Write, "/out/notes (1)", false}},
        {"/out/report.pdf",
         CollisionPolicy::AutoRename,
         {OutputResolution::Write, "/out/report (2).pdf", false}},
        {"/out/a.pdf", CollisionPolicy::Skip, {OutputResolution::Skip, "/out/a.pdf", false}},
        {"/out/a.pdf", CollisionPolicy::Overwrite, {OutputResolution::Write, "/out/a.pdf", true}},
        {"/in/src.pdf", CollisionPolicy::Skip, {OutputResolution::Skip, "/in/src.pdf", false}},
        {"/in/src.pdf", CollisionPolicy::AutoRename, {OutputResolution::Write, "/in/src (1).pdf", false}},
    };
    // For report.pdf both the plain name and "(1)" are taken, so "(2)" is chosen. The number goes
    // before the extension, or at the end when there is none. Skip and AutoRename accept the
    // source as candidate because neither writes to it.
    for (const auto& c : cases)
        EXPECT_EQ(OutputPathResolver::Resolve(c.candidate, c.policy, fs::path("/in/src.pdf"), exists),
                  c.expected)
            << c.candidate;

    // "/in/./src.pdf" differs from the source as text and matches only once normalised. Overwrite
    // and Fail both give the message about the source, so that check comes before the policy's
    // own.
    for (auto policy : {CollisionPolicy::Overwrite, CollisionPolicy::Fail}) {
        try {
            OutputPathResolver::Resolve("/in/./src.pdf", policy, fs::path("/in/src.pdf"), exists);
            ADD_FAILURE() << "the source was accepted as output";
        } catch (const IOException& e) {
            EXPECT_STREQ(
                e.what(),
                "The output path is the same as the source file. Overwriting source files is not allowed.");
        }
    }
    try {
        // Without a source to compare, the refusal can only come from the Fail policy.
        OutputPathResolver::Resolve("/out/a.pdf", CollisionPolicy::Fail, std::nullopt, exists);
        ADD_FAILURE();
    } catch (const IOException& e) {
        EXPECT_STREQ(e.what(), "The output file already exists: /out/a.pdf");
    }
    // When every name is taken the search must give up with an exception instead of running for
    // ever.
    EXPECT_THROW(OutputPathResolver::NextFreeName("/out/x.pdf", [](const fs::path&) { return true; }),
                 IOException);
}

TEST(OutputPathResolver, SourceReachedThroughALinkIsStillTheSource) {
    testing::TempDir dir;
    testing::WriteFile(dir / "real/in.pdf", "x");
    fs::create_directory_symlink(dir / "real", dir / "alias");
    // No source is named here, so overwriting is allowed. This shows that the refusal below comes
    // from comparing with the source, and that without a predicate the real file system is asked.
    auto result = OutputPathResolver::Resolve(dir / "alias/in.pdf", CollisionPolicy::Overwrite, std::nullopt);
    EXPECT_TRUE(result.WillOverwrite);
    // The two paths differ even when normalised, so the link has to be followed to see that they
    // are one file.
    EXPECT_THROW(
        OutputPathResolver::Resolve(dir / "alias/in.pdf", CollisionPolicy::Overwrite, dir / "real/in.pdf"),
        IOException);
}

}  // namespace
}  // namespace vantle
