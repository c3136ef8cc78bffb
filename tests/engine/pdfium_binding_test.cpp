#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <thread>

#include "engine/engine_fixtures.h"
#include "engine/native/pdfium.h"
#include "engine/pdf_document.h"
#include "support/temp_dir.h"

namespace vantle::pdfengine {
namespace {

using native::Pdfium;
using vantle::testing::TempDir;
using vantle::testing::WriteFile;

// Watches every library call: how many run at once, on which threads, and how often each entry point is
// called.
class Watcher : public native::PdfiumCallObserver {
public:
    Watcher() { Pdfium::SetCallObserver(this); }
    ~Watcher() override { Pdfium::SetCallObserver(nullptr); }

    void Entering(const char* entryPoint) override {
        const int running = ++running_;
        int seen = mostAtOnce_.load();
        while (running > seen && !mostAtOnce_.compare_exchange_weak(seen, running)) {
        }
        std::lock_guard lock(mutex_);
        threads_.insert(std::this_thread::get_id());
        if (std::strcmp(entryPoint, "FPDF_InitLibrary") == 0) ++initCalls_;
        ++calls_;
        // Widen the window in which an unserialised call from another thread would overlap this one.
        if (calls_ % 64 == 0) std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    void Left(const char*) override { --running_; }

    int MostAtOnce() const { return mostAtOnce_.load(); }
    std::size_t Threads() {
        std::lock_guard lock(mutex_);
        return threads_.size();
    }
    int InitCalls() {
        std::lock_guard lock(mutex_);
        return initCalls_;
    }

private:
    std::atomic<int> running_{0};
    std::atomic<int> mostAtOnce_{0};
    std::mutex mutex_;
    std::set<std::thread::id> threads_;
    int initCalls_ = 0;
    long calls_ = 0;
};

std::string SamplePdf(int pages) {
    std::vector<testing::TextPage> content;
    for (int page = 0; page < pages; ++page) {
        content.push_back(
            {{"Page " + std::to_string(page + 1), "Some words to find and some more words to find."}});
    }
    return testing::MakeTextPdf(content);
}

TEST(PdfiumBinding, TwoThreadsOnTwoDocumentsNeverCallTheLibraryAtOnce) {
    TempDir dir;
    WriteFile(dir / "a.pdf", SamplePdf(6));
    WriteFile(dir / "b.pdf", SamplePdf(6));
    Watcher watcher;
    std::atomic<int> failures{0};
    const auto work = [&](const std::filesystem::path& path) {
        try {
            for (int round = 0; round < 3; ++round) {
                auto document = PdfDocument::Open(path);
                for (int page = 0; page < document->PageCount(); ++page) {
                    document->RenderBgra(page, 60, 80, 0);
                    document->GetPageCharacters(page);
                }
                document->Search("words", false);
                document->GetOutline();
                document->GetInfo();
            }
        } catch (...) {
            ++failures;
        }
    };
    std::thread first(work, dir / "a.pdf");
    std::thread second(work, dir / "b.pdf");
    first.join();
    second.join();
    EXPECT_EQ(failures.load(), 0);
    EXPECT_EQ(watcher.Threads(), 2u) << "both threads called the library";
    EXPECT_EQ(watcher.MostAtOnce(), 1);
}

// In a fresh process (the death-test child runs only this statement), where no earlier test has initialised
// the library yet: two threads opening documents at once and a created document initialise it exactly once.
TEST(PdfiumBinding, LibraryIsInitialisedOnce) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    TempDir dir;
    WriteFile(dir / "a.pdf", SamplePdf(1));
    const auto initialiseFromThreads = [&] {
        Watcher watcher;
        int pages = 0;
        std::thread first([&] { pages += PdfDocument::Open(dir / "a.pdf")->PageCount(); });
        std::thread second([&] { PdfDocument::CreateNew(); });
        first.join();
        second.join();
        pages += PdfDocument::Open(dir / "a.pdf")->PageCount();
        std::fprintf(stderr, "init calls %d, pages %d\n", watcher.InitCalls(), pages);
        std::_Exit(watcher.InitCalls() == 1 && pages == 2 ? 0 : 1);
    };
    EXPECT_EXIT(initialiseFromThreads(), ::testing::ExitedWithCode(0), "init calls 1, pages 2");
}

// Every library call is made by a thread that holds the engine lock: at each call another thread tries to
// take the lock, which must fail while the caller holds it (and would succeed at once if it did not).
TEST(PdfiumBinding, EngineLockIsHeldAroundEveryCall) {
    class LockChecker : public native::PdfiumCallObserver {
    public:
        LockChecker() { Pdfium::SetCallObserver(this); }
        ~LockChecker() override { Pdfium::SetCallObserver(nullptr); }
        void Entering(const char* entryPoint) override {
            ++calls;
            std::thread probe([&] {
                if (Pdfium::Sync().try_lock()) {
                    Pdfium::Sync().unlock();
                    unlocked.insert(entryPoint);
                }
            });
            probe.join();
        }
        void Left(const char*) override {}
        int calls = 0;
        std::set<std::string> unlocked;
    };
    TempDir dir;
    WriteFile(dir / "a.pdf", SamplePdf(2));
    LockChecker checker;
    {
        auto document = PdfDocument::Open(dir / "a.pdf");
        document->GetPageSizes();
        document->GetPageSize(1);
        document->RenderBgra(0, 20, 20, 0);
        document->GetPageText(0);
        document->GetPageCharacters(1);
        document->GetPageGeometry(0);
        document->Search("words", false);
        document->GetOutline();
        document->GetInfo();
        std::ostringstream saved;
        document->Save(saved, false, false);
        document->Dispose();
    }
    EXPECT_GT(checker.calls, 20);
    EXPECT_TRUE(checker.unlocked.empty()) << "called without the lock: " << *checker.unlocked.begin();
}

TEST(PdfiumBinding, StructuresMatchTheLibraryLayout) {
    EXPECT_EQ(sizeof(native::FileAccess), 24u);
    EXPECT_EQ(offsetof(native::FileWrite, State), 16u);
    EXPECT_EQ(sizeof(native::RectF), 16u);
    EXPECT_EQ(sizeof(native::Matrix), 24u);
    EXPECT_EQ(sizeof(native::QuadPointsF), 32u);
    EXPECT_EQ(sizeof(native::ImageMetadata), 28u);
}

}  // namespace
}  // namespace vantle::pdfengine
