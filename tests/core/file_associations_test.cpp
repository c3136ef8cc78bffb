/*
 * Checks three small conversions: an application id into a settings URI, a file extension into the
 * id of its default application, and an exception into an operation error. The default-application
 * lookup takes its registry reader as an argument, so the cases run on in-memory maps and need no
 * real registry. In those maps hive 0 stands for the user's own hive and hive 1 for the classes
 * root.
 */
#include "core/platform/file_associations.h"

#include <gtest/gtest.h>

#include <map>
#include <tuple>

#include "common/errors.h"
#include "core/operation_error.h"

namespace vantle {
namespace {

TEST(FileAssociations, SettingsUriEscapesTheIdAsUriData) {
    // Letters, digits, '.', '_', '~' and '-' are unreserved in URIs and pass through unchanged.
    EXPECT_EQ(FileAssociations::SettingsUri("Vantle.Pdf_1~x-y"),
              "ms-settings:defaultapps?registeredAUMID=Vantle.Pdf_1~x-y");
    // Escaping works on UTF-8 bytes, so the one letter é becomes the two escapes %C3%A9.
    EXPECT_EQ(FileAssociations::SettingsUri("A B!Pdf&x=1/é"),
              "ms-settings:defaultapps?registeredAUMID=A%20B%21Pdf%26x%3D1%2F%C3%A9");
}

TEST(FileAssociations, DefaultAppPrefersTheNewestChoiceAndTheUsersOwnClasses) {
    using Registry = std::map<std::tuple<int, std::string, std::string>, std::string>;
    const std::string exts = std::string(FileAssociations::FileExts) + ".pdf";
    const auto reader = [](const Registry& registry) {
        return [&registry](int hive, const std::string& path,
                           const std::string& name) -> std::optional<std::string> {
            // A value that is absent gives nullopt, while a stored empty string comes back as an
            // empty string. The "empty choice" case therefore tests a ProgId that is present but
            // blank.
            auto it = registry.find({hive, path, name});
            if (it == registry.end()) return std::nullopt;
            return it->second;
        };
    };
    struct Case {
        const char* name;
        Registry registry;
        std::optional<std::string> expected;
    };
    const Case cases[] = {
        {"nothing chosen", {}, std::nullopt},
        {"empty choice", {{{0, exts + "\\UserChoice", "ProgId"}, ""}}, std::nullopt},
        {"latest choice over the older one, user's classes over the classes root",
         {{{0, exts + "\\UserChoiceLatest\\ProgId", "ProgId"}, "Latest"},
          {{0, exts + "\\UserChoice", "ProgId"}, "Old"},
          {{0, "Software\\Classes\\Latest\\Application", "AppUserModelID"}, "user.latest"},
          {{1, "Latest\\Application", "AppUserModelID"}, "machine.latest"},
          {{0, "Software\\Classes\\Old\\Application", "AppUserModelID"}, "user.old"}},
         "user.latest"},
        {"older choice, only the classes root knows it",
         {{{0, exts + "\\UserChoice", "ProgId"}, "Old"},
          {{1, "Old\\Application", "AppUserModelID"}, "machine.old"}},
         "machine.old"},
    };
    // The reader refers to c.registry without copying it, which works because the cases array
    // outlives the call.
    for (const auto& c : cases)
        EXPECT_EQ(FileAssociations::DefaultApp(".pdf", reader(c.registry)), c.expected) << c.name;
    EXPECT_THROW(FileAssociations::DefaultApp(".pdf", {}), ArgumentNullException);
}

TEST(OperationError, FromExceptionNamesTheExceptionType) {
    const auto error = OperationError::FromException("save", IOException("The disk is full."), true);
    EXPECT_EQ(error,
              (OperationError{"save", "The disk is full.", "IOException", std::nullopt, true, std::nullopt}));
    // The cause is the bare type name: the std qualifier is dropped, as the vantle one is above.
    EXPECT_EQ(OperationError::FromException("x", std::runtime_error("boom"), false).LikelyCause,
              "runtime_error");
}

}  // namespace
}  // namespace vantle
