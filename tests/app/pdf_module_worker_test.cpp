// How the product starts its PDF workers: the default starter runs this program as a worker found only
// through the kernel's link to it, and the pre-start hands its one worker to exactly one client.
#include <gtest/gtest.h>

#include <barrier>
#include <set>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>

#include "app/pdf_module.h"
#include "app/reader/reader_test_support.h"
#include "support/temp_dir.h"

namespace vantle::pdfvantle {
namespace {

namespace fs = std::filesystem;
using pdfengine::PdfWorkerConnection;
using pdfengine::PdfWorkerException;
using pdfengine::PdfWorkerStarter;

// Puts the product's starter back after each test: it is process-wide.
class PdfModuleWorkerTest : public ::testing::Test {
protected:
    void SetUp() override { saved_ = PdfModule::WorkerStarter(); }
    void TearDown() override { PdfModule::SetWorkerStarter(saved_); }

private:
    PdfWorkerStarter saved_;
};

std::string CommandLine(std::int32_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/cmdline", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST_F(PdfModuleWorkerTest, TwoClientsAskingAtOnceGetTheKeptWorkerAndANewOne) {
    testing::WorkerProcesses processes;
    PdfModule::SetWorkerStarter(processes.Starter());
    PdfModule::PrestartWorker();
    ASSERT_EQ(processes.Count(), 1u);
    const PdfWorkerStarter starter = PdfModule::WorkerStarter();

    PdfWorkerConnection connections[2];
    std::barrier ready(2);
    std::thread first([&] {
        ready.arrive_and_wait();
        connections[0] = starter();
    });
    std::thread second([&] {
        ready.arrive_and_wait();
        connections[1] = starter();
    });
    first.join();
    second.join();

    ASSERT_EQ(processes.Count(), 2u);
    std::set<std::int32_t> pids;
    for (const auto& connection : connections) {
        ASSERT_NE(connection.Lifetime, nullptr);
        pids.insert(connection.Lifetime->ProcessId());
    }
    EXPECT_EQ(pids, (std::set<std::int32_t>{processes.Pid(0), processes.Pid(1)}));
    // A third client starts yet another worker.
    PdfWorkerConnection third = starter();
    EXPECT_EQ(processes.Count(), 3u);
    for (auto* connection : {&connections[0], &connections[1], &third}) connection->Lifetime->Dispose();
}

TEST_F(PdfModuleWorkerTest, APrestartThatFailsLeavesTheStarterAsItWas) {
    const std::vector<std::function<PdfWorkerConnection()>> failures = {
        []() -> PdfWorkerConnection { throw PdfWorkerException(std::string(PdfWorkerException::NotStarted)); },
        []() -> PdfWorkerConnection { throw FileNotFoundException("The program 'folvary' was not found."); },
        []() -> PdfWorkerConnection { throw InvalidOperationException("not now"); },
        []() -> PdfWorkerConnection { return {}; },
    };
    for (std::size_t i = 0; i < failures.size(); ++i) {
        int calls = 0;
        PdfModule::SetWorkerStarter([&calls, fail = failures[i]] {
            ++calls;
            return fail();
        });
        EXPECT_NO_THROW(PdfModule::PrestartWorker()) << i;
        EXPECT_EQ(calls, 1) << i;
        // The same starter is still in place: each call runs it again.
        try {
            PdfModule::WorkerStarter()();
        } catch (const std::exception&) {
        }
        EXPECT_EQ(calls, 2) << i;
    }
}

TEST_F(PdfModuleWorkerTest, TheDefaultStarterRunsOnlyTheProgramTheKernelNames) {
    vantle::testing::TempDir dir;
    // A program of the product's name first on the search path must never be run.
    const fs::path marker = dir / "impostor-ran";
    std::ofstream(dir / "folvary") << "#!/bin/sh\ntouch '" << marker.string() << "'\n";
    fs::permissions(dir / "folvary", fs::perms::owner_all, fs::perm_options::add);
    const std::string path = std::getenv("PATH") != nullptr ? std::getenv("PATH") : "";
    ::setenv("PATH", (dir.Path().string() + ":" + path).c_str(), 1);

    // The program's own path cannot be read.
    const PdfWorkerStarter unreadable = PdfModule::DefaultWorkerStarter(dir / "no-such-link");
    try {
        unreadable();
        ADD_FAILURE() << "the starter started something";
    } catch (const PdfWorkerException& failure) {
        EXPECT_STREQ(failure.what(), "The PDF worker could not be started.");
    }
    ::setenv("PATH", path.c_str(), 1);
    EXPECT_FALSE(fs::exists(marker));

    // A readable link: the program it names, with "--pdf-worker" last.
    fs::create_symlink(fs::path(FOLVARY_PROGRAM), dir / "exe");
    PdfWorkerConnection connection = PdfModule::DefaultWorkerStarter(dir / "exe")();
    ASSERT_NE(connection.Lifetime, nullptr);
    // A child just forked has an empty command line until its exec has run.
    std::string commandLine;
    for (int i = 0; i < 200 && (commandLine = CommandLine(connection.Lifetime->ProcessId())).empty(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(commandLine, std::string(FOLVARY_PROGRAM) + std::string("\0--pdf-worker\0", 14));
    connection.Lifetime->Dispose();
}

}  // namespace
}  // namespace vantle::pdfvantle
