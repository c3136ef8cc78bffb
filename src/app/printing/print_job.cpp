#include "app/printing/print_job.h"

namespace vantle::pdfvantle {

PrintRequest::PrintRequest(std::intptr_t deviceContext, std::int32_t firstPage, std::int32_t lastPage)
    : DeviceContext(deviceContext), Scale(PrintScale::Fit) {
    auto pages = std::make_shared<std::vector<std::int32_t>>();
    // Counted wide: the last page may be the largest 32-bit number, and first − 1 the smallest.
    if (lastPage >= firstPage) {
        pages->reserve(static_cast<std::size_t>(std::int64_t{lastPage} - firstPage + 1));
        for (std::int64_t page = firstPage; page <= lastPage; ++page)
            pages->push_back(static_cast<std::int32_t>(page - 1));
    }
    Pages = std::move(pages);
}

}  // namespace vantle::pdfvantle
