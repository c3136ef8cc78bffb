// A process that takes part in the single-instance protocol, for tests that need two real processes.
//
//   single_instance_helper [--as-nobody] [--wait-ms N] primary <product> <root>
//       Starts; when primary, prints "primary lock=<0|1>", listens and prints every hand-off as
//       "open <count>", one "path <p>" line per path and "end"; stops when its input ends.
//       When not primary, prints "standalone" (or exits 0 after handing off, like the program).
//   single_instance_helper [--as-nobody] [--wait-ms N] start <product> <root> [files...]
//       Starts with the files: exits 0 after a hand-off, else prints "primary" or "standalone" and exits 3.
//   single_instance_helper [--as-nobody] [--wait-ms N] handoff <product> <root> [files...]
//       Only hands the files off, without claiming the lock: exits 0 when the primary answered "ok", else 1.
#include <grp.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "core/platform/single_instance.h"

using vantle::SingleInstance;

namespace {

bool DropToNobody() {
    constexpr uid_t nobody = 65534;
    constexpr gid_t nogroup = 65534;
    return ::setgroups(0, nullptr) == 0 && ::setresgid(nogroup, nogroup, nogroup) == 0 &&
           ::setresuid(nobody, nobody, nobody) == 0;
}

void Say(const std::string& line) {
    std::cout << line << '\n' << std::flush;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    std::chrono::milliseconds wait = SingleInstance::DefaultHandOffTime;
    std::size_t at = 0;
    while (at < args.size() && args[at].starts_with("--")) {
        if (args[at] == "--as-nobody") {
            if (!DropToNobody()) {
                std::perror("dropping to nobody");
                return 2;
            }
        } else if (args[at] == "--wait-ms" && at + 1 < args.size()) {
            wait = std::chrono::milliseconds(std::stol(args[++at]));
        } else {
            return 2;
        }
        ++at;
    }
    if (args.size() < at + 3) return 2;
    const std::string mode = args[at], product = args[at + 1], root = args[at + 2];
    const std::vector<std::string> files(args.begin() + static_cast<long>(at) + 3, args.end());

    if (mode == "handoff") return SingleInstance::HandOff(product, root, files, wait) ? 0 : 1;
    if (!SingleInstance::Start(product, root, files, wait)) return 0;
    const auto current = SingleInstance::Current();
    if (mode == "start") {
        Say(current ? "primary" : "standalone");
        return 3;
    }
    if (!current) {
        Say("standalone");
        return 3;
    }
    Say(std::string("primary lock=") + (current->HoldsLock() ? "1" : "0"));
    current->Listen([](const std::vector<std::string>& paths) {
        std::string text = "open " + std::to_string(paths.size()) + "\n";
        for (const auto& path : paths) text += "path " + path + "\n";
        text += "end";
        Say(text);
    });
    // Serve until the test closes our input.
    std::string ignored;
    while (std::getline(std::cin, ignored)) {
    }
    current->Dispose();
    return 0;
}
