/*
 * Builds the version history dialog, either over a store filled with four made-up versions or over
 * an empty one. The versions are saved to a real FileHistoryStore under the caller's folder and
 * read back through PdfVersionHistory, so the list takes the same path as stored data. Previews do
 * not come from those bytes, which are filler, but are painted by SamplePage.
 */
#include "sample_history_dialog.h"

#include <QDateTime>
#include <QPainter>
#include <chrono>
#include <filesystem>

#include "app/reader/pdf_history_dialog.h"
#include "core/async.h"
#include "core/diagnostics/logging.h"

namespace vantle::ui_shot {

namespace {

using namespace vantle::pdfvantle;

// Milliseconds since the epoch do not depend on the time zone, so a local time converts correctly
// without a shift.
UtcTime Utc(const QDateTime& local) {
    return UtcTime(std::chrono::duration_cast<Ticks>(std::chrono::milliseconds(local.toMSecsSinceEpoch())));
}

// A page of a report as a preview shows it: a title bar, lines of text and, on some pages, a chart.
QImage SamplePage(int number) {
    QImage image(360, 466, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(40, 70, 120));
    painter.drawRect(36, 40, 200, 16);
    painter.setBrush(QColor(170, 170, 170));
    for (int line = 0; line < 14; ++line) {
        // The fifth line of each group is short, like the end of a paragraph.
        const int width = (line % 5 == 4) ? 160 : 288;
        painter.drawRect(36, 80 + line * 14, width, 5);
    }
    if (number % 2 == 1) {
        const QColor colours[] = {QColor(214, 59, 59), QColor(60, 130, 200), QColor(90, 170, 90)};
        for (int bar = 0; bar < 6; ++bar) {
            painter.setBrush(colours[bar % 3]);
            // Heights run from 30 to 119, so a bar reaches no higher than y 301, below the last
            // text line. On page 1, bar 3 gives 30 + 122 % 90 = 62.
            const int height = 30 + (bar * 37 + number * 11) % 90;
            painter.drawRect(48 + bar * 44, 420 - height, 30, height);
        }
    }
    return image;
}

// Ignores which version is asked for; six pages are painted, and pages 1, 3 and 5 carry a chart.
QCoro::Task<std::optional<PdfVersionPreview>> SamplePreview(std::string) {
    PdfVersionPreview preview{12, {}};
    for (int page = 0; page < 6; ++page) preview.Pages.append(SamplePage(page));
    co_return preview;
}

}  // namespace

std::unique_ptr<DialogWindow> MakeSampleHistoryDialog(bool withVersions, const QString& folder) {
    const std::filesystem::path root = std::filesystem::path(folder.toStdString()) / "history";
    auto store = std::make_shared<FileHistoryStore>(root, FileHistoryStore::ProductMaxPerDocument,
                                                    FileHistoryStore::ProductMaxTotalBytes);
    // Lives as long as the process, as the reader's does.
    auto* history = new PdfVersionHistory(store, Logger());
    const std::filesystem::path file = "/home/maria/Documents/Quarterly report.pdf";
    // Saving and listing must agree on this key, or ListAsync would not find the versions.
    const std::string key = PdfVersionHistory::KeyFor(file);
    std::vector<HistoryEntry> versions;
    std::string current;
    if (withVersions) {
        const QDateTime now = QDateTime::currentDateTime();
        const struct {
            QDateTime time;
            const char* reason;
            std::size_t size;
        } kept[] = {{now.addDays(-9), "opened", 2411724},
                    {now.addDays(-1).addSecs(-3600), "saved", 2498560},
                    {now.addSecs(-1500), "change", 2519040},
                    {now.addSecs(-300), "change", 2525184}};
        // Saved from oldest to newest, so current ends as the hash of the latest one saved.
        for (const auto& version : kept) {
            std::string bytes(version.size, 'x');
            bytes += version.reason;
            if (auto entry = store->SaveBytes(key, "Quarterly report.pdf", file.string(), bytes,
                                              version.reason, Utc(version.time)))
                current = entry->Hash;
        }
        versions = WaitFor(history->ListAsync(file));
    }
    // 2525190 is the newest version's length: 2525184 filler bytes plus the six letters of
    // "change". Without versions, the hash and the list are empty.
    auto* vm = new PdfHistoryDialogViewModel(*history, QStringLiteral("Quarterly report.pdf"), current, 12,
                                             2525190, std::move(versions), SamplePreview);
    return std::make_unique<PdfHistoryDialog>(vm);
}

}  // namespace vantle::ui_shot
