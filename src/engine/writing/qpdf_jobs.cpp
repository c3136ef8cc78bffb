#include "engine/writing/qpdf_jobs.h"

#include <algorithm>
#include <exception>
#include <memory>
#include <qpdf/Pl_Buffer.hh>
#include <qpdf/Pl_DCT.hh>
#include <qpdf/Pl_Flate.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFAcroFormDocumentHelper.hh>
#include <qpdf/QPDFLogger.hh>
#include <qpdf/QPDFMatrix.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>
#include <set>
#include <stdexcept>
#include <string_view>

#include "common/sha256.h"
#include "engine/writing/redacted_content.h"

namespace vantle::pdfengine {

namespace {

class JpegQuality : public Pl_DCT::CompressConfig {
public:
    explicit JpegQuality(int quality) : quality_(quality) {}
    void apply(jpeg_compress_struct* info) override { jpeg_set_quality(info, quality_, TRUE); }

private:
    int quality_;
};

struct PictureLayout {
    JDIMENSION Width = 0;
    JDIMENSION Height = 0;
    int Components = 0;
    J_COLOR_SPACE ColorSpace = JCS_UNKNOWN;
};

// 8-bit grey, RGB or CMYK pictures of at least minArea pixels; anything else stays as it is.
std::optional<PictureLayout> LayoutOf(QPDFObjectHandle dictionary, std::int64_t minArea) {
    auto width = dictionary.getKey("/Width");
    auto height = dictionary.getKey("/Height");
    auto bits = dictionary.getKey("/BitsPerComponent");
    auto colorSpace = dictionary.getKey("/ColorSpace");
    if (!width.isNumber() || !height.isNumber() || !bits.isInteger() || bits.getIntValue() != 8)
        return std::nullopt;
    if (dictionary.getKey("/ImageMask").isBool() && dictionary.getKey("/ImageMask").getBoolValue())
        return std::nullopt;
    const double w = width.getNumericValue();
    const double h = height.getNumericValue();
    if (w < 1 || h < 1 || w > 65500 || h > 65500 || w * h < static_cast<double>(minArea)) return std::nullopt;
    PictureLayout layout{static_cast<JDIMENSION>(w), static_cast<JDIMENSION>(h), 0, JCS_UNKNOWN};
    const std::string name = colorSpace.isName() ? colorSpace.getName() : std::string();
    if (name == "/DeviceGray") {
        layout.Components = 1;
        layout.ColorSpace = JCS_GRAYSCALE;
    } else if (name == "/DeviceRGB") {
        layout.Components = 3;
        layout.ColorSpace = JCS_RGB;
    } else if (name == "/DeviceCMYK") {
        layout.Components = 4;
        layout.ColorSpace = JCS_CMYK;
    } else {
        return std::nullopt;
    }
    return layout;
}

// Re-encodes one picture as JPEG when qpdf can decode its data and the JPEG is smaller than what is stored.
void OptimizePicture(QPDFObjectHandle picture, std::int64_t minArea, int quality) {
    const auto layout = LayoutOf(picture.getDict(), minArea);
    if (!layout) return;
    // Pictures qpdf cannot fully decode (JPEG, JPEG 2000, JBIG2, fax) are left alone.
    if (!picture.pipeStreamData(nullptr, 0, qpdf_dl_specialized, true)) return;
    const std::size_t expected = static_cast<std::size_t>(layout->Width) * layout->Height *
                                 static_cast<std::size_t>(layout->Components);
    Pl_Buffer decoded("picture samples");
    if (!picture.pipeStreamData(&decoded, 0, qpdf_dl_specialized, false, false)) return;
    auto samples = decoded.getBufferSharedPointer();
    if (samples->getSize() < expected) return;  // short data: the viewer's own repair stays in charge
    JpegQuality config(quality);
    Pl_Buffer jpeg("picture jpeg");
    Pl_DCT encoder("picture encoder", &jpeg, layout->Width, layout->Height, layout->Components,
                   layout->ColorSpace, &config);
    encoder.write(samples->getBuffer(), expected);
    encoder.finish();
    auto stored = picture.getDict().getKey("/Length");
    const std::size_t storedLength = stored.isInteger() && stored.getIntValue() > 0
                                         ? static_cast<std::size_t>(stored.getIntValue())
                                         : picture.getRawStreamData()->getSize();
    auto encoded = jpeg.getBufferSharedPointer();
    if (encoded->getSize() >= storedLength) return;
    std::string data(reinterpret_cast<const char*>(encoded->getBuffer()), encoded->getSize());
    picture.replaceStreamData(data, QPDFObjectHandle::newName("/DCTDecode"), QPDFObjectHandle::newNull());
}

void OptimizePictures(QPDF& pdf, std::int64_t minArea, int quality) {
    std::set<QPDFObjGen> done;
    for (auto& page : QPDFPageDocumentHelper(pdf).getAllPages()) {
        for (auto& [name, picture] : page.getImages()) {
            if (!picture.isStream() || !done.insert(picture.getObjGen()).second) continue;
            try {
                OptimizePicture(picture, minArea, quality);
            } catch (const std::exception& failure) {
                // One picture that does not decode keeps its old data; the rest of the pass goes on.
                pdf.warn(QPDFExc(qpdf_e_damaged_pdf, pdf.getFilename(), "picture " + name, 0,
                                 std::string("picture left as it was: ") + failure.what()));
            }
        }
    }
}

// A source document opened once for all its pages.
struct OpenSource {
    std::unique_ptr<QPDF> Pdf;
    std::unique_ptr<QPDFAcroFormDocumentHelper> Form;
    std::vector<QPDFPageObjectHelper> Pages;
};

bool IsWidget(QPDFObjectHandle annotation) {
    return annotation.isDictionary() && annotation.getKey("/Subtype").isNameAndEquals("/Widget");
}

// The library's copies of a source page's annotations, in the source's order, on a composed page; none when
// the two lists do not match one to one.
std::optional<std::vector<QPDFObjectHandle>> CopiedAnnotations(QPDFObjectHandle page,
                                                               const std::vector<QPDFObjectHandle>& given) {
    auto annotations = page.getKey("/Annots");
    if (!annotations.isArray() || annotations.getArrayNItems() != static_cast<int>(given.size()))
        return std::nullopt;
    auto current = annotations.getArrayAsVector();
    for (std::size_t k = 0; k < given.size(); ++k)
        if (IsWidget(given[k]) != IsWidget(current[k])) return std::nullopt;
    return current;
}

// Gives composed pages the form fields of the source pages they were copied from, each source page once. The
// pages hold the library's copies of the annotations; their widgets are replaced by qpdf's form-aware copies,
// made in one pass so that a field with widgets on several of the pages stays one field, and the other
// annotations stay as they are. A page whose list does not match the source's gets all annotations anew.
void CarryPagesForm(QPDFAcroFormDocumentHelper& target, const std::vector<QPDFObjectHandle>& pages,
                    const std::vector<QPDFObjectHandle>& from, OpenSource& source) {
    struct Page {
        QPDFObjectHandle Handle;
        std::vector<QPDFObjectHandle> Given;
        std::vector<QPDFObjectHandle> Current;
    };
    std::vector<Page> matched;
    std::vector<QPDFObjectHandle> widgets;
    for (std::size_t i = 0; i < pages.size(); ++i) {
        auto annotations = QPDFObjectHandle(from[i]).getKey("/Annots");
        if (!annotations.isArray()) continue;
        const auto given = annotations.getArrayAsVector();
        const auto current = CopiedAnnotations(pages[i], given);
        if (!current) {
            target.fixCopiedAnnotations(pages[i], from[i], *source.Form);
            continue;
        }
        for (const auto& annotation : given)
            if (IsWidget(annotation)) widgets.push_back(annotation);
        matched.push_back({pages[i], given, *current});
    }
    if (widgets.empty()) return;
    std::vector<QPDFObjectHandle> copies;
    std::vector<QPDFObjectHandle> fields;
    std::set<QPDFObjGen> oldFields;
    target.transformAnnotations(QPDFObjectHandle::newArray(widgets), copies, fields, oldFields, QPDFMatrix(),
                                source.Pdf.get(), source.Form.get());
    if (copies.size() != widgets.size()) throw std::runtime_error("the widgets could not be copied");
    std::size_t next = 0;
    for (Page& page : matched) {
        for (std::size_t k = 0; k < page.Given.size(); ++k)
            if (IsWidget(page.Given[k])) page.Current[k] = copies[next++];
        page.Handle.replaceKey("/Annots", QPDFObjectHandle::newArray(page.Current));
    }
    target.addAndRenameFormFields(fields);
}

// qpdf's closing note for a job whose input needed repairs or gave warnings.
std::int32_t Finish(QPDF& pdf, const std::shared_ptr<QPDFLogger>& logger, bool otherWarnings = false) {
    if (!pdf.anyWarnings() && !otherWarnings) return Qpdf::Success;
    *logger->getWarn() << "qpdf: operation succeeded with warnings; resulting file may have some problems\n";
    return Qpdf::Warnings;
}

// The keys of a picture's dictionary that describe its stored samples; the others (optional content, intent,
// structure, interpolation, masks given as pictures, metadata) stay when the samples are replaced. Alternate
// pictures hold the old samples too and go with them.
constexpr const char* kSampleKeys[] = {"/Filter",           "/DecodeParms", "/Decode", "/ColorSpace",
                                       "/BitsPerComponent", "/Width",       "/Height", "/ImageMask",
                                       "/SMaskInData",      "/Alternates",  "/F",      "/FFilter",
                                       "/FDecodeParms"};

bool IsStencilMask(QPDFObjectHandle dictionary) {
    auto mask = dictionary.getKey("/ImageMask");
    return mask.isBool() && mask.getBoolValue();
}

// What a picture's dictionary says about it, as a text to compare: everything but /Length, which only tells
// how its data is stored.
std::string PictureDictionaryText(QPDFObjectHandle dictionary) {
    auto copy = dictionary.shallowCopy();
    copy.removeKey("/Length");
    return copy.unparse();
}

// Replaces the samples of every picture stream that one of the replacements matches; returns how many
// streams changed. Streams are matched by their stored data and
// size, while a replacement was decided from one picture as the library showed it: streams that share their
// data but differ in their dictionaries (another /Decode, colour space or mask) are different pictures that
// the replacement cannot tell apart, so it matches none of them and they keep their data.
std::int32_t ReplacePictureStreams(QPDF& pdf, std::span<const PdfPictureReplacement> pictures) {
    if (pictures.empty()) return 0;
    struct Candidate {
        QPDFObjectHandle Stream;
        std::size_t StoredSize = 0;
        std::vector<std::size_t> Matches;  // the replacements that match it; the first one applies
    };
    std::vector<Candidate> candidates;
    // The dictionaries of the streams each replacement applies to.
    std::map<std::size_t, std::set<std::string>> dictionaries;
    for (auto& object : pdf.getAllObjects()) {
        if (!object.isStream()) continue;
        auto dictionary = object.getDict();
        if (!dictionary.getKey("/Subtype").isNameAndEquals("/Image")) continue;
        auto width = dictionary.getKey("/Width");
        auto height = dictionary.getKey("/Height");
        if (!width.isInteger() || !height.isInteger()) continue;
        const bool mask = IsStencilMask(dictionary);
        std::optional<std::string> hash;
        Candidate candidate{object, 0, {}};
        for (std::size_t i = 0; i < pictures.size(); ++i) {
            const PdfPictureReplacement& picture = pictures[i];
            if (picture.Width != width.getIntValue() || picture.Height != height.getIntValue() ||
                picture.IsMask() != mask)
                continue;
            if (!hash) {
                const auto raw = object.getRawStreamData();
                candidate.StoredSize = raw->getSize();
                hash = Sha256Hex(
                    std::string_view(reinterpret_cast<const char*>(raw->getBuffer()), candidate.StoredSize));
            }
            if (*hash == picture.StoredSha256) candidate.Matches.push_back(i);
        }
        if (candidate.Matches.empty()) continue;
        dictionaries[candidate.Matches.front()].insert(PictureDictionaryText(dictionary));
        candidates.push_back(std::move(candidate));
    }
    std::int32_t replaced = 0;
    for (Candidate& candidate : candidates) {
        if (dictionaries[candidate.Matches.front()].size() != 1) continue;
        const PdfPictureReplacement& chosen = pictures[candidate.Matches.front()];
        if (chosen.OnlyWhenSmaller && chosen.Data.size() >= candidate.StoredSize) continue;
        auto& object = candidate.Stream;
        auto dictionary = object.getDict();
        for (const char* key : kSampleKeys) dictionary.removeKey(key);
        // A colour-key mask names sample values of the old data.
        if (dictionary.getKey("/Mask").isArray()) dictionary.removeKey("/Mask");
        std::string data(chosen.Data.begin(), chosen.Data.end());
        object.replaceStreamData(
            data,
            chosen.Filter.empty() ? QPDFObjectHandle::newNull() : QPDFObjectHandle::newName(chosen.Filter),
            QPDFObjectHandle::newNull());
        dictionary.replaceKey("/Width", QPDFObjectHandle::newInteger(chosen.NewWidth));
        dictionary.replaceKey("/Height", QPDFObjectHandle::newInteger(chosen.NewHeight));
        dictionary.replaceKey("/BitsPerComponent", QPDFObjectHandle::newInteger(chosen.BitsPerComponent));
        if (chosen.IsMask())
            dictionary.replaceKey("/ImageMask", QPDFObjectHandle::newBool(true));
        else
            dictionary.replaceKey("/ColorSpace", QPDFObjectHandle::newName(chosen.ColorSpace));
        ++replaced;
    }
    return replaced;
}

// The objects that hold the pages' content streams now.
std::set<QPDFObjGen> CurrentContents(QPDF& pdf) {
    std::set<QPDFObjGen> current;
    for (auto& page : QPDFPageDocumentHelper(pdf).getAllPages()) {
        auto contents = page.getObjectHandle().getKey("/Contents");
        if (contents.isArray()) {
            for (auto& item : contents.getArrayAsVector()) current.insert(item.getObjGen());
        } else {
            current.insert(contents.getObjGen());
        }
    }
    return current;
}

}  // namespace

QpdfResult QpdfJobs::RunJob(const std::function<void(QPDFJob::Config&)>& setup) {
    return Qpdf::RunInProcess([&](const std::shared_ptr<QPDFLogger>& logger) {
        QPDFJob job;
        job.setLogger(logger);
        job.setMessagePrefix("qpdf");
        auto config = job.config();
        setup(*config);
        config->checkConfiguration();
        job.run();
        return static_cast<std::int32_t>(job.getExitCode());
    });
}

QpdfResult QpdfJobs::Compress(const std::filesystem::path& input, const std::optional<std::string>& password,
                              const std::filesystem::path& output, const CompressOptions& options) {
    return Qpdf::RunInProcess([&](const std::shared_ptr<QPDFLogger>& logger) {
        // Process-wide in qpdf; Qpdf's lock is held and puts the default back afterwards.
        Pl_Flate::setCompressionLevel(9);
        QPDF pdf;
        pdf.setLogger(logger);
        pdf.processFile(input.c_str(), password ? password->c_str() : nullptr);
        QPDFPageDocumentHelper(pdf).removeUnreferencedResources();
        if (options.PictureQuality) OptimizePictures(pdf, options.MinPictureArea, *options.PictureQuality);
        if (options.RemoveMetadata) {
            pdf.getRoot().removeKey("/Metadata");
            pdf.getTrailer().removeKey("/Info");
        }
        QPDFWriter writer(pdf, output.c_str());
        writer.setObjectStreamMode(qpdf_o_generate);
        writer.setRecompressFlate(true);
        writer.write();
        return Finish(pdf, logger);
    });
}

QpdfResult QpdfJobs::CarryForms(const std::filesystem::path& composed, std::span<const PdfPageSource> sources,
                                std::span<const PdfPagePlan> plan, std::optional<std::size_t> protectLike,
                                const std::filesystem::path& output) {
    return Qpdf::RunInProcess([&](const std::shared_ptr<QPDFLogger>& logger) {
        QPDF result;
        result.setLogger(logger);
        result.processFile(composed.c_str());
        const auto pages = QPDFPageDocumentHelper(result).getAllPages();
        if (pages.size() != plan.size()) throw std::runtime_error("the composed pages do not match the plan");
        std::vector<OpenSource> opened(sources.size());
        const auto open = [&](std::size_t index) -> OpenSource& {
            OpenSource& source = opened.at(index);
            if (!source.Pdf) {
                source.Pdf = std::make_unique<QPDF>();
                source.Pdf->setLogger(logger);
                const auto& password = sources[index].Password;
                source.Pdf->processFile(sources[index].Path.c_str(), password ? password->c_str() : nullptr);
                source.Form = std::make_unique<QPDFAcroFormDocumentHelper>(*source.Pdf);
                source.Pages = QPDFPageDocumentHelper(*source.Pdf).getAllPages();
            }
            return source;
        };
        // Per source, rounds of result pages in which each source page appears at most once: a page repeated
        // in the plan gets fields of its own.
        std::map<std::pair<std::size_t, std::size_t>, std::size_t> repeats;
        std::map<std::pair<std::size_t, std::size_t>, std::vector<std::size_t>> rounds;
        for (std::size_t i = 0; i < plan.size(); ++i) {
            const auto index = static_cast<std::size_t>(plan[i].Source);
            if (plan[i].Source < 0 || index >= sources.size() || !sources[index].CarryForm) continue;
            const auto page = static_cast<std::size_t>(plan[i].Page);
            if (plan[i].Page < 0 || page >= open(index).Pages.size())
                throw std::runtime_error("a source page is not where the plan says");
            rounds[{index, repeats[{index, page}]++}].push_back(i);
        }
        QPDFAcroFormDocumentHelper target(result);
        bool needAppearances = false;
        for (const auto& [key, members] : rounds) {
            OpenSource& source = open(key.first);
            if (!source.Form->hasAcroForm()) continue;
            std::vector<QPDFObjectHandle> to;
            std::vector<QPDFObjectHandle> from;
            for (const std::size_t i : members) {
                to.push_back(pages[i].getObjectHandle());
                from.push_back(source.Pages[static_cast<std::size_t>(plan[i].Page)].getObjectHandle());
            }
            CarryPagesForm(target, to, from, source);
            needAppearances = needAppearances || source.Form->getNeedAppearances();
        }
        if (needAppearances) target.setNeedAppearances(true);
        QPDFWriter writer(result, output.c_str());
        if (protectLike) writer.copyEncryptionParameters(*open(*protectLike).Pdf);
        writer.write();
        // What the sources reported counts too: their encryption was copied from what qpdf read of them.
        const bool sourceWarnings = std::any_of(opened.begin(), opened.end(), [](const OpenSource& source) {
            return source.Pdf && source.Pdf->anyWarnings();
        });
        return Finish(result, logger, sourceWarnings);
    });
}

QpdfResult QpdfJobs::RemoveUnused(std::span<const std::uint8_t> pdf,
                                  const std::optional<std::string>& password,
                                  std::vector<std::uint8_t>& output, RedactionCleanup* cleanup) {
    return Qpdf::RunInProcess([&](const std::shared_ptr<QPDFLogger>& logger) {
        QPDF document;
        document.setLogger(logger);
        document.processMemoryFile("document", reinterpret_cast<const char*>(pdf.data()), pdf.size(),
                                   password ? password->c_str() : nullptr);
        if (cleanup) {
            auto pages = QPDFPageDocumentHelper(document).getAllPages();
            try {
                for (const auto& [index, redaction] : cleanup->Pages) {
                    if (index < 0 || static_cast<std::size_t>(index) >= pages.size())
                        throw RedactionRefused("Page " + std::to_string(index + 1) + " does not exist.");
                    RewriteRedacted(document, pages[static_cast<std::size_t>(index)], redaction, index);
                }
            } catch (const RedactionRefused& refused) {
                cleanup->Refused = refused.what();
                return Qpdf::Success;
            }
            // What a page showed before its content was written anew stays in the file while anything else
            // (another page, a trailer key) refers to it.
            const std::set<QPDFObjGen> current = CurrentContents(document);
            for (const std::int32_t number : cleanup->OldContents) {
                auto old = document.getObjectByID(number, 0);
                if (old.isStream() && !current.contains(old.getObjGen()))
                    old.replaceStreamData(std::string(), QPDFObjectHandle::newNull(),
                                          QPDFObjectHandle::newNull());
            }
        }
        // Resources named by no content stream are what a change took off the pages but the page dictionary
        // still lists; without them, nothing refers to what they held.
        QPDFPageDocumentHelper(document).removeUnreferencedResources();
        QPDFWriter writer(document);
        writer.setOutputMemory();
        writer.setObjectStreamMode(qpdf_o_generate);
        writer.write();
        const auto buffer = writer.getBufferSharedPointer();
        output.assign(buffer->getBuffer(), buffer->getBuffer() + buffer->getSize());
        return Finish(document, logger);
    });
}

QpdfResult QpdfJobs::PrepareRewrite(std::span<const std::uint8_t> pdf,
                                    const std::optional<std::string>& password,
                                    const std::set<std::int32_t>& pages, const std::set<std::int32_t>& tagged,
                                    std::vector<std::uint8_t>& output,
                                    std::map<std::int32_t, std::vector<std::int32_t>>& contents,
                                    std::string& refused) {
    return Qpdf::RunInProcess([&](const std::shared_ptr<QPDFLogger>& logger) {
        QPDF document;
        document.setLogger(logger);
        document.processMemoryFile("document", reinterpret_cast<const char*>(pdf.data()), pdf.size(),
                                   password ? password->c_str() : nullptr);
        auto all = QPDFPageDocumentHelper(document).getAllPages();
        // A tagged page gets content of its own: the objects that held its content before are known here.
        std::map<std::int32_t, std::vector<QPDFObjGen>> before;
        for (const std::int32_t index : pages) {
            if (index < 0 || static_cast<std::size_t>(index) >= all.size()) continue;
            QPDFPageObjectHelper& page = all[static_cast<std::size_t>(index)];
            if (tagged.contains(index)) {
                auto value = page.getObjectHandle().getKey("/Contents");
                for (auto& stream :
                     value.isArray() ? value.getArrayAsVector() : std::vector<QPDFObjectHandle>{value})
                    if (stream.isIndirect()) before[index].push_back(stream.getObjGen());
            }
            try {
                page.externalizeInlineImages(0);
                if (tagged.contains(index)) TagOperations(page);
            } catch (const std::exception&) {
                if (!tagged.contains(index)) throw;
                // PDFium may still show such a page, but what it shows cannot be told apart in the bytes.
                refused = "Page " + std::to_string(index + 1) +
                          " could not be redacted: its content could not be read.";
                return Qpdf::Success;
            }
        }
        QPDFWriter writer(document);
        writer.setOutputMemory();
        writer.write();
        const auto buffer = writer.getBufferSharedPointer();
        output.assign(buffer->getBuffer(), buffer->getBuffer() + buffer->getSize());
        const std::int32_t code = Finish(document, logger);
        for (const auto& [index, objects] : before) {
            for (const QPDFObjGen& object : objects) {
                const QPDFObjGen renumbered = writer.getRenumberedObjGen(object);
                if (renumbered.getObj() > 0) contents[index].push_back(renumbered.getObj());
            }
        }

        // The writer numbers objects anew: the numbers are read from what it wrote.
        QPDF written;
        written.setLogger(logger);
        written.processMemoryFile("prepared", reinterpret_cast<const char*>(output.data()), output.size(),
                                  password ? password->c_str() : nullptr);
        auto writtenPages = QPDFPageDocumentHelper(written).getAllPages();
        for (const std::int32_t index : pages) {
            if (tagged.contains(index) || index < 0 || static_cast<std::size_t>(index) >= writtenPages.size())
                continue;
            auto value = writtenPages[static_cast<std::size_t>(index)].getObjectHandle().getKey("/Contents");
            std::vector<QPDFObjectHandle> streams =
                value.isArray() ? value.getArrayAsVector() : std::vector<QPDFObjectHandle>{value};
            for (auto& stream : streams)
                if (stream.isIndirect()) contents[index].push_back(stream.getObjectID());
        }
        return code;
    });
}

QpdfResult QpdfJobs::ReplacePictures(const std::filesystem::path& input, const std::filesystem::path& output,
                                     std::span<const PdfPictureReplacement> pictures,
                                     std::int32_t& replaced) {
    return Qpdf::RunInProcess([&](const std::shared_ptr<QPDFLogger>& logger) {
        QPDF document;
        document.setLogger(logger);
        document.processFile(input.c_str());
        replaced = ReplacePictureStreams(document, pictures);
        QPDFWriter writer(document, output.c_str());
        writer.write();
        return Finish(document, logger);
    });
}

}  // namespace vantle::pdfengine
