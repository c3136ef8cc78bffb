#include "sample_print_dialog.h"

#include <QColor>
#include <QImage>
#include <QPainter>
#include <cstring>

#include "app/printing/print_dialog.h"

namespace vantle::ui_shot {

namespace {

using namespace vantle::pdfvantle;
using Block = std::vector<std::uint8_t>;

class SamplePrinters final : public IPrinterBackend {
public:
    explicit SamplePrinters(bool withPrinters) : withPrinters_(withPrinters) {}

    PrinterList ListPrinters() override {
        if (!withPrinters_) return {};
        return {{"Office LaserJet", "Front desk colour"}, "Office LaserJet"};
    }
    std::optional<Block> DefaultSettings(const std::string&) override { return Block(220, 0); }
    Block ApplySettings(const std::string&, const Block& block, std::int32_t, bool, PrintOrientation, bool,
                        PrintDuplex) override {
        return block;
    }
    std::optional<PaperGeometry> Paper(const std::string&, const std::optional<Block>&) override {
        return PaperGeometry{5100, 6600, 150, 150, 4800, 6300, 600};
    }
    std::optional<Block> ShowProperties(std::intptr_t, const std::string&, const Block&) override {
        return std::nullopt;
    }

private:
    const bool withPrinters_;
};

// A page of a landscape slide: a title band and lines of text, drawn already turned when asked to be.
QCoro::Task<Block> SamplePage(std::int32_t width, std::int32_t height, std::int32_t quarterTurns) {
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    if (quarterTurns % 2 != 0) {
        painter.translate(width, 0);
        painter.rotate(90);
        std::swap(width, height);
    }
    painter.fillRect(QRectF(0, 0, width, height * 0.18), QColor(214, 59, 59));
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(60, 60, 60));
    for (int line = 0; line < 9; ++line) {
        const double y = height * (0.28 + line * 0.07);
        const double length = width * (line % 3 == 2 ? 0.5 : 0.84);
        painter.drawRoundedRect(QRectF(width * 0.08, y, length, height * 0.025), 3, 3);
    }
    painter.setBrush(QColor(40, 90, 140));
    painter.drawEllipse(QPointF(width * 0.8, height * 0.09), height * 0.06, height * 0.06);
    painter.end();
    Block pixels(static_cast<std::size_t>(image.sizeInBytes()));
    std::memcpy(pixels.data(), image.constBits(), pixels.size());
    co_return pixels;
}

}  // namespace

std::unique_ptr<DialogWindow> MakeSamplePrintDialog(bool withPrinters) {
    PrintDialogViewModel::RenderFunction render = [](std::int32_t, std::int32_t width, std::int32_t height,
                                                     std::int32_t quarterTurns, std::stop_token) {
        return SamplePage(width, height, quarterTurns);
    };
    // Lives as long as the process, as the other samples do.
    auto* vm =
        new PrintDialogViewModel(std::make_shared<SamplePrinters>(withPrinters),
                                 QStringLiteral("Quarterly results – board presentation, final version.pdf"),
                                 {{792, 612}, {792, 612}, {792, 612}}, 1, std::move(render));
    vm->SetCopies(2.0);
    vm->SetDuplexIndex(1);
    return std::make_unique<PrintDialog>(vm);
}

}  // namespace vantle::ui_shot
