// Small secrets (short texts under a string key) kept per product. Texts are UTF-8.
#pragma once

#include <optional>
#include <string>

namespace vantle {

class ISecretStore {
public:
    virtual ~ISecretStore() = default;

    // True when secrets outlive the process.
    virtual bool IsPersistent() = 0;
    // The stored text, or nothing when there is none.
    virtual std::optional<std::string> Read(const std::string& key) = 0;
    // Stores the text; an empty text deletes the key instead.
    virtual void Write(const std::string& key, const std::string& text) = 0;
    // Removes the key; a missing key is not an error.
    virtual void Delete(const std::string& key) = 0;
    // Removes every secret of this product and returns how many were removed.
    virtual int DeleteAll() = 0;
};

}  // namespace vantle
