/*
 * Runs the sqlite3 command line program on a database file and returns what it printed, without
 * trailing line breaks, so that tests can read or change data from a second process. A failing
 * statement is recorded as a test failure and does not throw.
 */
#include "storage/sqlite_cli.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>
#include <vector>

extern char** environ;

namespace vantle::testing {

std::string Sqlite3(const std::filesystem::path& database, const std::string& sql) {
    int pipeFds[2];
    if (pipe(pipeFds) != 0) throw std::runtime_error("pipe failed");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);

    std::string program = "sqlite3", batch = "-batch", file = database.string(), text = sql;
    std::vector<char*> argv{program.data(), batch.data(), file.data(), text.data(), nullptr};
    pid_t pid = 0;
    int spawned = posix_spawnp(&pid, "sqlite3", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent's copy of the write end must go, or read would wait for an end of file that does
    // not come.
    close(pipeFds[1]);
    if (spawned != 0) {
        close(pipeFds[0]);
        throw std::runtime_error("cannot start sqlite3");
    }
    std::string output;
    char buffer[4096];
    ssize_t count;
    // Drained before waiting for the child: with a full pipe it would block on writing and not
    // exit.
    while ((count = read(pipeFds[0], buffer, sizeof buffer)) > 0)
        output.append(buffer, static_cast<size_t>(count));
    close(pipeFds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "sqlite3 failed on: " << sql;
    while (!output.empty() && (output.back() == '\n' || output.back() == '\r')) output.pop_back();
    return output;
}

}  // namespace vantle::testing
