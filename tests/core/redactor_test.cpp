#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "core/diagnostics/sensitive_data_redactor.h"

namespace vantle {
namespace {

struct RedactionCase {
    const char* input;
    const char* expected;
};

void PrintTo(const RedactionCase& c, std::ostream* os) {
    *os << c.input;
}

class RedactionTable : public ::testing::TestWithParam<RedactionCase> {};

TEST_P(RedactionTable, MasksWhatIsSensitiveAndKeepsTheRest) {
    const auto& c = GetParam();
    EXPECT_EQ(SensitiveDataRedactor::Redact(c.input, std::string("/home/anna")), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RedactionTable,
    ::testing::Values(
        // Authorization headers: name, separator and blanks stay; the rest of the line goes.
        RedactionCase{"Authorization: Basic dXNlcjpwYXNz\nnext line", "Authorization: [REDACTED]\nnext line"},
        RedactionCase{"PROXY-AUTHORIZATION=secret stuff here", "PROXY-AUTHORIZATION=[REDACTED]"},
        RedactionCase{"set-cookie: a=b; c=d\r\nok", "set-cookie: [REDACTED]\r\nok"},
        RedactionCase{"X-Api-Key : abc", "X-Api-Key : [REDACTED]"},
        // A header masked first holds no bearer token any more.
        RedactionCase{"authorization: Bearer abc.def", "authorization: [REDACTED]"},
        // Bearer tokens in any capitalisation, trailing "=" included.
        RedactionCase{"sent bEaReR   abc-DEF_1.2~3+4/5== to host", "sent Bearer [REDACTED] to host"},
        // Password-like pairs.
        RedactionCase{R"({"password":"hunter2","user":"x"})", R"({"password":"[REDACTED]","user":"x"})"},
        RedactionCase{"pwd: s3cr3t next", "pwd: [REDACTED] next"},
        RedactionCase{"mypassword=abc", "mypassword=abc"},
        RedactionCase{"x?access_token=abc&client_secret=def;Token = q,",
                      "x?access_token=[REDACTED]&client_secret=[REDACTED];Token = [REDACTED],"},
        // Credentials in URLs: scheme and host stay, the host is not taken for an e-mail address.
        RedactionCase{"GET https://bob:pa55@example.com/file", "GET https://[REDACTED]@example.com/file"},
        // E-mail addresses; a one-letter last part is no address.
        RedactionCase{"mail anna.b+x@mail.example.org now", "mail [EMAIL] now"},
        RedactionCase{"user@host.c", "user@host.c"},
        // The home folder: any capitalisation, a plain text replacement.
        RedactionCase{"/home/anna/Documents/a.pdf", "~/Documents/a.pdf"},
        RedactionCase{"/HOME/ANNA/x and /home/annabel", "~/x and ~bel"},
        // Nothing sensitive: unchanged, non-ASCII and invalid UTF-8 included.
        RedactionCase{"Opened Überblick.pdf in 12 ms", "Opened Überblick.pdf in 12 ms"},
        RedactionCase{"bad \xff\xfe bytes password=x", "bad \xff\xfe bytes password=[REDACTED]"},
        // A secret holding bytes that are not UTF-8 (a Latin-1 password, a binary cookie) is masked whole.
        RedactionCase{"password=caf\xe9"
                      "123 next",
                      "password=[REDACTED] next"},
        RedactionCase{"Cookie: id=\xff\xfe"
                      "secret\nnext \xff",
                      "Cookie: [REDACTED]\nnext \xff"},
        RedactionCase{"Bearer ab\x80"
                      "cd",
                      "Bearer [REDACTED]\x80"
                      "cd"},
        // A real U+FFFD stays as it is; so does a character from the end of the last private-use block, and a
        // secret beside it is still masked.
        RedactionCase{"\xEF\xBF\xBD\xff token=\xff\xEF\xBF\xBD", "\xEF\xBF\xBD\xff token=[REDACTED]"},
        RedactionCase{"\xF4\x8F\xBE\x80 pwd=caf\xe9"
                      "1 ok",
                      "\xF4\x8F\xBE\x80 pwd=[REDACTED] ok"},
        RedactionCase{"", ""}));

TEST(RedactorTest, ShortHomeFoldersAreLeftAlone) {
    EXPECT_EQ(SensitiveDataRedactor::Redact("/usr/bin", std::string("/")), "/usr/bin");
    EXPECT_EQ(SensitiveDataRedactor::Redact("/abc/x", std::string("/abc")), "~/x");
    EXPECT_EQ(SensitiveDataRedactor::Redact("/home/anna", std::nullopt), "/home/anna");
}

TEST(RedactorTest, UsesTheUsersHomeFolder) {
    const auto& home = SensitiveDataRedactor::UserProfile();
    ASSERT_TRUE(home.has_value());
    if (home->size() < 4) GTEST_SKIP() << "home folder too short to be replaced";
    EXPECT_EQ(SensitiveDataRedactor::Redact(*home + "/notes.txt"), "~/notes.txt");
}

TEST(RedactorTest, IsSafeFromManyThreads) {
    std::vector<std::thread> threads;
    std::vector<int> failures(4, 0);
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&failures, t] {
            for (int i = 0; i < 2000; ++i) {
                std::string line =
                    "token=" + std::to_string(i) + " user" + std::to_string(t) + "@example.com";
                if (SensitiveDataRedactor::Redact(line, std::nullopt) != "token=[REDACTED] [EMAIL]")
                    ++failures[t];
            }
        });
    }
    for (auto& thread : threads) thread.join();
    for (int f : failures) EXPECT_EQ(f, 0);
}

}  // namespace
}  // namespace vantle
