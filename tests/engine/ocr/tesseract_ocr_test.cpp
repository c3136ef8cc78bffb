/*
 * Checks the code around the tesseract program: finding it, collecting language models, encoding
 * the page picture, starting the process and reading its outputs back. Small shell scripts play
 * the part of the executable, and the tests that touch files work in a temporary folder of their
 * own. Environment variables belong to the whole process, so they are changed through a scope
 * object that restores them. In the process tests the script logs its arguments, environment,
 * folder or process ids outside the work folder, and the test reads those logs after Recognize has
 * returned or thrown, when the work folder is already gone.
 */
#include "engine/ocr/tesseract_ocr.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdlib>
#include <sstream>
#include <thread>

#include "common/errors.h"
#include "engine/pdf_exception.h"
#include "support/run_tool.h"
#include "support/temp_dir.h"

namespace vantle::pdfengine {
namespace {

namespace fs = std::filesystem;
using testing::ReadFile;
using testing::TempDir;
using testing::WriteFile;

// Sets an environment variable for one scope and puts the old value back.
class ScopedEnvironment {
public:
    // An absent value removes the variable, which is a different case from setting it to an empty
    // string.
    ScopedEnvironment(const char* name, const std::optional<std::string>& value) : name_(name) {
        // The old value is copied at once, because the pointer from getenv may no longer be valid
        // after setenv or unsetenv.
        if (const char* old = std::getenv(name)) old_ = old;
        if (value)
            ::setenv(name, value->c_str(), 1);
        else
            ::unsetenv(name);
    }
    // A variable that did not exist before is removed again, not left empty.
    ~ScopedEnvironment() {
        if (old_)
            ::setenv(name_, old_->c_str(), 1);
        else
            ::unsetenv(name_);
    }

private:
    // Keeps the pointer and not a copy, so the name must outlive this object; the callers pass
    // string literals.
    const char* name_;
    std::optional<std::string> old_;
};

fs::path MakeScript(const fs::path& path, const std::string& body) {
    WriteFile(path, "#!/bin/sh\n" + body);
    // The file needs the execute permission before it can be started as a program.
    fs::permissions(path, fs::perms::owner_all);
    return path;
}

// Waits up to 30 seconds for a process to end. It works through a pidfd because the helper started
// by a script is not this process's child, so waitpid could not be used on it.
bool Ended(pid_t pid) {
    int fd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    // ESRCH means there is no such process any more, which counts as ended; another error does
    // not.
    if (fd < 0) return errno == ESRCH;
    pollfd entry{fd, POLLIN, 0};
    int ready = ::poll(&entry, 1, 30000);
    ::close(fd);
    // The descriptor becomes readable when the process ends; a time-out gives 0 and so false.
    return ready == 1;
}

template <typename F>
std::string FailureOf(F&& run, PdfError expected) {
    try {
        run();
    } catch (const PdfException& e) {
        EXPECT_EQ(e.Error(), expected) << e.what();
        return e.what();
    }
    ADD_FAILURE() << "no PdfException";
    return {};
}

// These bytes are no complete picture. The script compares the file it receives with them and
// decodes nothing.
const std::vector<std::uint8_t> FakePng = {0x89, 'P', 'N', 'G'};
// Two languages, so that the command line has to join them as eng+chi_sim; 150 and 3 reappear
// there as --dpi and --psm.
const OcrOptions English{{"eng", "chi_sim"}, 150, 3};

TEST(TesseractOcr, LanguageCodesAndHelpers) {
    // The code must match as a whole, so a trailing newline is refused. One character is too
    // short, 31 characters are accepted and 32 are not.
    const std::vector<std::pair<std::string, bool>> codes = {{"eng", true},
                                                             {"chi_sim", true},
                                                             {"e", false},
                                                             {"Eng", false},
                                                             {"../x", false},
                                                             {"de-DE", false},
                                                             {"1ab", false},
                                                             {"eng\n", false},
                                                             {"", false},
                                                             {"a" + std::string(30, 'b'), true},
                                                             {"a" + std::string(31, 'b'), false}};
    for (const auto& [code, valid] : codes) EXPECT_EQ(TesseractOcr::IsLanguageCode(code), valid) << code;

    // The last line that is not blank is returned trimmed. When there is none, as in the next
    // check, the input comes back unchanged.
    EXPECT_EQ(TesseractOcr::Last("Warning: x\n  Error: bad image \n\n"), "Error: bad image");
    EXPECT_EQ(TesseractOcr::Last(" \n "), " \n ");

    // A row counts when it has level 5, all twelve columns, a numeric confidence that is not
    // negative and a text that is not blank. The second word's confidence has blanks, a sign and
    // an exponent, and must still be read as 70.
    const std::vector<std::string> tsv = {
        "level\tpage_num\tblock_num\tpar_num\tline_num\tword_num\tleft\ttop\twidth\theight\tconf\ttext",
        "5\t1\t1\t1\t1\t1\t0\t0\t9\t9\t90\tHello",
        "5\t1\t1\t1\t1\t2\t0\t0\t9\t9\t +7e1 \tworld",
        "5\t1\t1\t1\t1\t3\t0\t0\t9\t9\t-1\tskipped",
        "5\t1\t1\t1\t1\t4\t0\t0\t9\t9\t80\t  ",
        "4\t1\t1\t1\t1\t0\t0\t0\t9\t9\t80\tline",
        "5\t1\t1\t1\t1\t5\t0\t0\t9\t9\tx\tbad",
        "5\t1\t1\t1\t1\t6\t0\t0\t9\t9\t50"};
    auto [words, confidence] = TesseractOcr::Confidence(tsv);
    // The mean is (90 + 70) / 2 = 80. The refused rows with confidence 80 would not move it, so it
    // is the word count that shows they were left out.
    EXPECT_EQ(words, 2);
    EXPECT_DOUBLE_EQ(confidence, 80.0);
    // A header alone gives zero words and confidence 0, not a division by zero.
    EXPECT_EQ(TesseractOcr::Confidence({tsv[0]}), (std::pair<std::int32_t, double>{0, 0.0}));
}

TEST(TesseractOcr, LocateFollowsTheCandidatesInOrder) {
    TempDir dir;
    const fs::path configuredFolder = dir / "configured";
    MakeScript(configuredFolder / "tesseract", "exit 0\n");
    // The name tesseract5 is not accepted for a configured program, so the case using it falls
    // through to the variable.
    const fs::path renamed = MakeScript(dir / "other" / "tesseract5", "exit 0\n");
    const fs::path fromVariable = MakeScript(dir / "variable" / "tesseract", "exit 0\n");
    const fs::path upper = MakeScript(dir / "upper" / "TESSERACT", "exit 0\n");
    const fs::path inPath = MakeScript(dir / "in path" / "tesseract", "exit 0\n");
    fs::create_directories(dir / "empty");
    // The search has to pass a folder without the program and an empty entry, then strip the
    // quotes from a folder whose name has a blank.
    const std::string quotedPath = (dir / "empty").string() + "::\"" + (dir / "in path").string() + "\"";

    struct Case {
        std::optional<std::string> configured;
        std::optional<std::string> variable;
        std::string path;
        std::optional<fs::path> expected;
    };
    // The cases show the order: the configured value, which may be a folder or a file, then the
    // variable, then PATH. A configured value of blanks counts as none, a variable naming a
    // missing file is passed over, and without a match the result is empty.
    const std::vector<Case> cases = {
        {configuredFolder.string(), fromVariable.string(), quotedPath, configuredFolder / "tesseract"},
        {renamed.string(), fromVariable.string(), quotedPath, fromVariable},
        {upper.string(), std::nullopt, quotedPath, upper},
        {"  ", std::nullopt, quotedPath, inPath},
        {std::nullopt, (dir / "missing").string(), (dir / "empty").string(), std::nullopt},
    };
    for (const auto& c : cases) {
        // Both variables are restored at the end of each round, so no case sees the values of the
        // one before.
        ScopedEnvironment variable("VANTLE_TESSERACT", c.variable);
        ScopedEnvironment path("PATH", c.path);
        EXPECT_EQ(TesseractOcr::Locate(c.configured), c.expected) << c.configured.value_or("(null)");
    }
}

TEST(TesseractOcr, ModelFoldersLanguagesAndCopies) {
    TempDir dir;
    const fs::path models = dir / "data" / "tessdata";
    const fs::path installed = dir / "install";
    const fs::path executable = MakeScript(dir / "bin" / "tesseract", "exit 0\n");
    // osd and equ are Tesseract's data for page orientation and equations, not languages, and Eng
    // breaks the rule for codes. None of the three may be listed.
    for (const char* name : {"eng", "osd", "equ", "Eng", "chi_sim"})
        WriteFile(models / (std::string(name) + ".traineddata"), "m");
    WriteFile(models / "notes.txt", "n");
    WriteFile(installed / "chi_sim.traineddata", "c");
    WriteFile(installed / "deu.traineddata", "new deu");
    WriteFile(installed / "fra.traineddata", "fra");
    WriteFile(installed / "pdf.ttf", "font");
    // The detour through ".." names the same folder, so the path has to be normalized for the
    // checks below to hold.
    ScopedEnvironment prefix("TESSDATA_PREFIX", installed.string() + "/../install");

    const auto folders = TesseractOcr::InstalledModelFolders(executable);
    ASSERT_FALSE(folders.empty());
    // The folder from the variable is searched first and appears once.
    EXPECT_EQ(folders.front(), installed);
    EXPECT_EQ(std::count(folders.begin(), folders.end(), installed), 1);

    // Without an executable the installed folders are not consulted: deu is missing here although
    // TESSDATA_PREFIX points to it.
    EXPECT_EQ(TesseractOcr::AvailableLanguages(std::nullopt, models),
              (std::vector<std::string>{"chi_sim", "eng"}));
    const auto all = TesseractOcr::AvailableLanguages(executable, models);
    EXPECT_TRUE(std::is_sorted(all.begin(), all.end()));
    // chi_sim lies in both folders, so the merged list has to drop the duplicate.
    EXPECT_EQ(std::count(all.begin(), all.end(), "chi_sim"), 1);
    EXPECT_EQ(std::count(all.begin(), all.end(), "deu"), 1);
    for (const char* never : {"osd", "equ", "Eng"}) EXPECT_EQ(std::count(all.begin(), all.end(), never), 0);
    EXPECT_TRUE(TesseractOcr::AvailableLanguages(std::nullopt, dir / "none").empty());

    // Adding a picked file: any case of the extension, never a code that is no code.
    WriteFile(dir / "picked" / "ita.TRAINEDDATA", "ita model");
    // The copy gets the lower-case extension, whatever case the picked file had.
    EXPECT_EQ(TesseractOcr::AddLanguageFile(dir / "picked" / "ita.TRAINEDDATA", models), "ita");
    EXPECT_EQ(ReadFile(models / "ita.traineddata"), "ita model");
    // In turn: a malformed code, a code that is too short, and a wrong extension on a good code.
    for (const char* bad : {"de-DE.traineddata", "x.traineddata", "deu.txt"}) {
        WriteFile(dir / "picked" / bad, "m");
        EXPECT_EQ(FailureOf([&] { TesseractOcr::AddLanguageFile(dir / "picked" / bad, models); },
                            PdfError::InvalidFormat),
                  "Choose a Tesseract language file (for example deu.traineddata).");
    }

    // Preparing: missing files are copied, present ones are kept even when the installation differs.
    WriteFile(models / "deu.traineddata", "old deu");
    TesseractOcr::PrepareModels(executable, models, {"fra", "deu"});
    EXPECT_EQ(ReadFile(models / "fra.traineddata"), "fra");
    EXPECT_EQ(ReadFile(models / "deu.traineddata"), "old deu");
    // The font was not asked for by name. It is copied along with the models because Tesseract
    // needs it to write PDF output.
    EXPECT_EQ(ReadFile(models / "pdf.ttf"), "font");

    // A well-formed code that no folder has is reported as a missing file; a malformed code or an
    // empty list gets the other message below.
    EXPECT_EQ(
        FailureOf([&] { TesseractOcr::PrepareModels(executable, models, {"zzz"}); }, PdfError::FileNotFound),
        "The language \"zzz\" is not installed.");
    // A code is checked before it names a file: nothing is read or written outside the model folder.
    WriteFile(dir / "data" / "x.traineddata", "outside");
    // From the model folder, "../x" leads exactly to the file just written, so a missing check
    // would find it. The valid eng beside it does not save the list.
    for (const std::vector<std::string>& bad :
         {std::vector<std::string>{"eng", "../x"}, std::vector<std::string>{}})
        EXPECT_EQ(FailureOf([&] { TesseractOcr::PrepareModels(executable, models, bad); }, PdfError::Unknown),
                  "Choose at least one language.");
    EXPECT_FALSE(fs::exists(models / "x.traineddata"));

    // No work file is left beside the models.
    for (const auto& entry : fs::directory_iterator(models))
        EXPECT_EQ(entry.path().string().find(".partial"), std::string::npos) << entry.path();
}

TEST(TesseractOcr, ToPngIsEightBitGray) {
    TempDir dir;
    // Two pixels: opaque red and opaque white; a short buffer fills only the start.
    const std::vector<std::uint8_t> bgra = {0, 0, 255, 255, 255, 255, 255, 255};
    // Four pixels need 16 bytes and the buffer has 8, so the second row is missing. Red gives 255
    // * 0.299 = 76.2, stored as 76.
    const auto png = TesseractOcr::ToPng(bgra, 2, 2);
    // The script undoes each of the five PNG row filters, so the expected samples do not depend on
    // which filter the encoder picks. It reads the first IDAT chunk, which is enough for a picture
    // this small.
    WriteFile(dir / "page.png", std::string(png.begin(), png.end()));
    // Decoded outside our code: header fields and the unfiltered gray samples.
    const std::string decoded =
        testing::RunToolChecked({"python3", "-c",
                                 "import sys,zlib,struct\n"
                                 "d=open(sys.argv[1],'rb').read()\n"
                                 "w,h,bits,color=struct.unpack('>IIBB',d[16:26])\n"
                                 "i=d.index(b'IDAT');n=struct.unpack('>I',d[i-4:i])[0]\n"
                                 "raw=zlib.decompress(d[i+4:i+4+n]);rows=[];prev=[0]*w\n"
                                 "for y in range(h):\n"
                                 " f=raw[y*(w+1)];line=list(raw[y*(w+1)+1:(y+1)*(w+1)]);out=[]\n"
                                 " for x,v in enumerate(line):\n"
                                 "  a=out[x-1] if x else 0;b=prev[x];c=prev[x-1] if x else 0\n"
                                 "  p=a+b-c;pa,pb,pc=abs(p-a),abs(p-b),abs(p-c)\n"
                                 "  pr=a if pa<=pb and pa<=pc else (b if pb<=pc else c)\n"
                                 "  out.append((v+[0,a,b,(a+b)//2,pr][f])%256)\n"
                                 " rows.append(out);prev=out\n"
                                 "print(w,h,bits,color,rows)",
                                 (dir / "page.png").string()});
    // 8 bits, colour type 0 (gray); red weighs 0.299; the pixels the buffer lacks stay black.
    EXPECT_EQ(decoded, "2 2 8 0 [[76, 255], [0, 0]]\n");
}

class FakeTesseract : public ::testing::Test {
protected:
    // Must stay the first member: the paths below are built from it, and members are initialized
    // in the order they are declared.
    TempDir dir;
    fs::path models = dir / "tessdata";
    fs::path log = dir / "log";

    // A stand-in that records its arguments, environment and working folder, then runs the given tail.
    fs::path Fake(const std::string& tail) {
        // In the tail, "$2" is the second argument, the output path to which .pdf, .txt and .tsv
        // are added. Each call writes to the same path, so a later script replaces an earlier one,
        // and its logs overwrite the earlier logs.
        return MakeScript(dir / "bin" / "tesseract",
                          "log='" + log.string() +
                              "'\n"
                              "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$log.args\"\n"
                              "env > \"$log.env\"\n"
                              "pwd > \"$log.pwd\"; stat -c %a . >> \"$log.pwd\"\n" +
                              tail);
    }
    fs::path WorkFolder() {
        // The first line of the log is the folder and the second its permissions. The log lies
        // outside that folder, so it can be read after the folder is gone.
        return ReadFile(log.string() + ".pwd").substr(0, ReadFile(log.string() + ".pwd").find('\n'));
    }
};

TEST_F(FakeTesseract, RunsWithTheContractedCommandLineAndReadsTheOutputs) {
    // Set on purpose, so that its absence from the script's environment below proves that it was
    // removed for the child.
    ScopedEnvironment prefix("TESSDATA_PREFIX", "/somewhere");
    // The text is wrapped in form feeds and blanks that must be trimmed, and one of the two TSV
    // words has confidence -1. If page.png does not hold the given bytes, the script exits with 9,
    // which makes Recognize fail.
    const fs::path exe = Fake(
        "printf '%%PDF-layer' > \"$2.pdf\"\n"
        "printf '\\f  Hello world\\n\\f\\n' > \"$2.txt\"\n"
        "printf 'level\\tp\\tb\\tpar\\tl\\tw\\tx\\ty\\tw\\th\\tconf\\ttext\\n"
        "5\\t1\\t1\\t1\\t1\\t1\\t0\\t0\\t1\\t1\\t90\\tHello\\n5\\t1\\t1\\t1\\t1\\t2\\t0\\t0\\t1\\t1\\t-"
        "1\\tworld\\n' "
        "> \"$2.tsv\"\n"
        "test \"$(cat page.png)\" = \"$(printf '\\211PNG')\" || exit 9\n");
    const auto result = TesseractOcr::Recognize(exe, models, 4, FakePng, English);

    const fs::path work = WorkFolder();
    EXPECT_TRUE(work.filename().string().starts_with("vantle-ocr-")) << work;
    EXPECT_EQ(work.parent_path(), fs::temp_directory_path());
    // The folder holds the page picture and its text, so its owner alone may enter it.
    EXPECT_NE(ReadFile(log.string() + ".pwd").find("\n700\n"), std::string::npos);
    EXPECT_FALSE(fs::exists(work));

    const std::string expected =
        (work / "page.png").string() + "\n" + (work / "out").string() + "\n--tessdata-dir\n" +
        models.string() +
        "\n-l\neng+chi_sim\n--dpi\n150\n--psm\n3\n-c\ntextonly_pdf=1\n"
        "-c\ntessedit_create_pdf=1\n-c\ntessedit_create_txt=1\n-c\ntessedit_create_tsv=1\n";
    // The whole log is compared, so an added, missing or reordered argument fails the test.
    EXPECT_EQ(ReadFile(log.string() + ".args"), expected);
    const std::string env = ReadFile(log.string() + ".env");
    // Limits each Tesseract process to one OpenMP thread, so pages running side by side do not
    // each start several.
    EXPECT_NE(env.find("\nOMP_THREAD_LIMIT=1\n"), std::string::npos);
    EXPECT_EQ(env.find("TESSDATA_PREFIX"), std::string::npos);

    EXPECT_EQ(result.Page, 4);
    ASSERT_TRUE(result.Layer);
    EXPECT_EQ(std::string(result.Layer->begin(), result.Layer->end()), "%PDF-layer");
    EXPECT_EQ(result.Text, "Hello world");
    // The word with confidence -1 is counted neither here nor in the mean, which stays 90.
    EXPECT_EQ(result.Words, 1);
    EXPECT_DOUBLE_EQ(result.Confidence, 90.0);
}

TEST_F(FakeTesseract, UnusableRunsFailWithTheReadFailure) {
    struct Case {
        std::string tail;
        std::string message;
    };
    // First, the last line of the error output that is not blank is trimmed and added to the
    // message. Then two silent failures: success without a PDF, and a PDF with a failing exit
    // code. Success needs both the file and exit code 0.
    const std::vector<Case> cases = {
        {"echo 'Warning: odd' >&2; echo ' Error: cannot read page.png ' >&2; echo >&2; exit 1\n",
         "Tesseract could not read page 2: Error: cannot read page.png"},
        {"printf 'x' > \"$2.txt\"; exit 0\n", "Tesseract could not read page 2."},
        {"printf '%%PDF' > \"$2.pdf\"; exit 3\n", "Tesseract could not read page 2."},
    };
    for (const auto& c : cases) {
        const fs::path exe = Fake(c.tail);
        EXPECT_EQ(
            FailureOf([&] { TesseractOcr::Recognize(exe, models, 1, FakePng, English); }, PdfError::Unknown),
            c.message);
        // The work folder is removed after a failure as well.
        EXPECT_FALSE(fs::exists(WorkFolder()));
    }

    // Without a TSV nothing is counted; a text of form feeds and blanks is empty.
    const fs::path exe = Fake("printf '%%PDF' > \"$2.pdf\"; printf '\\f \\f\\n' > \"$2.txt\"\n");
    const auto result = TesseractOcr::Recognize(exe, models, 0, FakePng, English);
    EXPECT_EQ(result.Text, "");
    EXPECT_EQ(result.Words, 0);
    EXPECT_EQ(result.Confidence, 0.0);

    EXPECT_EQ(
        FailureOf(
            [&] { TesseractOcr::Recognize(dir / "missing" / "tesseract", models, 0, FakePng, English); },
            PdfError::Unknown),
        "Tesseract could not be started.");
    for (const std::vector<std::string>& languages :
         {std::vector<std::string>{}, std::vector<std::string>{"eng", "-l"},
          std::vector<std::string>{"../x"}}) {
        // Earlier runs left this log behind. Once it is removed, its absence after the call proves
        // that the script was not started with a bad list, such as one where "-l" would read as an
        // option.
        fs::remove(log.string() + ".args");
        EXPECT_EQ(FailureOf(
                      [&] {
                          TesseractOcr::Recognize(exe, models, 0, FakePng, {languages, 300, 3});
                      },
                      PdfError::Unknown),
                  "Choose at least one language.");
        EXPECT_FALSE(fs::exists(log.string() + ".args"));
    }
}

TEST_F(FakeTesseract, TimeOutAndStopKillTheWholeProcessGroup) {
    // The script starts a helper and records both process ids. Killing the shell alone would leave
    // the sleep running, and 100 seconds outlast the 30 that Ended waits, so a helper seen to end
    // was killed.
    const fs::path exe = Fake("sleep 100 & echo $$ $! > \"$log.pids\"\nwait\n");
    auto pids = [&] {
        std::istringstream in(ReadFile(log.string() + ".pids"));
        pid_t script = 0, child = 0;
        in >> script >> child;
        return std::pair{script, child};
    };

    // The limit is shared by all calls, so the old value is put back before the checks and before
    // the second run, which must end by its stop and not by the time limit.
    const auto old = TesseractOcr::PageTimeout();
    TesseractOcr::SetPageTimeout(std::chrono::milliseconds(300));
    // Running out of time is reported as TooLarge, not as the Unknown used for a failed read.
    const std::string message =
        FailureOf([&] { TesseractOcr::Recognize(exe, models, 2, FakePng, English); }, PdfError::TooLarge);
    TesseractOcr::SetPageTimeout(old);
    EXPECT_EQ(message, "Recognizing page 3 took too long.");
    auto [script, child] = pids();
    EXPECT_TRUE(Ended(script));
    EXPECT_TRUE(Ended(child));
    EXPECT_FALSE(fs::exists(WorkFolder()));

    // The caller's stop: the script tells a pipe it has started its helper, and the stop follows that.
    const fs::path fifo = dir / "started";
    // Opening a pipe for reading blocks until the script opens it for writing. The script writes
    // its ids first, so they are complete when the stop is requested.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const fs::path stopped =
        Fake("sleep 100 & echo $$ $! > \"$log.pids\"\necho go > '" + fifo.string() + "'\nwait\n");
    std::stop_source stop;
    // Recognize blocks the test's own thread, so the stop has to come from another one.
    std::thread stopper([&] {
        std::string line = ReadFile(fifo);
        stop.request_stop();
    });
    // A stop ends in the cancellation exception and not in a PdfException, so a caller can tell it
    // from a failed page.
    EXPECT_THROW(TesseractOcr::Recognize(stopped, models, 0, FakePng, English, stop.get_token()),
                 OperationCanceledException);
    stopper.join();
    // The second script has overwritten the log, so these are the ids of the new shell and its
    // helper.
    std::tie(script, child) = pids();
    EXPECT_TRUE(Ended(script));
    EXPECT_TRUE(Ended(child));
    EXPECT_FALSE(fs::exists(WorkFolder()));
}

}  // namespace
}  // namespace vantle::pdfengine
