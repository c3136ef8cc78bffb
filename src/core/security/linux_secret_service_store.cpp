/*
 * Keeps secrets in the desktop keyring through libsecret's blocking calls. Each public operation
 * first asks Available(), which probes the keyring once; if that probe failed, the operation goes
 * to the in-memory fallback for as long as this store lives. Otherwise it builds an attribute
 * table, makes the call and turns a reported GError into an IOException. A keyring that fails
 * after a good probe therefore throws and does not switch to memory.
 */
#include "core/security/linux_secret_service_store.h"

#include <libsecret/secret.h>

#include <utility>
#include <vector>

#include "common/errors.h"

namespace vantle {

namespace {

// The attribute names here must match those used in the tables below. An entry with a null name
// ends the list.
const SecretSchema* Schema() {
    // One schema for the life of the process. No flags, so the schema name is stored with every item and
    // checked on lookup.
    static const SecretSchema schema = [] {
        SecretSchema s{};
        s.name = LinuxSecretServiceStore::SchemaName;
        s.flags = SECRET_SCHEMA_NONE;
        s.attributes[0] = {"product", SECRET_SCHEMA_ATTRIBUTE_STRING};
        s.attributes[1] = {"key", SECRET_SCHEMA_ATTRIBUTE_STRING};
        s.attributes[2] = {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING};
        return s;
    }();
    return &schema;
}

// An attribute table for one call: the hash table refers to copies that live as long as the table does.
class Attributes {
public:
    // The table stores bare pointers into strings_, so strings_ must be declared before table_ and
    // must not change once the table is filled.
    explicit Attributes(std::vector<std::pair<std::string, std::string>> pairs)
        : strings_(std::move(pairs)), table_(g_hash_table_new(g_str_hash, g_str_equal)) {
        for (auto& [name, value] : strings_) g_hash_table_insert(table_, name.data(), value.data());
    }
    // The table was made without destroy functions, so this frees the table only; the strings go
    // afterwards with strings_.
    ~Attributes() { g_hash_table_unref(table_); }
    Attributes(const Attributes&) = delete;
    Attributes& operator=(const Attributes&) = delete;

    GHashTable* Table() const { return table_; }

private:
    std::vector<std::pair<std::string, std::string>> strings_;
    GHashTable* table_;
};

// Takes over the error and frees it, after its text has been copied into the message. A null error
// or an empty text becomes "unknown error".
[[noreturn]] void ThrowKeyringError(const char* verb, GError* error) {
    std::string message = "Could not ";
    message += verb;
    message += " the secret in the system keyring: ";
    message += error && error->message && *error->message ? error->message : "unknown error";
    if (error) g_error_free(error);
    throw IOException(message);
}

}  // namespace

LinuxSecretServiceStore::LinuxSecretServiceStore(std::string productId, const std::string& displayName)
    : product_(std::move(productId)), labelPrefix_(displayName + ": ") {
    if (product_.empty()) throw ArgumentException("The product id must not be empty.", "productId");
}

// call_once makes concurrent first callers wait for one probe, and its result is visible to all of
// them afterwards. Opening a session shows that the service really answers; the service reference
// is dropped at once because the password calls below take none.
bool LinuxSecretServiceStore::Available() {
    std::call_once(probed_, [this] {
        GError* error = nullptr;
        SecretService* service = secret_service_get_sync(SECRET_SERVICE_OPEN_SESSION, nullptr, &error);
        if (error) g_error_free(error);
        if (service) {
            g_object_unref(service);
            available_ = true;
        }
    });
    return available_;
}

// No error and no password means that no item matches, which is reported as nothing rather than as
// a failure.
std::optional<std::string> LinuxSecretServiceStore::Read(const std::string& key) {
    if (!Available()) return fallback_.Read(key);
    Attributes attributes({{"product", product_}, {"key", key}});
    GError* error = nullptr;
    gchar* password = secret_password_lookupv_sync(Schema(), attributes.Table(), nullptr, &error);
    if (error) {
        if (password) secret_password_free(password);
        ThrowKeyringError("read", error);
    }
    if (!password) return std::nullopt;
    // Copied first, because libsecret's own buffer must be given back with secret_password_free,
    // which also wipes it.
    std::string text(password);
    secret_password_free(password);
    return text;
}

void LinuxSecretServiceStore::Write(const std::string& key, const std::string& text) {
    if (!Available()) return fallback_.Write(key, text);
    if (text.empty()) return Delete(key);
    Attributes attributes({{"product", product_}, {"key", key}});
    GError* error = nullptr;
    // The label is what keyring programs show to the user; lookups go by the attributes alone.
    // Storing under attributes that already exist replaces that item, so a key keeps one value.
    const std::string label = labelPrefix_ + key;
    const gboolean stored =
        secret_password_storev_sync(Schema(), attributes.Table(), SECRET_COLLECTION_DEFAULT, label.c_str(),
                                    text.c_str(), nullptr, &error);
    if (error) ThrowKeyringError("store", error);
    if (!stored) throw IOException("Could not store the secret in the system keyring.");
}

void LinuxSecretServiceStore::Delete(const std::string& key) {
    if (!Available()) return fallback_.Delete(key);
    Attributes attributes({{"product", product_}, {"key", key}});
    GError* error = nullptr;
    // The boolean result is ignored on purpose: it is false when nothing matched, and deleting a
    // missing key is no error.
    secret_password_clearv_sync(Schema(), attributes.Table(), nullptr, &error);
    if (error) ThrowKeyringError("delete", error);
}

int LinuxSecretServiceStore::DeleteAll() {
    if (!Available()) return fallback_.DeleteAll();
    int count = 0;
    {
        // Leaving out "key" matches the product's items under whatever key they have.
        // SECRET_SEARCH_ALL is needed because a search otherwise returns one match at most.
        Attributes attributes({{"product", product_}});
        GError* error = nullptr;
        GList* items =
            secret_password_searchv_sync(Schema(), attributes.Table(), SECRET_SEARCH_ALL, nullptr, &error);
        if (error) {
            if (items) g_list_free_full(items, g_object_unref);
            ThrowKeyringError("list", error);
        }
        // Counted before deleting, since the clear call answers only yes or no. An empty result is
        // a null list, whose length is 0.
        count = static_cast<int>(g_list_length(items));
        if (items) g_list_free_full(items, g_object_unref);
    }
    if (count > 0) {
        Attributes attributes({{"product", product_}});
        GError* error = nullptr;
        secret_password_clearv_sync(Schema(), attributes.Table(), nullptr, &error);
        if (error) ThrowKeyringError("delete", error);
    }
    return count;
}

}  // namespace vantle
