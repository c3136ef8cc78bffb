// Handles, structures and constants exchanged with PDFium. The structures mirror the library's own byte for
// byte; the constants carry the library's published values.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vantle::pdfengine::native {

// Opaque handles: the engine never looks inside one; null means "none" or failure.
using DocumentHandle = struct DocumentTag*;
using PageHandle = struct PageTag*;
using TextPageHandle = struct TextPageTag*;
using SearchHandle = struct SearchTag*;
using BitmapHandle = struct BitmapTag*;
using AnnotationHandle = struct AnnotationTag*;
using PageObjectHandle = struct PageObjectTag*;
using FormHandle = struct FormTag*;
using BookmarkHandle = struct BookmarkTag*;
using DestinationHandle = struct DestinationTag*;
using ActionHandle = struct ActionTag*;
using LinkHandle = struct LinkTag*;
using SignatureHandle = struct SignatureTag*;
using AttachmentHandle = struct AttachmentTag*;
using FontHandle = struct FontTag*;
using XObjectHandle = struct XObjectTag*;
using ObjectMarkHandle = struct ObjectMarkTag*;
using PathSegmentHandle = struct PathSegmentTag*;

// The library's "unsigned long" is 64 bits on the platforms we build for; the structures below rely on it.
static_assert(sizeof(unsigned long) == 8, "PDFium structures are laid out for LP64");

// Block reads of a document the library pulls from us.
struct FileAccess {
    std::uint64_t FileLength;
    int (*GetBlock)(void* param, unsigned long position, unsigned char* buffer, unsigned long size);
    void* Param;
};

// Block writes of a save. State follows the library's two fields so the write function can find its output.
struct FileWrite {
    int Version;
    int (*WriteBlock)(FileWrite* self, const void* data, unsigned long size);
    void* State;
};

struct RectF {
    float Left;
    float Top;
    float Right;
    float Bottom;
};

struct SizeF {
    float Width;
    float Height;
};

struct PointF {
    float X;
    float Y;
};

struct QuadPointsF {
    float X1, Y1, X2, Y2, X3, Y3, X4, Y4;
};

// A 2-D affine map: (x, y) goes to (A*x + C*y + E, B*x + D*y + F).
struct Matrix {
    float A;
    float B;
    float C;
    float D;
    float E;
    float F;
    bool operator==(const Matrix&) const = default;
};

struct ImageMetadata {
    std::uint32_t Width;
    std::uint32_t Height;
    float HorizontalDpi;
    float VerticalDpi;
    std::uint32_t BitsPerPixel;
    std::int32_t Colorspace;
    std::int32_t MarkedContentId;
};

// Annotation subtypes.
inline constexpr int AnnotText = 1;
inline constexpr int AnnotLink = 2;
inline constexpr int AnnotFreeText = 3;
inline constexpr int AnnotLine = 4;
inline constexpr int AnnotSquare = 5;
inline constexpr int AnnotCircle = 6;
inline constexpr int AnnotPolygon = 7;
inline constexpr int AnnotPolyline = 8;
inline constexpr int AnnotHighlight = 9;
inline constexpr int AnnotUnderline = 10;
inline constexpr int AnnotSquiggly = 11;
inline constexpr int AnnotStrikeOut = 12;
inline constexpr int AnnotStamp = 13;
inline constexpr int AnnotCaret = 14;
inline constexpr int AnnotInk = 15;
inline constexpr int AnnotPopup = 16;
inline constexpr int AnnotFileAttachment = 17;
inline constexpr int AnnotWidget = 20;

// Annotation colour types, appearance mode and flag.
inline constexpr int ColorStroke = 0;
inline constexpr int ColorInterior = 1;
inline constexpr int AppearanceNormal = 0;
inline constexpr int AnnotFlagPrint = 4;

// Last-error codes of a failed document or page load.
inline constexpr unsigned long ErrSuccess = 0;
inline constexpr unsigned long ErrUnknown = 1;
inline constexpr unsigned long ErrFile = 2;
inline constexpr unsigned long ErrFormat = 3;
inline constexpr unsigned long ErrPassword = 4;
inline constexpr unsigned long ErrSecurity = 5;
inline constexpr unsigned long ErrPage = 6;

// Render flags.
inline constexpr int RenderAnnotations = 1;
inline constexpr int RenderLcdText = 2;
inline constexpr int RenderPrinting = 2048;

// Bitmap formats.
inline constexpr int BitmapGray = 1;
inline constexpr int BitmapBgr = 2;
inline constexpr int BitmapBgrx = 3;
inline constexpr int BitmapBgra = 4;

// Save flags.
inline constexpr unsigned long SaveIncremental = 1;
inline constexpr unsigned long SaveNoIncremental = 2;
inline constexpr unsigned long SaveRemoveSecurity = 3;

// Page object types (both sets of names are in use).
inline constexpr int ObjText = 1;
inline constexpr int ObjPath = 2;
inline constexpr int ObjImage = 3;
inline constexpr int ObjShading = 4;
inline constexpr int ObjForm = 5;
inline constexpr int ObjectText = ObjText;
inline constexpr int ObjectPath = ObjPath;
inline constexpr int ObjectImage = ObjImage;
inline constexpr int ObjectShading = ObjShading;
inline constexpr int ObjectForm = ObjForm;

// Path segment types.
inline constexpr int SegmentLineTo = 0;
inline constexpr int SegmentBezierTo = 1;
inline constexpr int SegmentMoveTo = 2;

// Action type of a go-to within the document.
inline constexpr unsigned long ActionGoTo = 1;
// Action type of a web address.
inline constexpr unsigned long ActionUri = 3;

// Form field types.
inline constexpr int FieldUnknown = 0;
inline constexpr int FieldPushButton = 1;
inline constexpr int FieldCheckBox = 2;
inline constexpr int FieldRadioButton = 3;
inline constexpr int FieldComboBox = 4;
inline constexpr int FieldListBox = 5;
inline constexpr int FieldText = 6;
inline constexpr int FieldSignature = 7;

// Form field flags.
inline constexpr int FieldFlagReadOnly = 1;
inline constexpr int FieldFlagRequired = 2;
inline constexpr int FieldFlagMultiline = 4096;
inline constexpr int FieldFlagPassword = 8192;
inline constexpr int FieldFlagComboEdit = 262144;
inline constexpr int FieldFlagMultiSelect = 2097152;

// Flattening.
inline constexpr int FlattenForDisplay = 0;
inline constexpr int FlattenFail = 0;
inline constexpr int FlattenSuccess = 1;
inline constexpr int FlattenNothing = 2;

// Form fill: every field type, and the size of the form-fill information block in bytes.
inline constexpr int FormFieldAll = 0;
inline constexpr std::size_t FormFillInfoSize = 160;

// Image colour spaces.
inline constexpr int ColorspaceUnknown = 0;
inline constexpr int ColorspaceDeviceGray = 1;
inline constexpr int ColorspaceDeviceRgb = 2;
inline constexpr int ColorspaceCalGray = 4;
inline constexpr int ColorspaceCalRgb = 5;
inline constexpr int ColorspaceIccBased = 7;

}  // namespace vantle::pdfengine::native
