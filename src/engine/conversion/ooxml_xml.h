// Building the small fixed XML of package parts: relationships and content types.
#pragma once

#include <string>
#include <string_view>

#include "engine/conversion/ooxml_names.h"

namespace vantle::pdfengine::ooxml {

// The arguments are inserted without escaping, so they must already be fit for an XML attribute.
// The id must be unique within its relationships part.
inline std::string Relationship(std::string_view id, std::string_view kind, std::string_view target) {
    std::string out = "<Relationship Id=\"";
    out.append(id).append("\" Type=\"").append(RelationshipsNs).append("/").append(kind);
    out.append("\" Target=\"").append(target).append("\"/>");
    return out;
}

// Takes finished Relationship elements, joined into one string, and inserts them as markup.
inline std::string Relationships(std::string_view items) {
    std::string out = "<Relationships xmlns=\"";
    out.append(PackageRelationshipsNs).append("\">").append(items).append("</Relationships>");
    return out;
}

// Gives a type to parts by their extension, written without the dot.
inline std::string Default(std::string_view extension, std::string_view type) {
    std::string out = "<Default Extension=\"";
    out.append(extension).append("\" ContentType=\"").append(type).append("\"/>");
    return out;
}

// Gives a type to one part, ahead of any Default for its extension. The part name starts with "/".
inline std::string Override(std::string_view part, std::string_view type) {
    std::string out = "<Override PartName=\"";
    out.append(part).append("\" ContentType=\"").append(type).append("\"/>");
    return out;
}

// Expects finished Default and Override elements.
inline std::string ContentTypes(std::string_view items) {
    std::string out = "<Types xmlns=\"";
    out.append(ContentTypesNs).append("\">").append(items).append("</Types>");
    return out;
}

}  // namespace vantle::pdfengine::ooxml
