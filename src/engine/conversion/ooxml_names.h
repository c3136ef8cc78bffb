// The namespaces, relationship types and content types of the Office Open XML packages the exports write.
#pragma once

#include <string_view>

namespace vantle::pdfengine::ooxml {

// Namespace names are identifiers compared character by character: changing "http" to "https" or
// adding a slash would make a different namespace.
inline constexpr std::string_view WordNs = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";
// For the element that places a drawing in Word text; the drawing inside it uses DrawingNs, and a
// picture PictureNs.
inline constexpr std::string_view WordDrawingNs =
    "http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing";
inline constexpr std::string_view DrawingNs = "http://schemas.openxmlformats.org/drawingml/2006/main";
inline constexpr std::string_view PictureNs = "http://schemas.openxmlformats.org/drawingml/2006/picture";
inline constexpr std::string_view SheetNs = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
inline constexpr std::string_view SlideNs = "http://schemas.openxmlformats.org/presentationml/2006/main";
// Relationship in ooxml_xml.h puts this before the kinds below to form a type.
inline constexpr std::string_view RelationshipsNs =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
// The namespace of the relationship parts' own XML, not to be confused with RelationshipsNs.
inline constexpr std::string_view PackageRelationshipsNs =
    "http://schemas.openxmlformats.org/package/2006/relationships";
inline constexpr std::string_view ContentTypesNs =
    "http://schemas.openxmlformats.org/package/2006/content-types";

// Relationship types: the relationships namespace followed by "/" and the kind.
inline constexpr std::string_view OfficeDocument = "officeDocument";
// Kinds carry no leading slash because Relationship adds it: "styles" ends up as
// ".../2006/relationships/styles".
inline constexpr std::string_view Styles = "styles";
inline constexpr std::string_view Image = "image";
inline constexpr std::string_view Worksheet = "worksheet";
inline constexpr std::string_view Slide = "slide";
inline constexpr std::string_view SlideLayout = "slideLayout";
inline constexpr std::string_view SlideMaster = "slideMaster";
inline constexpr std::string_view Theme = "theme";

// A complete content type, unlike the kinds above, so it is used as it stands.
inline constexpr std::string_view RelsType = "application/vnd.openxmlformats-package.relationships+xml";

}  // namespace vantle::pdfengine::ooxml
