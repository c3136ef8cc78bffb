// The worker's value encoding, the edit encoding and the tool JSON, byte for byte and text for text.
#include "engine/worker/pdf_worker_wire.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <future>
#include <limits>
#include <string>

#include "common/byte_stream.h"
#include "common/unique_fd.h"
#include "engine/pdf_content.h"
#include "engine/pdf_page_items.h"
#include "engine/pdf_redaction.h"
#include "engine/worker/pdf_edit_wire.h"
#include "engine/worker/pdf_pipe_streams.h"
#include "engine/worker/pdf_tool_json.h"

namespace vantle::pdfengine {
namespace {

// Runs `write` against a writer over an in-memory stream and returns what reached the stream.
// Flush comes before Take so that bytes the writer may still hold are part of the result.
template <typename Write>
std::string Bytes(Write&& write) {
    StringOutputStream out;
    PdfWireWriter writer(out);
    write(writer);
    writer.Flush();
    return out.Take();
}

// Formats bytes as uppercase pairs parted by spaces, so the bytes 7F 61 give "7F 61" and no bytes
// give an empty text. The loop variable is unsigned because a negative char shifted right would
// index outside the digits.
std::string Hex(const std::string& bytes) {
    std::string out;
    for (unsigned char c : bytes) {
        static constexpr char digits[] = "0123456789ABCDEF";
        if (!out.empty()) out.push_back(' ');
        out.push_back(digits[c >> 4]);
        out.push_back(digits[c & 15]);
    }
    return out;
}

// Pins the encoding itself, which a round trip alone could not: a writer and reader that changed
// together would still agree. Numbers go out low byte first, so 0xFF112233 becomes 33 22 11 FF. A
// text length goes out in groups of seven bits, low group first, with the high bit set while more
// follow: 127 is 7F, 128 is 80 01. A blob has a plain four-byte length instead.
TEST(PdfWorkerWire, ValuesHaveTheirFixedBytes) {
    struct Case {
        const char* name;
        std::string bytes;
        std::string expected;
    };
    const std::string text127(127, 'a');
    const std::string text128(128, 'a');
    // The error reply reads as status 01, error code 5 in four bytes, then the text "No." behind
    // its length 03. In the invalid UTF-8 case the lone FF is replaced by the three bytes EF BF BD
    // before the length is taken, so the length is 1 + 3 = 4 and not 2.
    const Case cases[] = {
        {"empty text", Bytes([](auto& w) { w.WriteText(""); }), "00"},
        {"text of 127 bytes", Bytes([&](auto& w) { w.WriteText(text127); }).substr(0, 2), "7F 61"},
        {"text of 128 bytes", Bytes([&](auto& w) { w.WriteText(text128); }).substr(0, 3), "80 01 61"},
        {"true", Bytes([](auto& w) { w.WriteBool(true); }), "01"},
        {"int32 -1", Bytes([](auto& w) { w.WriteInt32(-1); }), "FF FF FF FF"},
        {"uint32", Bytes([](auto& w) { w.WriteUInt32(0xFF112233u); }), "33 22 11 FF"},
        {"int64", Bytes([](auto& w) { w.WriteInt64(-2); }), "FE FF FF FF FF FF FF FF"},
        {"float32 1", Bytes([](auto& w) { w.WriteFloat32(1.0f); }), "00 00 80 3F"},
        {"float64 1", Bytes([](auto& w) { w.WriteFloat64(1.0); }), "00 00 00 00 00 00 F0 3F"},
        {"blob", Bytes([](auto& w) { w.WriteBlob(std::string_view("ab")); }), "02 00 00 00 61 62"},
        {"error reply", Bytes([](auto& w) { w.WriteError(PdfError::PageNotFound, "No."); }),
         "01 05 00 00 00 03 4E 6F 2E"},
        {"invalid UTF-8", Bytes([](auto& w) { w.WriteText("a\xFF"); }), "04 61 EF BF BD"},
        {"empty edit list", Bytes([](auto& w) { PdfEditWire::Write(w, PdfEditList{}); }), "00 00 00 00"},
    };
    for (const Case& c : cases) EXPECT_EQ(Hex(c.bytes), c.expected) << c.name;
    // The cut-down cases above compare a prefix only; this one shows that the whole text follows:
    // 2 length bytes + 128 characters.
    EXPECT_EQ(Bytes([&](auto& w) { w.WriteText(text128); }).size(), 130u);
}

// One reader takes the values in the order they were written, so a value that consumed too much or
// too little would break the ones behind it.
TEST(PdfWorkerWire, ReadsWhatItWritesAndRefusesMalformedTexts) {
    // Long enough to need three length bytes, as two carry at most 16383.
    const std::string long_text(300000, 'x');
    MemoryInputStream input(Bytes([&](auto& w) {
        w.WriteByte(2);
        w.WriteInt32(std::numeric_limits<std::int32_t>::min());
        w.WriteInt64(std::numeric_limits<std::int64_t>::max());
        w.WriteFloat32(-0.5f);
        w.WriteFloat64(612.25);
        w.WriteText("Grüße");
        w.WriteText(long_text);
        // The fifth group is shifted by 28 bits, and 8 * 2^28 is 2^31. The string gets an explicit
        // size because these are raw bytes and not text.
        w.WriteRaw("\x80\x80\x80\x80\x08", 5);  // 2^31: one more than a text may hold
    }));
    PdfWireReader reader(input);
    EXPECT_TRUE(reader.ReadBool());  // any non-zero byte is true
    EXPECT_EQ(reader.ReadInt32(), std::numeric_limits<std::int32_t>::min());
    EXPECT_EQ(reader.ReadInt64(), std::numeric_limits<std::int64_t>::max());
    EXPECT_EQ(reader.ReadFloat32(), -0.5f);
    EXPECT_EQ(reader.ReadFloat64(), 612.25);
    EXPECT_EQ(reader.ReadText(), "Grüße");
    EXPECT_EQ(reader.ReadText(), long_text);
    EXPECT_THROW(reader.ReadText(), FormatException);

    // Five groups of seven bits already cover a 32-bit length, so a fifth byte that still
    // announces another one is malformed, whatever the sixth holds.
    MemoryInputStream sixBytes(std::string("\x80\x80\x80\x80\x80\x01", 6));
    PdfWireReader six(sixBytes);
    EXPECT_THROW(six.ReadText(), FormatException);

    // A length that promises far more than arrives ends in end of stream, not in a huge allocation.
    MemoryInputStream promised(
        std::string("\xFF\xFF\xFF\xFF\x07"
                    "abc",
                    8));
    // FF FF FF FF 07 decodes to 2^31 - 1, the largest length still in range. The length is
    // therefore accepted, and the failure comes from the data, where three bytes arrive and then
    // nothing.
    PdfWireReader short_(promised);
    EXPECT_THROW(short_.ReadText(), EndOfStreamException);

    // C3 opens a two-byte sequence, but "(" cannot continue it. Only the C3 is replaced and the
    // "(" is kept, so a broken sequence does not swallow the character behind it.
    MemoryInputStream invalid(
        std::string("\x03"
                    "a\xC3(",
                    4));
    PdfWireReader repaired(invalid);
    EXPECT_EQ(repaired.ReadText(), "a\xEF\xBF\xBD(");

    MemoryInputStream empty("");
    PdfWireReader atEnd(empty);
    // Running out before a first byte is an ordinary answer for TryReadByte, while a value that
    // has to be there throws. The create request test uses the same call to prove that nothing is
    // left over.
    EXPECT_FALSE(atEnd.TryReadByte().has_value());
    EXPECT_THROW(atEnd.ReadInt32(), EndOfStreamException);
}

// The input holds three replies: 00 for success, then status 05 with error code 6 and the text
// "Big.", then 00 again. The status 5 differs from the code 6 on purpose of the check: the
// exception must carry the code, and a status other than 1 must still count as an error.
TEST(PdfWorkerWire, AnyStatusButZeroIsAnErrorReply) {
    MemoryInputStream input(std::string("\x00", 1) + "\x05" + std::string("\x06\x00\x00\x00", 4) + "\x04" +
                            "Big." + std::string(1, '\0'));
    PdfWireReader reader(input);
    EXPECT_NO_THROW(reader.ReadStatus());
    try {
        reader.ReadStatus();
        FAIL() << "status 5 was read as success";
    } catch (const PdfException& e) {
        EXPECT_EQ(e.Error(), PdfError::TooLarge);
        EXPECT_STREQ(e.what(), "Big.");
    }
    // The error reply was consumed whole: the next reply reads in step.
    EXPECT_NO_THROW(reader.ReadStatus());
}

// Small writes are gathered and large blocks go out with whatever was gathered before them; over a real pipe
// (made wide, then filled beyond its size by a reader on another thread) the bytes arrive whole and in order.
TEST(PdfWorkerWire, PipeStreamKeepsTheOrderOfSmallAndLargeWrites) {
    int fds[2];
    ASSERT_EQ(::pipe2(fds, O_CLOEXEC), 0);
    // From here on the descriptors have owners, so they are closed on an early return from an
    // assertion too.
    UniqueFd readEnd(fds[0]);
    UniqueFd writeEnd(fds[1]);
    WidenPipe(writeEnd.Get());
    std::string expected;
    // The reader has to run at the same time as the writes: the first large block exceeds the
    // pipe, so without a reader the write would block for good. The thread touches just the read
    // end, which leaves `expected` to this thread alone.
    std::future<std::string> received = std::async(std::launch::async, [&] {
        PdfPipeInputStream input(readEnd.Get());
        return input.ReadToEnd();
    });
    {
        PdfPipeOutputStream output(writeEnd.Get());
        const auto write = [&](std::string bytes) {
            output.Write(bytes);
            expected += bytes;
        };
        // Gives each block its own seed and a pattern in which moved or lost pieces show. i * 7
        // alone repeats every 256 bytes; adding i / 251 stretches that to 32128 bytes, which does
        // not line up with 4096-byte pages.
        const auto block = [](std::size_t size, char seed) {
            std::string bytes(size, '\0');
            for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(seed + i * 7 + i / 251);
            return bytes;
        };
        write("head");
        write(block(3 << 20, 1));  // after buffered bytes, larger than the pipe
        write(block(65536, 2));    // on an empty buffer: fills it exactly
        write(block(40000, 3));    // the full buffer goes out first
        write(block(40000, 4));    // and again
        write(block(70000, 5));    // a large block after buffered bytes
        write(block(100000, 6));   // a large block on an empty buffer
        write("tail");
        // Must come before the write end is closed below, since "tail" is small enough to be still
        // waiting in the buffer.
        output.Flush();
    }
    // ReadToEnd returns once the last write end is closed. Without this line `received.get()`
    // would wait forever.
    writeEnd.Reset();
    const std::string bytes = received.get();
    ASSERT_EQ(bytes.size(), expected.size());
    // Compared as a plain condition, so a failure does not print more than three megabytes of
    // binary data. The size assertion before it tells a lost piece from a changed one.
    EXPECT_TRUE(bytes == expected);
}

// The check works on a length alone, so no two-gigabyte blob is needed: 2^31 is refused with
// TooLarge and 2^31 - 1 comes back as it is.
TEST(PdfWorkerWire, BlobsAnInt32CannotCountAreRefused) {
    try {
        PdfWireWriter::BlobLength(std::size_t{1} << 31);
        FAIL();
    } catch (const PdfException& e) {
        EXPECT_EQ(e.Error(), PdfError::TooLarge);
    }
    EXPECT_EQ(PdfWireWriter::BlobLength(std::numeric_limits<std::int32_t>::max()),
              std::numeric_limits<std::int32_t>::max());
}

// Every edit kind this build carries, with values away from the defaults.
PdfEditList AllEdits() {
    auto crop = std::make_shared<PdfCropEdit>(std::vector<std::int32_t>{0, 2});
    crop->Left = 1.5;
    crop->Top = 2;
    crop->Right = 3;
    crop->Bottom = 4;
    crop->Auto = true;
    crop->Padding = -6;
    auto stamp = std::make_shared<PdfTextStampEdit>(std::vector<std::int32_t>{1});
    stamp->Template = "Page {n} of {total}";
    stamp->Position = StampPosition::TopRight;
    stamp->FontSize = 9;
    stamp->Color = 0xFF336699u;
    stamp->Opacity = 0.5;
    stamp->Margin = 18;
    stamp->Rotation = 45;
    stamp->StartNumber = 3;
    stamp->FileName = "report.pdf";
    stamp->Date = "2026-12-17";
    auto text = std::make_shared<PdfAddTextEdit>(2);
    text->Text = "Hello\nthere";
    text->X = 10;
    text->Y = 20;
    text->FontSize = 14;
    text->Color = 0xFF00FF00u;
    text->Font = PdfFontFamily::Serif;
    text->Bold = true;
    PdfMark mark;
    mark.Id = "m1";
    mark.Page = 1;
    mark.Kind = PdfMarkKind::Highlight;
    mark.Left = 10;
    mark.Right = 50;
    mark.Top = 30;
    mark.Text = "note";
    // Checked stays unset while Text and OptionIndex are set, so the round trip covers a missing
    // optional value next to present ones.
    auto value = std::make_shared<PdfFieldValueEdit>(0, 4);
    value->Text = "typed";
    value->OptionIndex = 2;
    // Used for both the create and the update edit below, so one set of values exercises the field
    // description in two kinds.
    PdfFieldSpec spec;
    spec.Name = "choice";
    spec.Type = PdfFieldType::ComboBox;
    spec.Page = 1;
    spec.Rect = {10, 20, 110, 40};
    spec.Tooltip = "Pick one";
    spec.Required = true;
    spec.Options = std::vector<std::string>{"a", "b"};
    spec.Value = "b";
    spec.FontSize = 11;
    spec.ExportValue = "On";
    auto content = std::make_shared<PdfContentEdit>(2);
    content->Action = PdfContentAction::Move;
    content->Index = 3;
    content->Box = {1, 2, 3, 4};
    content->Dx = 5;
    content->Dy = -6;
    // The order matters: the round-trip test picks out the mark at index 4, the field value at 7
    // and the field creation at 9. Add new kinds at the end, or change those indices too.
    return {
        crop,
        std::make_shared<PdfResizeEdit>(std::vector<std::int32_t>{}, 595, 842),
        stamp,
        text,
        std::make_shared<PdfMarkEdit>(std::make_shared<const PdfMark>(mark)),
        std::make_shared<PdfMarkDeleteEdit>(1, "m2"),
        std::make_shared<PdfMarkPlaceEdit>(0, "m3", 1, 2, 3, 4),
        value,
        std::make_shared<PdfFlattenEdit>(std::vector<std::int32_t>{}),
        std::make_shared<PdfFieldCreateEdit>(spec),
        std::make_shared<PdfFieldUpdateEdit>(0, 3, spec),
        std::make_shared<PdfFieldDeleteEdit>(2, 5),
        std::make_shared<PdfRemoveHiddenEdit>(),
        std::make_shared<PdfRedactEdit>(1, std::vector<PdfRect>{{1, 2, 3, 4}, {5, 6, 7, 8}}, 0xFF102030u),
        std::make_shared<PdfApplyRedactionsEdit>(std::vector<std::int32_t>{0, 1}, 0xFFFFFFFFu),
        content,
        std::make_shared<PdfTextLayerEdit>(1, std::make_shared<const std::vector<std::uint8_t>>(3, 7)),
    };
}

// Decodes an edit list from raw bytes. Exceptions pass through to the caller, which is what
// Refusal builds on.
PdfEditList ReadEdits(const std::string& bytes) {
    MemoryInputStream input(bytes);
    PdfWireReader reader(input);
    return PdfEditWire::Read(reader);
}

// Compares kind and pages edit by edit first, so a mismatch names the edit, and then the bytes of
// the whole list. The typed checks at the end look at the values themselves, because equal bytes
// would not show a field that writing and reading both leave out.
TEST(PdfEditWire, EveryKindReadsBackToTheSameRecord) {
    const PdfEditList edits = AllEdits();
    const std::string bytes = Bytes([&](auto& w) { PdfEditWire::Write(w, edits); });
    const PdfEditList read = ReadEdits(bytes);
    ASSERT_EQ(read.size(), edits.size());
    for (std::size_t i = 0; i < edits.size(); ++i) {
        EXPECT_EQ(read[i]->TypeName(), edits[i]->TypeName());
        EXPECT_EQ(*read[i]->Pages(), *edits[i]->Pages()) << edits[i]->TypeName();
    }
    // Writing what was read gives the same bytes: every field made the trip.
    EXPECT_EQ(Bytes([&](auto& w) { PdfEditWire::Write(w, read); }), bytes);
    // The indices follow the order in AllEdits. The cast is to a reference, so a different kind at
    // that place throws and fails the test instead of giving a null pointer.
    const auto& value = dynamic_cast<const PdfFieldValueEdit&>(*read[7]);
    EXPECT_EQ(value.Text, "typed");
    EXPECT_FALSE(value.Checked.has_value());
    EXPECT_EQ(value.OptionIndex, 2);
    const auto& mark = dynamic_cast<const PdfMarkEdit&>(*read[4]);
    EXPECT_EQ(mark.Mark->Text, "note");
    EXPECT_EQ(mark.Mark->Page, 1);
    EXPECT_EQ(dynamic_cast<const PdfFieldCreateEdit&>(*read[9]).Spec,
              dynamic_cast<const PdfFieldCreateEdit&>(*edits[9]).Spec);
}

TEST(PdfEditWire, FieldValueWithoutTextAndOptionSendsItsFlags) {
    auto value = std::make_shared<PdfFieldValueEdit>(3, 1);
    value->Checked = true;
    const std::string bytes = Bytes([&](auto& w) { PdfEditWire::Write(w, PdfEditList{value}); });
    EXPECT_EQ(Hex(bytes),
              "01 00 00 00 08 01 00 00 00 03 00 00 00 01 00 00 00 "  // count, kind, pages [3], annot index
              "00 00 01 01 00 00 00 00 00");                         // text, checked, option flags and values
    const auto read = ReadEdits(bytes);
    const auto& edit = dynamic_cast<const PdfFieldValueEdit&>(*read.at(0));
    EXPECT_FALSE(edit.Text.has_value());
    EXPECT_EQ(edit.Checked, true);
    EXPECT_FALSE(edit.OptionIndex.has_value());
}

// An edit list of one edit of a kind, given as its raw bytes after the kind byte.
std::string OneEdit(std::uint8_t kind, const std::vector<std::int32_t>& pages, const std::string& fields) {
    // Nothing here checks that the page count or the fields suit the kind, so tests can build
    // requests that the regular writer would not produce.
    return Bytes([&](auto& w) {
        w.WriteInt32(1);
        w.WriteByte(kind);
        w.WriteInt32(static_cast<std::int32_t>(pages.size()));
        for (auto page : pages) w.WriteInt32(page);
        w.WriteRaw(fields.data(), fields.size());
    });
}

// Gives the message of the refusal, or "(read)" when the list was accepted, so both outcomes can
// be compared as text. An exception of another type is not caught and fails the test.
std::string Refusal(const std::string& bytes) {
    try {
        ReadEdits(bytes);
    } catch (const InvalidDataException& e) {
        return e.what();
    }
    return "(read)";
}

TEST(PdfEditWire, LimitsAndKindsAreCheckedAtTheirBounds) {
    const auto flatten = Bytes([](auto& w) {
        w.WriteByte(PdfEditWire::Flatten);
        w.WriteInt32(0);
    });
    // Builds a list with as many real edits as its count says. A list of 1001 is therefore
    // complete, and its refusal can come from the count alone.
    const auto list = [&](std::int32_t count) {
        std::string bytes = Bytes([&](auto& w) { w.WriteInt32(count); });
        for (std::int32_t i = 0; i < count; ++i) bytes += flatten;
        return bytes;
    };
    EXPECT_EQ(ReadEdits(list(1000)).size(), 1000u);
    EXPECT_EQ(Refusal(list(1001)), "Invalid count in a worker request.");
    EXPECT_EQ(Refusal(Bytes([](auto& w) { w.WriteInt32(-1); })), "Invalid count in a worker request.");

    const std::string oneFlatten = OneEdit(PdfEditWire::Flatten, {}, "");
    EXPECT_TRUE(ReadEdits(oneFlatten).at(0)->Pages()->empty());
    // The text behind the pages is well formed, so the second page is what is wrong: a kind sent
    // with a page count it does not take is reported like an unknown kind.
    EXPECT_EQ(Refusal(OneEdit(PdfEditWire::MarkDelete, {1, 2}, "\x01x")), "Unknown edit 6.");
    EXPECT_EQ(Refusal(OneEdit(40, {}, "")), "Unknown edit 40.");
    // The text is five characters of broken JSON. The parse failure has to surface as
    // InvalidDataException with the request's own message, or Refusal would not catch it.
    EXPECT_EQ(Refusal(OneEdit(PdfEditWire::Mark, {0}, "\x05{oops")), "Invalid mark in a worker request.");
    // This kind drops the pages it was sent and reads back with none, whereas the mark deletion
    // above is refused for a wrong page count.
    EXPECT_TRUE(ReadEdits(OneEdit(PdfEditWire::RemoveHidden, {1, 2, 3}, "")).at(0)->Pages()->empty());
    // "null" is valid JSON, so parsing succeeds and the missing object has to be refused
    // separately.
    EXPECT_EQ(Refusal(OneEdit(PdfEditWire::Content, {0}, "\x04null")), "Invalid content edit.");
    // The last four bytes are the count, 0x186A1 = 100001 with the low byte first. The explicit
    // size of 8 is needed because the literal begins with a zero byte, where a plain C string
    // would end.
    EXPECT_EQ(Refusal(OneEdit(PdfEditWire::Redact, {0}, std::string("\0\0\0\0\xA1\x86\x01\0", 8))),
              "Invalid count in a worker request.");

    const auto addText = Bytes([](auto& w) {
        w.WriteText("x");
        for (int i = 0; i < 3; ++i) w.WriteFloat64(12);
        w.WriteUInt32(0);
        // The font number. It reads back as Mono below, so an unexpected font number does not make
        // the whole list fail.
        w.WriteInt32(9);
        w.WriteBool(false);
        w.WriteBool(false);
    });
    EXPECT_EQ(
        dynamic_cast<const PdfAddTextEdit&>(*ReadEdits(OneEdit(PdfEditWire::AddText, {0}, addText)).at(0))
            .Font,
        PdfFontFamily::Mono);
    // Field types behave the same way: the number 12 reads back as Signature and throws nothing.
    PdfFieldSpec spec;
    spec.Type = static_cast<PdfFieldType>(12);
    MemoryInputStream specInput(Bytes([&](auto& w) { PdfEditWire::WriteSpec(w, spec); }));
    PdfWireReader specReader(specInput);
    EXPECT_EQ(PdfEditWire::ReadSpec(specReader).Type, PdfFieldType::Signature);

    // A text layer at the limit is read; one byte more is refused as a count before anything is read.
    std::string layer(PdfEditWire::MaxTextLayerBytes, 'L');
    // Varies the announced length but sends the same bytes behind it. One above the limit is thus
    // also one byte short, and the count message shows that the length was judged before the data
    // was read.
    const auto layerEdit = [&](std::uint32_t length) {
        return OneEdit(PdfEditWire::TextLayer, {0}, Bytes([&](auto& w) { w.WriteUInt32(length); }) + layer);
    };
    const auto read = ReadEdits(layerEdit(PdfEditWire::MaxTextLayerBytes));
    EXPECT_EQ(dynamic_cast<const PdfTextLayerEdit&>(*read.at(0)).Layer->size(),
              PdfEditWire::MaxTextLayerBytes);
    EXPECT_EQ(Refusal(layerEdit(PdfEditWire::MaxTextLayerBytes + 1)), "Invalid count in a worker request.");
}

TEST(PdfEditWire, TheWriterRefusesWhatTheReaderWouldBeforeWritingAnything) {
    // All 1001 entries point to the same edit, which is enough because the size of the list is
    // what gets refused.
    PdfEditList tooMany(1001, std::make_shared<PdfFlattenEdit>(std::vector<std::int32_t>{}));
    StringOutputStream out;
    PdfWireWriter writer(out);
    try {
        PdfEditWire::Write(writer, tooMany);
        FAIL();
    } catch (const ArgumentException& e) {
        // The text equals the reader's, but the type differs: a bad list handed to the writer is a
        // caller's error, bad bytes are invalid data.
        EXPECT_STREQ(e.what(), "Invalid count in a worker request.");
    }
    PdfFieldSpec spec;
    spec.Options = std::vector<std::string>(10001, "o");
    // A valid edit stands in front of the one with 10001 options. A writer that checked while
    // writing would have sent the count and the first edit by the time it met the second.
    const PdfEditList manyOptions{std::make_shared<PdfFlattenEdit>(std::vector<std::int32_t>{}),
                                  std::make_shared<PdfFieldCreateEdit>(spec)};
    EXPECT_THROW(PdfEditWire::Write(writer, manyOptions), ArgumentException);
    EXPECT_TRUE(out.Bytes().empty());
}

// Sends one request of each form through writing and reading. Equality compares the fields, and
// the end-of-input check shows that reading took exactly the bytes that writing made.
TEST(PdfEditWire, CreateRequestsReadBackOrAreRefused) {
    TextPdfRequest text;
    text.Text = "# Title\n\nBody";
    text.Markdown = true;
    text.PageWidth = 595;
    text.PageHeight = 842;
    text.Margin = 56;
    text.FontSize = 11;
    text.Title = "Notes";
    const PdfCreateRequest requests[] = {
        BlankPdfRequest{612, 792, 3},
        ImagesPdfRequest{{"/a.png", "/b.jpg"}, 595, 842, 20},
        text,
        OfficePdfRequest{"/report.docx", 595, 842},
    };
    for (const PdfCreateRequest& request : requests) {
        MemoryInputStream input(Bytes([&](auto& w) { PdfEditWire::Write(w, request); }));
        PdfWireReader reader(input);
        EXPECT_EQ(PdfEditWire::ReadCreate(reader), request) << ToString(request);
        EXPECT_FALSE(reader.TryReadByte().has_value());
    }
    const auto refusal = [](const std::string& bytes) -> std::string {
        MemoryInputStream input(bytes);
        PdfWireReader reader(input);
        try {
            PdfEditWire::ReadCreate(reader);
        } catch (const InvalidDataException& e) {
            return e.what();
        }
        return "(read)";
    };
    EXPECT_EQ(refusal(Bytes([](auto& w) { w.WriteByte(5); })), "Unknown create request 5.");
    // No paths follow the count of 10001, so the message also proves that the count is refused
    // before a path is read.
    EXPECT_EQ(refusal(Bytes([](auto& w) {
                  w.WriteByte(PdfEditWire::CreateImages);
                  w.WriteInt32(10001);
              })),
              "Invalid count in a worker request.");
}

TEST(PdfToolJson, RecordsHaveTheirExactText) {
    PdfRect rect{10, 20, 110, 70};
    const struct {
        std::string written;
        std::string expected;
    } cases[] = {
        {PdfToolJson::Write(PdfPageArgs{}), R"({"page":0,"index":-1,"text":""})"},
        {PdfToolJson::Write(PdfPageArgs{2, 7, "InPlace"}), R"({"page":2,"index":7,"text":"InPlace"})"},
        {PdfToolJson::Write(PdfFileArgs{"/a b.pdf", "p\"w", ""}),
         R"({"input":"/a b.pdf","password":"p\u0022w","output":""})"},
        {PdfToolJson::Write(PdfFolderArgs{"/out", ""}), R"({"folder":"/out","stem":""})"},
        {PdfToolJson::Write(rect), R"({"left":10,"bottom":20,"right":110,"top":70,"width":100,"height":50})"},
        {PdfToolJson::Write(PdfRect{0.125, 0.5, 612, 792.5}),
         R"({"left":0.125,"bottom":0.5,"right":612,"top":792.5,"width":611.875,"height":792})"},
        {PdfToolJson::Write(std::vector<std::string>{"/x/a.png", "é"}), R"(["/x/a.png","\u00E9"])"},
        {PdfToolJson::Write(std::vector<std::string>{}), "[]"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.written, c.expected);
}

// Unknown names are skipped, so "Page" leaves the page at its default of 0. A null text reads as
// an empty one, but null in place of the whole document gives no value at all. Width and height
// are ignored when a rectangle is read, as its edges already fix them.
TEST(PdfToolJson, ReadingMatchesNamesExactlyAndRefusesWrongTypes) {
    EXPECT_EQ(PdfToolJson::ReadPageArgs(R"({"Page":3})"), PdfPageArgs{});
    EXPECT_EQ(PdfToolJson::ReadPageArgs(R"({"page":3,"text":null,"extra":[1]})"), (PdfPageArgs{3, -1, ""}));
    EXPECT_EQ(PdfToolJson::ReadFileArgs("{}"), PdfFileArgs{});
    EXPECT_EQ(PdfToolJson::ReadFileArgs(R"({"input":"a","password":null})"), (PdfFileArgs{"a", "", ""}));
    EXPECT_EQ(PdfToolJson::ReadFolderArgs(R"({"stem":"s"})"), (PdfFolderArgs{"", "s"}));
    EXPECT_EQ(PdfToolJson::ReadRect(R"({"left":1,"bottom":2,"right":3,"top":4,"width":99,"height":99})"),
              (PdfRect{1, 2, 3, 4}));
    EXPECT_FALSE(PdfToolJson::ReadPageArgs("null").has_value());
    EXPECT_FALSE(PdfToolJson::ReadTexts("null").has_value());
    EXPECT_EQ(PdfToolJson::ReadTexts(R"(["a",null])"), (std::vector<std::string>{"a", ""}));
    // Numbers are not converted: "3" stays a string and 3.5 is not rounded. 4294967296 is 2^32,
    // which a careless cut to 32 bits would turn into page 0.
    for (const char* bad : {R"({"page":"3"})", R"({"page":3.5})", R"({"page":4294967296})", R"({"text":1})",
                            "[]", "not json", R"({"page":1)"}) {
        EXPECT_THROW(PdfToolJson::ReadPageArgs(bad), JsonException) << bad;
    }
}

// A value inside the name table is written as its name and one beyond it as a bare number: with
// three names, 2 gives "Damaged" and 7 stays 7. Reading takes both forms and lets 9 through, so a
// caller must be ready for values without a name. Names match by exact case, and true does not
// pass for 1.
TEST(PdfToolJson, EnumerationsTravelByNameAndReadNamesOrNumbers) {
    static constexpr std::string_view names[] = {"Sound", "Repairable", "Damaged"};
    std::string out;
    PdfToolJson::AppendEnum(out, 2, names);
    out += ",";
    PdfToolJson::AppendEnum(out, 7, names);
    EXPECT_EQ(out, R"("Damaged",7)");
    EXPECT_EQ(PdfToolJson::ReadEnum(Json("Repairable"), "status", names), 1);
    EXPECT_EQ(PdfToolJson::ReadEnum(Json(1), "status", names), 1);
    EXPECT_EQ(PdfToolJson::ReadEnum(Json(9), "status", names), 9);
    EXPECT_THROW(PdfToolJson::ReadEnum(Json("damaged"), "status", names), JsonException);
    EXPECT_THROW(PdfToolJson::ReadEnum(Json(true), "status", names), JsonException);
}

// JSON has no form for NaN or infinity, so writing throws instead of producing text that a JSON
// parser would reject.
TEST(PdfToolJson, ANumberThatIsNotFiniteCannotBeWritten) {
    EXPECT_THROW(PdfToolJson::Write(PdfRect{0, 0, std::nan(""), 1}), ArgumentException);
    EXPECT_THROW(PdfToolJson::Write(PdfRect{0, 0, 1, std::numeric_limits<double>::infinity()}),
                 ArgumentException);
}

}  // namespace
}  // namespace vantle::pdfengine
