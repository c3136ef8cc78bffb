// The product registers no tool page and no tool hub: the framework serves other products.
#include <gtest/gtest.h>

#include "app/pdf_module.h"
#include "support/temp_dir.h"
#include "ui/shell/vantle_context.h"
#include "ui/tools/tool_hub_view_model.h"
#include "ui/tools/tool_page_view_model.h"

namespace vantle::pdfvantle {
namespace {

TEST(PdfModulePagesTest, NoPageIsAToolPageOrAHub) {
    testing::TempDir dir;
    auto module = std::make_shared<PdfModule>();
    auto context = VantleContext::Create(module, dir.Path().string());
    const auto pages = module->CreatePages(*context);
    for (const auto& page : pages) {
        EXPECT_EQ(qobject_cast<ToolPageViewModel*>(page.get()), nullptr) << page->Id().toStdString();
        EXPECT_EQ(qobject_cast<ToolHubViewModel*>(page.get()), nullptr) << page->Id().toStdString();
    }
    context->Dispose();
}

}  // namespace
}  // namespace vantle::pdfvantle
