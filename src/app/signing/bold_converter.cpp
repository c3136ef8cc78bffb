/*
 * Makes the reverse conversion throw for every input, without reading its argument.
 */
#include "app/signing/bold_converter.h"

#include "common/errors.h"

namespace vantle::pdfvantle {

QVariant BoldConverter::ConvertBack(const QVariant&) {
    throw NotSupportedException("A font weight does not convert back to a flag.");
}

}  // namespace vantle::pdfvantle
