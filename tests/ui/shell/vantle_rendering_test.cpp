/*
 * Checks how the choice between hardware and software rendering is made from the settings database
 * alone, without building a context. Each test points the data root variable at a folder in a
 * certain state, calls Decide and compares the answer. The rule behind the cases is that a stored
 * "off" counts just when it can be read: a missing, damaged or locked database gives the default,
 * which is on.
 */
#include "ui/shell/vantle_rendering.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "common/process.h"
#include "storage/settings_service.h"
#include "storage/vantle_database.h"
#include "support/run_tool.h"
#include "support/temp_dir.h"

namespace vantle {
namespace {

namespace fs = std::filesystem;
using testing::RunToolChecked;
using testing::TempDir;
using testing::WriteFile;

constexpr const char* kProduct = "folvary-test";

// Saves the data root variable and restores it, since the environment belongs to the whole
// process. An unset variable is kept apart from an empty one, so it is removed again and not set
// to nothing.
class VantleRenderingTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (const char* value = std::getenv("VANTLE_DATA_ROOT")) saved_ = value;
    }
    void TearDown() override {
        if (saved_)
            ::setenv("VANTLE_DATA_ROOT", saved_->c_str(), 1);
        else
            ::unsetenv("VANTLE_DATA_ROOT");
    }
    static void UseRoot(const fs::path& root) { ::setenv("VANTLE_DATA_ROOT", root.c_str(), 1); }

    // A database in the root with hardware acceleration switched off, written by the real services.
    static fs::path SaveAccelerationOff(const fs::path& root) {
        const fs::path file = root / kProduct / "data" / "vantle.db";
        VantleDatabase database(file);
        // The tables have to exist before the settings service can save into them.
        database.Initialize(root / kProduct / "backups");
        SettingsService settings(database);
        AppSettings value;
        value.HardwareAcceleration = false;
        settings.Save(value);
        // Lets go of the connections used for writing, so that Decide and the locking process meet
        // the file without them.
        VantleDatabase::ReleaseConnections();
        return file;
    }

    TempDir dir_;
    std::optional<std::string> saved_;
};

TEST_F(VantleRenderingTest, FirstStartGivesTheDefaultAndCreatesNothing) {
    fs::create_directories(dir_ / "empty");
    UseRoot(dir_ / "empty");
    EXPECT_TRUE(VantleRendering::Decide(kProduct));
    EXPECT_TRUE(VantleRendering::HardwareAccelerated());
    // The tool prints the folder itself and then everything below it. A single line therefore
    // proves that the decision left no folder or database behind.
    EXPECT_EQ(RunToolChecked({"find", (dir_ / "empty").string()}), (dir_ / "empty").string() + "\n");
}

TEST_F(VantleRenderingTest, TheSettingIsReadFromTheOverriddenRoot) {
    SaveAccelerationOff(dir_ / "off");
    UseRoot(dir_ / "off");
    EXPECT_FALSE(VantleRendering::Decide(kProduct));
    // The answer of the last decision is kept and can be asked for again without passing the
    // product name.
    EXPECT_FALSE(VantleRendering::HardwareAccelerated());

    fs::create_directories(dir_ / "other");
    UseRoot(dir_ / "other");
    // A second decision in the same process follows the new root and does not repeat the earlier
    // "off".
    EXPECT_TRUE(VantleRendering::Decide(kProduct));
}

TEST_F(VantleRenderingTest, ADamagedDatabaseGivesTheDefault) {
    // A page full of one letter has no SQLite header, so the file exists but cannot be read as a
    // database.
    WriteFile(dir_ / "bad" / kProduct / "data" / "vantle.db", std::string(4096, 'x'));
    UseRoot(dir_ / "bad");
    EXPECT_TRUE(VantleRendering::Decide(kProduct));
}

TEST_F(VantleRenderingTest, ALockedDatabaseGivesTheDefault) {
    const fs::path file = SaveAccelerationOff(dir_ / "locked");
    // Another program holds the file in exclusive locking mode in the middle of a write, which keeps every
    // reader out even in write-ahead mode.
    UseRoot(dir_ / "locked");
    // Shows first that the file is readable and says "off". The "on" further down can then come
    // from nothing but the lock.
    ASSERT_FALSE(VantleRendering::Decide(kProduct));

    // Autocommit mode leaves the transaction to the explicit BEGIN. The added space is a real
    // write that keeps the JSON valid, and the final read holds the lock until the input is
    // closed. The flush matters because output to a pipe is buffered.
    const char* script =
        "import sqlite3, sys\n"
        "c = sqlite3.connect(sys.argv[1], isolation_level=None)\n"
        "c.execute('PRAGMA locking_mode = EXCLUSIVE')\n"
        "c.execute('BEGIN EXCLUSIVE')\n"
        "c.execute(\"UPDATE settings SET json = json || ' '\")\n"
        "print('locked', flush=True)\n"
        "sys.stdin.read()\n";
    ChildProcess holder = ChildProcess::Start(ProcessOptions{{"python3", "-c", script, file.string()}});
    // The holder says when it has the lock; its line may arrive in pieces.
    std::string said;
    // Reading byte by byte stops at the line end. It also stops when the process ends early, and
    // the check below then fails instead of waiting for ever.
    char c = 0;
    while (said.find('\n') == std::string::npos && ::read(holder.OutputDescriptor(), &c, 1) == 1) said += c;
    ASSERT_EQ(said, "locked\n");

    EXPECT_TRUE(VantleRendering::Decide(kProduct));
    // Ends the script's read, so the process can exit and the wait can return. The open
    // transaction is dropped with it.
    holder.CloseInput();
    holder.Wait();
}

}  // namespace
}  // namespace vantle
