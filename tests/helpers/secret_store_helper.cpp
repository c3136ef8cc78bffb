// Chooses the application's secret store in a process of its own (so the test controls its environment, the
// session bus included), writes and reads one secret and prints what it saw:
//   "persistent=<0|1> read=<text>"
#include <cstdlib>
#include <iostream>
#include <string>

#include "core/security/secret_store_choice.h"

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    const std::string product = argv[1];
    auto store = vantle::CreateSecretStoreForEnvironment(product, "Folvary tests");
    store->Write("probe", "value-1");
    const auto read = store->Read("probe");
    std::cout << "persistent=" << (store->IsPersistent() ? 1 : 0) << " read=" << read.value_or("<none>")
              << '\n';
    store->DeleteAll();
    return 0;
}
