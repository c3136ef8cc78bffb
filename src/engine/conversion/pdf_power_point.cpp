/*
 * Builds a presentation package in which each chosen page becomes a PNG on a slide of its own.
 * Write takes the slide size from the first page, then loops over the pages, adding picture, slide
 * and slide relationships while it collects the fragments that name every slide. The parts that
 * list all slides, and the fixed master, layout and theme, are added after the loop, and the
 * package goes to the stream last. The relationship ids written into the XML, such as rIdImage and
 * rIdLayout, must match those in the part's own relationships.
 */
#include "engine/conversion/pdf_power_point.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "common/errors.h"
#include "engine/conversion/conversion_support.h"
#include "engine/conversion/ooxml_package.h"
#include "engine/conversion/ooxml_xml.h"
#include "engine/conversion/pdf_export.h"
#include "engine/pdf_document.h"

namespace vantle::pdfengine {

using namespace ooxml;

namespace {

// Starts with a space, so it can directly follow an element name. The slide, master, layout and
// presentation roots all use it.
std::string Namespaces() {
    return " xmlns:a=\"" + std::string(DrawingNs) + "\" xmlns:r=\"" + std::string(RelationshipsNs) +
           "\" xmlns:p=\"" + std::string(SlideNs) + "\"";
}

// The properties a shape tree must begin with. They take shape id 1, which is why the picture in
// SlideXml has id 2.
constexpr std::string_view EmptyGroup =
    "<p:nvGrpSpPr><p:cNvPr id=\"1\" "
    "name=\"\"/><p:cNvGrpSpPr/><p:nvPr/></p:nvGrpSpPr><p:grpSpPr><a:xfrm><a:off "
    "x=\"0\" y=\"0\"/><a:ext cx=\"0\" cy=\"0\"/><a:chOff x=\"0\" y=\"0\"/><a:chExt cx=\"0\" "
    "cy=\"0\"/></a:xfrm></p:grpSpPr>";

// n is the one-based position in the export, not the page's number in the document: exporting only
// the seventh page gives "Page 1". The name holds only letters, a space and digits, so it needs no
// escaping.
std::string SlideXml(std::int32_t n, const PdfPowerPoint::Placement& place) {
    const std::string name = "Page " + std::to_string(n);
    return "<p:sld" + Namespaces() + "><p:cSld><p:spTree>" + std::string(EmptyGroup) +
           "<p:pic><p:nvPicPr><p:cNvPr id=\"2\" name=\"" + name + "\" descr=\"" + name +
           "\"/><p:cNvPicPr><a:picLocks "
           "noChangeAspect=\"1\"/></p:cNvPicPr><p:nvPr/></p:nvPicPr><p:blipFill><a:blip "
           "r:embed=\"rIdImage\"/><a:stretch><a:fillRect/></a:stretch></p:blipFill><p:spPr><a:xfrm><a:off "
           "x=\"" +
           std::to_string(place.X) + "\" y=\"" + std::to_string(place.Y) + "\"/><a:ext cx=\"" +
           std::to_string(place.Cx) + "\" cy=\"" + std::to_string(place.Cy) +
           "\"/></a:xfrm><a:prstGeom "
           "prst=\"rect\"><a:avLst/></a:prstGeom></p:spPr></p:pic></p:spTree></p:cSld>"
           "<p:clrMapOvr><a:masterClrMapping/></p:clrMapOvr></p:sld>";
}

// The layout id 2147483649 must differ from the master id 2147483648 in presentation.xml, because
// masters and layouts share one range of ids. The colour map ties the master's names to the
// theme's slots, and text sizes are in hundredths of a point, so 4400 is 44 pt.
std::string MasterXml() {
    return "<p:sldMaster" + Namespaces() +
           "><p:cSld><p:bg><p:bgRef idx=\"1001\"><a:schemeClr val=\"bg1\"/></p:bgRef></p:bg><p:spTree>" +
           std::string(EmptyGroup) +
           "</p:spTree></p:cSld><p:clrMap bg1=\"lt1\" tx1=\"dk1\" bg2=\"lt2\" tx2=\"dk2\" "
           "accent1=\"accent1\" "
           "accent2=\"accent2\" accent3=\"accent3\" accent4=\"accent4\" accent5=\"accent5\" "
           "accent6=\"accent6\" "
           "hlink=\"hlink\" folHlink=\"folHlink\"/><p:sldLayoutIdLst><p:sldLayoutId id=\"2147483649\" "
           "r:id=\"rIdLayout\"/></p:sldLayoutIdLst><p:txStyles><p:titleStyle><a:lvl1pPr><a:defRPr "
           "sz=\"4400\"/></a:lvl1pPr></p:titleStyle><p:bodyStyle><a:lvl1pPr><a:defRPr "
           "sz=\"2800\"/></a:lvl1pPr></p:bodyStyle><p:otherStyle><a:lvl1pPr><a:defRPr "
           "sz=\"1800\"/></a:lvl1pPr></p:otherStyle></p:txStyles></p:sldMaster>";
}

// An empty layout that takes its colours from the master. Every slide refers to it, since a slide
// must have a layout.
std::string LayoutXml() {
    return "<p:sldLayout" + Namespaces() +
           " type=\"blank\" preserve=\"1\"><p:cSld name=\"Blank\"><p:spTree>" + std::string(EmptyGroup) +
           "</p:spTree></p:cSld><p:clrMapOvr><a:masterClrMapping/></p:clrMapOvr></p:sldLayout>";
}

}  // namespace

// A point is 12700 EMU, so a width of 612 points gives 7772400.
std::int64_t PdfPowerPoint::Emu(double points) {
    return conversion::RoundSaturated64(points * 12700);
}

// The name goes into the XML unescaped, so it must be a plain scheme colour name such as phClr.
std::string PdfPowerPoint::SolidFill(std::string_view schemeColour) {
    return "<a:solidFill><a:schemeClr val=\"" + std::string(schemeColour) + "\"/></a:solidFill>";
}

const std::string& PdfPowerPoint::Theme() {
    // Built on the first call and kept for the life of the program. The language makes this
    // initialisation safe across threads, and the returned reference stays valid.
    static const std::string theme = [] {
        const auto rgb = [](const char* name, const char* value) {
            return std::string("<a:") + name + "><a:srgbClr val=\"" + value + "\"/></a:" + name + ">";
        };
        std::string out = "<a:theme xmlns:a=\"" + std::string(DrawingNs) +
                          "\" name=\"Vantle\"><a:themeElements><a:clrScheme name=\"Vantle\">";
        // System colours carry the last known value for readers that cannot look them up.
        out += "<a:dk1><a:sysClr val=\"windowText\" lastClr=\"000000\"/></a:dk1>";
        out += "<a:lt1><a:sysClr val=\"window\" lastClr=\"FFFFFF\"/></a:lt1>";
        // The schema fixes the order of the colour slots: dark and light pairs, six accents, then
        // the two link colours.
        out += rgb("dk2", "1F2937") + rgb("lt2", "F3F4F6") + rgb("accent1", "2F6FEB") +
               rgb("accent2", "D63B3B") + rgb("accent3", "2E7D32") + rgb("accent4", "F9A825") +
               rgb("accent5", "7C3AED") + rgb("accent6", "0891B2") + rgb("hlink", "2F6FEB") +
               rgb("folHlink", "7C3AED");
        out += "</a:clrScheme><a:fontScheme name=\"Vantle\">";
        for (const char* kind : {"majorFont", "minorFont"})
            out += std::string("<a:") + kind +
                   "><a:latin typeface=\"Calibri\"/><a:ea typeface=\"\"/><a:cs typeface=\"\"/></a:" + kind +
                   ">";
        out += "</a:fontScheme><a:fmtScheme name=\"Vantle\"><a:fillStyleLst>";
        // The format asks for at least three entries in each of the style lists here. phClr stands
        // for the colour of the shape that uses the style.
        for (int i = 0; i < 3; ++i) out += SolidFill("phClr");
        out += "</a:fillStyleLst><a:lnStyleLst>";
        // Line widths in EMU: 0.5, 1 and 1.5 points.
        for (const char* width : {"6350", "12700", "19050"})
            out += std::string("<a:ln w=\"") + width + "\">" + SolidFill("phClr") + "</a:ln>";
        out += "</a:lnStyleLst><a:effectStyleLst>";
        for (int i = 0; i < 3; ++i) out += "<a:effectStyle><a:effectLst/></a:effectStyle>";
        out += "</a:effectStyleLst><a:bgFillStyleLst>";
        // The master's background reference, idx 1001, picks the first of these fills.
        for (int i = 0; i < 3; ++i) out += SolidFill("phClr");
        out +=
            "</a:bgFillStyleLst></a:fmtScheme></a:themeElements><a:objectDefaults/><a:extraClrSchemeLst/>"
            "</a:theme>";
        return out;
    }();
    return theme;
}

// A page of 182880000 by 91440000 gets the factor 0.28 and becomes 51206400 by 25603200. One of
// 457200 by 914400 is doubled to 914400 by 1828800.
PdfPowerPoint::Extent PdfPowerPoint::SlideSize(Extent page) {
    // A zero or negative side counts as 1, so the divisions below have a positive divisor.
    const double cx = static_cast<double>(std::max<std::int64_t>(page.Cx, 1));
    const double cy = static_cast<double>(std::max<std::int64_t>(page.Cy, 1));
    double factor = 1;
    // The upper limit goes first. A page 100 inches by 1 inch is scaled by 0.56, which leaves its
    // short side at 512064, and the clamp in side then raises that to 914400.
    if (std::max(cx, cy) > static_cast<double>(MaxSlideSide))
        factor = static_cast<double>(MaxSlideSide) / std::max(cx, cy);
    else if (std::min(cx, cy) < static_cast<double>(MinSlideSide))
        factor = static_cast<double>(MinSlideSide) / std::min(cx, cy);
    const auto side = [&](double value) {
        return std::clamp(static_cast<std::int64_t>(std::nearbyint(value * factor)), MinSlideSide,
                          MaxSlideSide);
    };
    // A page already in range keeps its exact integers and does not pass through floating point.
    if (factor == 1)
        return {std::clamp(page.Cx, MinSlideSide, MaxSlideSide),
                std::clamp(page.Cy, MinSlideSide, MaxSlideSide)};
    return {side(cx), side(cy)};
}

// The tighter direction sets the scale, so the whole picture shows in its own proportions. A 400
// by 200 picture on a 1000 by 800 slide gets min(2.5, 4) = 2.5, becomes 1000 by 500 and sits at X
// 0, Y 150.
PdfPowerPoint::Placement PdfPowerPoint::Place(Extent slide, Extent picture) {
    // At least 1, to keep the divisions below defined.
    const double pictureCx = static_cast<double>(std::max<std::int64_t>(picture.Cx, 1));
    const double pictureCy = static_cast<double>(std::max<std::int64_t>(picture.Cy, 1));
    const double scale =
        std::min(static_cast<double>(slide.Cx) / pictureCx, static_cast<double>(slide.Cy) / pictureCy);
    Placement place;
    // Rounding down keeps the picture from reaching past the slide's edge.
    place.Cx = static_cast<std::int64_t>(scale * pictureCx);
    place.Cy = static_cast<std::int64_t>(scale * pictureCy);
    place.X = (slide.Cx - place.Cx) / 2;
    place.Y = (slide.Cy - place.Cy) / 2;
    return place;
}

void PdfPowerPoint::Write(PdfDocument& document, std::span<const std::int32_t> pages, std::int32_t dpi,
                          OutputStream& stream, std::stop_token token) {
    if (pages.empty()) throw PdfException(PdfError::PageNotFound, "Choose at least one page.");
    // A presentation has one slide size for all its slides, so the first page decides it and the
    // others are fitted into it.
    const PdfPageSize first = document.GetPageSize(pages.front());
    const Extent slide = SlideSize({Emu(first.Width), Emu(first.Height)});

    OoxmlPackage package;
    // Collected in the loop and used after it, because the content types, the presentation's
    // relationships and its slide list must name all the slides.
    std::string overrides;
    std::string relationships;
    std::string slideIds;
    for (std::size_t i = 0; i < pages.size(); ++i) {
        // Asked once before each page. A stop throws before anything has reached the stream, as
        // WriteTo is the last step.
        if (token.stop_requested()) throw OperationCanceledException();
        // Parts are numbered by position, so a page chosen twice gets two slides with separate
        // names.
        const auto n = static_cast<std::int32_t>(i + 1);
        const std::string number = std::to_string(n);
        const PdfPageSize size = document.GetPageSize(pages[i]);
        package.AddStored("ppt/media/page" + number + ".png", PdfExport::PagePng(document, pages[i], dpi));
        // Placement uses the page's own size, not the pixels of the picture, so dpi changes the
        // sharpness but not the position.
        const Placement place = Place(slide, {Emu(size.Width), Emu(size.Height)});
        package.AddXml("ppt/slides/slide" + number + ".xml", SlideXml(n, place));
        package.AddXml(
            "ppt/slides/_rels/slide" + number + ".xml.rels",
            Relationships(Relationship("rIdLayout", SlideLayout, "../slideLayouts/slideLayout1.xml") +
                          Relationship("rIdImage", Image, "../media/page" + number + ".png")));
        // The default type for .xml is plain XML, so each slide needs an override; the pictures
        // are covered by the default for .png.
        overrides += Override("/ppt/slides/slide" + number + ".xml",
                              "application/vnd.openxmlformats-officedocument.presentationml.slide+xml");
        relationships += Relationship("rIdSlide" + number, Slide, "slides/slide" + number + ".xml");
        // Slide ids must be at least 256, hence 1 + 255 for the first. The sum is made in 64 bits
        // and cannot overflow.
        slideIds += "<p:sldId id=\"" + std::to_string(static_cast<std::int64_t>(n) + 255) +
                    "\" r:id=\"rIdSlide" + number + "\"/>";
    }

    package.AddXml(
        "[Content_Types].xml",
        ContentTypes(
            Default("rels", RelsType) + Default("xml", "application/xml") + Default("png", "image/png") +
            Override("/ppt/presentation.xml",
                     "application/vnd.openxmlformats-officedocument.presentationml.presentation.main+xml") +
            Override("/ppt/slideMasters/slideMaster1.xml",
                     "application/vnd.openxmlformats-officedocument.presentationml.slideMaster+xml") +
            Override("/ppt/slideLayouts/slideLayout1.xml",
                     "application/vnd.openxmlformats-officedocument.presentationml.slideLayout+xml") +
            Override("/ppt/theme/theme1.xml", "application/vnd.openxmlformats-officedocument.theme+xml") +
            overrides));
    package.AddXml("_rels/.rels",
                   Relationships(Relationship("rId1", OfficeDocument, "ppt/presentation.xml")));
    package.AddXml("ppt/_rels/presentation.xml.rels",
                   Relationships(Relationship("rIdMaster", SlideMaster, "slideMasters/slideMaster1.xml") +
                                 Relationship("rIdTheme", ooxml::Theme, "theme/theme1.xml") + relationships));
    package.AddXml("ppt/presentation.xml",
                   "<p:presentation" + Namespaces() +
                       " saveSubsetFonts=\"1\"><p:sldMasterIdLst><p:sldMasterId id=\"2147483648\" "
                       "r:id=\"rIdMaster\"/></p:sldMasterIdLst><p:sldIdLst>" +
                       slideIds + "</p:sldIdLst><p:sldSz cx=\"" + std::to_string(slide.Cx) + "\" cy=\"" +
                       std::to_string(slide.Cy) + "\"/><p:notesSz cx=\"" + std::to_string(NotesCx) +
                       "\" cy=\"" + std::to_string(NotesCy) +
                       "\"/><p:defaultTextStyle><a:defPPr><a:defRPr lang=\"en-US\"/></a:defPPr>"
                       "</p:defaultTextStyle></p:presentation>");
    package.AddXml("ppt/slideMasters/slideMaster1.xml", MasterXml());
    package.AddXml("ppt/slideMasters/_rels/slideMaster1.xml.rels",
                   Relationships(Relationship("rIdLayout", SlideLayout, "../slideLayouts/slideLayout1.xml") +
                                 Relationship("rIdTheme", ooxml::Theme, "../theme/theme1.xml")));
    package.AddXml("ppt/slideLayouts/slideLayout1.xml", LayoutXml());
    package.AddXml("ppt/slideLayouts/_rels/slideLayout1.xml.rels",
                   Relationships(Relationship("rIdMaster", SlideMaster, "../slideMasters/slideMaster1.xml")));
    package.AddXml("ppt/theme/theme1.xml", Theme());
    package.WriteTo(stream);
}

}  // namespace vantle::pdfengine
