#include "app/pdf_module.h"

#include <QtGlobal>

namespace vantle::pdfvantle {

PdfModule::PdfModule() {
    product_.Id = ProductId;
    product_.DisplayName = "Folvary";
    product_.Version =
        ProductVersion{FOLVARY_VERSION_MAJOR, FOLVARY_VERSION_MINOR, FOLVARY_VERSION_PATCH, -1};
    product_.AccentColor = "#D63B3B";
    product_.Website = "https://folvary.app";
    product_.IconResourceKey = "Icon.FileDocument";
    product_.TaglineKey = "pdf.windowTagline";
    product_.DefaultFileType = ".pdf";
    product_.AppName = "folvary";
}

}  // namespace vantle::pdfvantle
