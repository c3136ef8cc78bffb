// What the platform needs of the product it hosts. The host creates the module first and builds the service
// context from it; the shell asks it for its pages, views and commands later.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "core/product_info.h"
#include "jobs/job_context.h"
#include "storage/vantle_database.h"
#include "ui/shell/page_view_model.h"
#include "ui/shell/shell_command.h"
#include "ui/shell/view_registry.h"

namespace vantle {

class VantleContext;

class IProductModule {
public:
    virtual ~IProductModule() = default;

    // The product's identity: data folder, log file, window titles.
    virtual const ProductInfo& Product() const = 0;

    // The Qt resource folder that holds the product's string tables ("Strings.<culture>.json"); they are
    // merged after the platform's, so a product text replaces a platform text with the same key.
    virtual std::string StringsAssembly() const = 0;

    // The Qt resource path of the product's window icon; none by default.
    virtual std::string IconResource() const { return {}; }

    // The product's database migrations, applied after the platform's.
    virtual std::vector<Migration> Migrations() const = 0;

    // The product's background job handlers, one per job kind; called once, when the job queue is built.
    virtual std::vector<std::shared_ptr<IJobHandler>> CreateJobHandlers() = 0;

    // The product's main pages in sidebar order, each with its navigation group key set; the shell owns
    // them. Called once, before CreateCommands.
    virtual std::vector<std::unique_ptr<PageViewModel>> CreatePages(VantleContext&) { return {}; }

    // Registers the views of the product's pages; called once, after the platform's own.
    virtual void RegisterViews(ViewRegistry&) {}

    // The product's shell commands, appended after the built-in ones; the shell owns them.
    virtual std::vector<std::unique_ptr<ShellCommand>> CreateCommands(VantleContext&) { return {}; }
};

}  // namespace vantle
