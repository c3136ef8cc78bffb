// The platform's own pages, which every product shows in the shell's footer: jobs, settings and about; and the
// registration of their views.
#pragma once

#include "ui/pages/about_page_view_model.h"
#include "ui/pages/jobs_page_view_model.h"
#include "ui/pages/settings_page_view_model.h"

namespace vantle {

class ViewRegistry;

// Registers the platform pages' views (JobsPageView, SettingsPageView, AboutPageView).
void RegisterPlatformViews(ViewRegistry& registry);

}  // namespace vantle
