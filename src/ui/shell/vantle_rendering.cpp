/*
 * Caches one stored setting in a process-wide atomic, so readers see what Decide last stored, not
 * later edits.
 */
#include "ui/shell/vantle_rendering.h"

#include <atomic>

#include "core/app_paths.h"
#include "storage/settings_service.h"

namespace vantle {

namespace {
std::atomic<bool> hardwareAccelerated{false};
}

bool VantleRendering::HardwareAccelerated() {
    return hardwareAccelerated.load();
}

bool VantleRendering::Decide(std::string_view productId) {
    const AppPaths paths = AppPaths::FromEnvironment(productId);
    // Peek is static and needs only the file path, so no service exists yet.
    const bool value = SettingsService::Peek(paths.DatabaseFile()).HardwareAcceleration;
    hardwareAccelerated.store(value);
    return value;
}

}  // namespace vantle
