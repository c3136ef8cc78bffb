#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>

#include "common/errors.h"
#include "common/guid.h"
#include "common/process.h"
#include "core/security/linux_secret_service_store.h"
#include "core/security/memory_secret_store.h"
#include "core/security/secret_store_choice.h"
#include "core/security/windows_credential_store.h"

namespace vantle {
namespace {

// Credential Manager in memory, with the system's not-found code and an injectable failure.
class CredentialTable final : public ICredentialApi {
public:
    std::map<std::string, std::string>& items;
    unsigned failWith = 0;

    explicit CredentialTable(std::map<std::string, std::string>& backing) : items(backing) {}

    unsigned WriteGeneric(const std::string& target, const std::string& blob) override {
        if (failWith) return failWith;
        items[target] = blob;
        return 0;
    }
    unsigned ReadGeneric(const std::string& target, std::string& blob) override {
        if (failWith) return failWith;
        auto it = items.find(target);
        if (it == items.end()) return ErrorNotFound;
        blob = it->second;
        return 0;
    }
    unsigned DeleteGeneric(const std::string& target) override {
        if (failWith) return failWith;
        return items.erase(target) ? 0 : ErrorNotFound;
    }
    unsigned Enumerate(const std::string& filter, std::vector<std::string>& names) override {
        if (failWith) return failWith;
        // The system matches the filter ignoring case, which is why the store checks the prefix again.
        const std::string prefix = filter.substr(0, filter.size() - 1);
        for (const auto& [name, blob] : items)
            if (strncasecmp(name.c_str(), prefix.c_str(), prefix.size()) == 0) names.push_back(name);
        return names.empty() ? ErrorNotFound : 0;
    }
};

std::string UniqueProduct() {
    return "folvary-test-" + Guid::NewGuid().ToStringN();
}

bool HasSessionBus() {
    const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    return address && *address;
}

// The keyring tests use the real desktop keyring: tools/run-tests.sh starts a private, unlocked one for the
// run. Where the store cannot reach one they fail and say why, instead of passing on the memory fallback.
::testing::AssertionResult ReachesTheKeyring(ISecretStore& store) {
    if (store.IsPersistent()) return ::testing::AssertionSuccess();
    auto failure = ::testing::AssertionFailure();
    failure << "the secret store cannot reach a keyring: ";
    if (std::getenv("FOLVARY_TEST_KEYRING"))
        failure << "tools/run-tests.sh started one, yet it does not answer";
    else if (HasSessionBus())
        failure << "this session bus has no secret service";
    else
        failure << "there is no session bus";
    return failure
           << ". Run the tests through tools/run-tests.sh (make test), which starts a private keyring.";
}

std::filesystem::path Helper(const char* name) {
    return std::filesystem::read_symlink("/proc/self/exe").parent_path() / name;
}

ProcessResult SecretTool(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), "secret-tool");
    ProcessOptions options;
    options.arguments = std::move(arguments);
    options.timeout = std::chrono::seconds(20);
    return RunProcess(options);
}

struct StoreFactory {
    const char* name;
    std::function<std::unique_ptr<ISecretStore>()> make;
    bool keyring = false;  // the desktop keyring, which must be reachable
};

void PrintTo(const StoreFactory& factory, std::ostream* out) {
    *out << factory.name;
}

class EveryStore : public ::testing::TestWithParam<StoreFactory> {};

// The contract every store keeps, whatever holds the secrets.
TEST_P(EveryStore, KeepsTheSecretContract) {
    std::unique_ptr<ISecretStore> store = GetParam().make();
    if (GetParam().keyring) {
        ASSERT_TRUE(ReachesTheKeyring(*store));
    }
    EXPECT_EQ(store->DeleteAll(), 0) << "an empty store removes nothing";

    EXPECT_FALSE(store->Read("token"));
    store->Write("token", "first");
    store->Write("token", "second, grüße ✓");
    store->Write("Token", "other case");
    EXPECT_EQ(store->Read("token"), "second, grüße ✓");
    EXPECT_EQ(store->Read("Token"), "other case");

    store->Write("token", "");  // an empty text deletes
    EXPECT_FALSE(store->Read("token"));
    store->Delete("token");  // deleting what is gone is no error
    store->Delete("never-written");

    store->Write("a", "1");
    store->Write("b", "2");
    EXPECT_EQ(store->DeleteAll(), 3);
    EXPECT_FALSE(store->Read("a"));
    EXPECT_FALSE(store->Read("Token"));
    EXPECT_EQ(store->DeleteAll(), 0);
}

INSTANTIATE_TEST_SUITE_P(Stores, EveryStore,
                         ::testing::Values(StoreFactory{"Memory",
                                                        [] { return std::make_unique<MemorySecretStore>(); }},
                                           StoreFactory{"Keyring",
                                                        [] {
                                                            return std::make_unique<LinuxSecretServiceStore>(
                                                                UniqueProduct(), "Folvary tests");
                                                        },
                                                        true},
                                           StoreFactory{"CredentialManager",
                                                        [] {
                                                            static std::map<std::string, std::string> backing;
                                                            backing.clear();
                                                            backing["Other/token"] = "another product's";
                                                            return std::make_unique<WindowsCredentialStore>(
                                                                "Folvary/",
                                                                std::make_unique<CredentialTable>(backing));
                                                        }}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(LinuxSecretServiceStore, RefusesAnEmptyProduct) {
    try {
        LinuxSecretServiceStore store("", "Folvary");
        FAIL();
    } catch (const ArgumentException& e) {
        EXPECT_EQ(e.ParamName(), "productId");
    }
}

// The desktop keyring itself, checked from outside with secret-tool.
TEST(LinuxSecretServiceStore, KeepsSecretsInTheKeyringPerProduct) {
    const std::string product = UniqueProduct(), other = UniqueProduct();
    LinuxSecretServiceStore store(product, "Folvary tests");
    ASSERT_TRUE(ReachesTheKeyring(store));
    LinuxSecretServiceStore otherStore(other, "Other product");
    store.Write("alpha", "secret α");
    store.Write("beta", "secret β");
    otherStore.Write("alpha", "not ours");

    // Stored in the keyring under the attributes product and key, with the schema and the label.
    auto lookup = SecretTool({"lookup", "product", product, "key", "alpha"});
    ASSERT_TRUE(lookup.Succeeded()) << lookup.standardError;
    EXPECT_EQ(lookup.standardOutput, "secret α");
    auto search = SecretTool({"search", "--all", "product", product, "key", "beta"});
    EXPECT_NE(search.standardOutput.find("label = Folvary tests: beta"), std::string::npos)
        << search.standardOutput;
    EXPECT_NE(search.standardOutput.find("schema = org.folvary.Vantle.Secret"), std::string::npos);

    // Another instance (as after a restart) reads what the first wrote.
    EXPECT_EQ(LinuxSecretServiceStore(product, "Folvary tests").Read("beta"), "secret β");

    store.Delete("beta");
    EXPECT_FALSE(store.Read("beta"));
    EXPECT_FALSE(SecretTool({"lookup", "product", product, "key", "beta"}).Succeeded());

    store.Write("gamma", "3");
    EXPECT_EQ(store.DeleteAll(), 2);
    EXPECT_FALSE(SecretTool({"lookup", "product", product, "key", "alpha"}).Succeeded());
    EXPECT_FALSE(SecretTool({"lookup", "product", product, "key", "gamma"}).Succeeded());
    auto kept = SecretTool({"lookup", "product", other, "key", "alpha"});
    EXPECT_EQ(kept.standardOutput, "not ours") << "another product's items stay";
    EXPECT_EQ(otherStore.DeleteAll(), 1);
}

// The application's choice of store, made in a child process whose environment the test sets.
TEST(SecretStoreChoice, UsesTheKeyringOnlyWhenReachableAndNotOverridden) {
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::optional<std::string>>> environment;
        bool persistent;
    };
    // Without a session bus the keyring cannot be reached and memory serves instead.
    const std::vector<Case> cases = {
        {"no session bus",
         {{"DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus"},
          {"DISPLAY", std::nullopt},
          {"VANTLE_DATA_ROOT", std::nullopt}},
         false},
        {"data root overridden", {{"VANTLE_DATA_ROOT", "/tmp/folvary-override"}}, false},
        {"keyring reachable", {{"VANTLE_DATA_ROOT", std::nullopt}}, true},
    };
    LinuxSecretServiceStore keyring(UniqueProduct(), "Folvary tests");
    ASSERT_TRUE(ReachesTheKeyring(keyring));
    for (const auto& c : cases) {
        const std::string product = UniqueProduct();
        ProcessOptions options;
        options.arguments = {Helper("secret_store_helper").string(), product};
        options.environmentChanges = c.environment;
        options.timeout = std::chrono::seconds(30);
        const auto result = RunProcess(options);
        ASSERT_TRUE(result.Succeeded()) << c.name << ": " << result.standardError;
        EXPECT_EQ(result.standardOutput,
                  std::string("persistent=") + (c.persistent ? "1" : "0") + " read=value-1\n")
            << c.name;
        // Nothing is left behind in the keyring, whichever store was used.
        EXPECT_FALSE(SecretTool({"lookup", "product", product, "key", "probe"}).Succeeded()) << c.name;
    }
}

TEST(WindowsCredentialStore, SplitsLongSecretsIntoChunks) {
    std::map<std::string, std::string> items;
    auto api = std::make_unique<CredentialTable>(items);
    WindowsCredentialStore store("Folvary/", std::move(api));

    const std::string exact(5120, 'x');
    store.Write("key", exact);
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items["Folvary/key"].size(), 2560u);
    EXPECT_EQ(items["Folvary/key~1"].size(), 2560u);
    EXPECT_EQ(items["Folvary/key~2"], "") << "the last chunk is always short, here empty";
    EXPECT_EQ(store.Read("key"), exact);

    std::string mixed;
    for (int i = 0; i < 1000; ++i) mixed += "é" + std::to_string(i);  // a chunk boundary inside a character
    store.Write("key", mixed);
    EXPECT_EQ(store.Read("key"), mixed);

    store.Write("key", "0123456789");
    EXPECT_EQ(items.size(), 1u) << "chunks of the longer secret are removed";
    EXPECT_EQ(store.Read("key"), "0123456789");

    items["Folvary/key~1"] = "stale";  // a full-length chunk 0 is needed before chunk 1 is read
    EXPECT_EQ(store.Read("key"), "0123456789");
    items.erase("Folvary/key~1");

    items["FOLVARY/x"] = "matches the filter only without case";
    store.Write("long", std::string(3000, 'y'));
    EXPECT_EQ(store.DeleteAll(), 3) << "each chunk counts";
    EXPECT_EQ(items.size(), 1u);
}

TEST(WindowsCredentialStore, ReportsSystemErrorsWithTheirCode) {
    std::map<std::string, std::string> items;
    auto api = std::make_unique<CredentialTable>(items);
    CredentialTable& table = *api;
    WindowsCredentialStore store("P/", std::move(api));
    table.failWith = 5;
    const std::pair<const char*, std::function<void()>> calls[] = {
        {"Could not store the secret in Windows Credential Manager (error 5).",
         [&] { store.Write("k", "v"); }},
        {"Could not read the secret from Windows Credential Manager (error 5).", [&] { store.Read("k"); }},
        {"Could not delete the secret from Windows Credential Manager (error 5).",
         [&] { store.Delete("k"); }},
        {"Could not list the secrets in Windows Credential Manager (error 5).", [&] { store.DeleteAll(); }},
    };
    for (const auto& [message, call] : calls) {
        try {
            call();
            ADD_FAILURE() << message;
        } catch (const IOException& e) {
            EXPECT_STREQ(e.what(), message);
        }
    }
}

}  // namespace
}  // namespace vantle
