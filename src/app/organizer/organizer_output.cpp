// Writing the cards as new files: Save as, Extract and Split share one writer that never writes over a
// source, composes through the worker into an atomic write and opens the result again to check it.
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <cmath>
#include <exception>
#include <filesystem>
#include <set>

#include "app/file_names.h"
#include "app/organizer/organizer_page_view_model.h"
#include "app/reader/reader_page_plans.h"
#include "app/reader/reader_page_view_model.h"
#include "app/worker/pdf_worker_async.h"
#include "common/errors.h"
#include "core/filesystem/output_path_resolver.h"
#include "core/filesystem/path_guard.h"
#include "engine/pdf_exception.h"
#include "ui/shell/notification_item.h"
#include "ui/shell/optional_number.h"
#include "ui/shell/shell_view_model.h"
#include "ui/shell/ui_text.h"
#include "ui/shell/vantle_context.h"

namespace vantle::pdfvantle {

using pdfengine::PdfError;
using pdfengine::PdfException;
using pdfengine::PdfPagePlan;
using pdfengine::RemotePdfDocument;

namespace {

QString WithoutExtension(const QString& name) {
    // Only the last suffix is removed: "a.b.pdf" gives "a.b". A name such as ".pdf" has nothing
    // before its dot and is kept whole, so the result is not empty for it.
    return QFileInfo(name).completeBaseName().isEmpty() ? name : QFileInfo(name).completeBaseName();
}

}  // namespace

// ---- Split settings ----

void OrganizerPageViewModel::SetSplitMode(SplitMode value) {
    if (splitMode_ == value) return;
    splitMode_ = value;
    emit splitModeChanged();
}

void OrganizerPageViewModel::SetSplitModeValue(int value) {
    // Numbers outside the enumeration are ignored. The upper bound needs BeforeSelected to stay
    // the last enumerator; a mode added after it would be refused here.
    if (value < 0 || value > static_cast<int>(SplitMode::BeforeSelected)) return;
    SetSplitMode(static_cast<SplitMode>(value));
}

void OrganizerPageViewModel::SetSplitEveryN(bool value) {
    // Only true has an effect, here and in the two setters below. Switching a mode off changes
    // nothing by itself; the mode changes when another one is switched on.
    if (value) SetSplitMode(SplitMode::EveryN);
}

void OrganizerPageViewModel::SetSplitEachPage(bool value) {
    if (value) SetSplitMode(SplitMode::EachPage);
}

void OrganizerPageViewModel::SetSplitBeforeSelected(bool value) {
    if (value) SetSplitMode(SplitMode::BeforeSelected);
}

void OrganizerPageViewModel::SetSplitSize(std::optional<double> value) {
    // NaN and the infinities are stored as no number, so the split never works with a size that is
    // not finite.
    if (value && !std::isfinite(*value)) value.reset();
    if (SameNumber(splitSize_, value)) return;
    splitSize_ = value;
    emit splitSizeChanged();
}

QVariant OrganizerPageViewModel::SplitSizeValue() const {
    return ToQmlNumber(splitSize_);
}

void OrganizerPageViewModel::SetSplitSizeValue(const QVariant& value) {
    SetSplitSize(FromQmlNumber(value));
}

// ---- The writer ----

std::optional<std::string> OrganizerPageViewModel::OutputPassword(const std::vector<OrganizerSource>& sources,
                                                                  const std::vector<PdfPagePlan>& plan) {
    std::set<std::int32_t> used;
    // Entries with a negative Source belong to no file and do not count. Sources 0, -1, 0 leave
    // just 0, so the password of that document is used; 0 and 1 are two files, and the output gets
    // none.
    for (const PdfPagePlan& entry : plan)
        if (entry.Source >= 0) used.insert(entry.Source);
    if (used.size() != 1) return std::nullopt;
    const auto index = static_cast<std::size_t>(*used.begin());
    if (index >= sources.size() || !sources[index].Document) return std::nullopt;
    return sources[index].Document->Password();
}

QCoro::Task<std::optional<QString>> OrganizerPageViewModel::WriteAsync(std::vector<OrganizerPage*> pages,
                                                                       QString path, bool overwriteAllowed) {
    const std::filesystem::path target(path.toStdString());
    // A target that is one of the open sources is refused even when overwriting is allowed,
    // because the pages are still to be read from that file.
    for (const OrganizerSource& source : sources_) {
        if (source.Document && PathGuard::IsSameFile(source.Document->Path(), target)) {
            Warn(Text("pdf.org.sameFile.title"), Text("pdf.org.sameFile"));
            co_return std::nullopt;
        }
    }
    // The plan and the password lookup use indexes into this list, so both work on one local copy
    // that cannot shift while the coroutine waits. The documents below keep the same order for the
    // same reason.
    const std::vector<OrganizerSource> sources = sources_;
    std::vector<PdfPagePlan> plan;
    plan.reserve(pages.size());
    for (const OrganizerPage* card : pages) plan.push_back(card->ToPlan(sources));
    std::vector<std::shared_ptr<RemotePdfDocument>> documents;
    documents.reserve(sources.size());
    for (const OrganizerSource& source : sources) documents.push_back(source.Document);
    // A file whose pages all come from one protected source keeps its protection, so it opens with its
    // password.
    const std::optional<std::string> password = OutputPassword(sources, plan);
    // The count is taken now because the plan is moved into ComposeAsync below.
    const auto expected = static_cast<std::int32_t>(plan.size());

    QPointer<OrganizerPageViewModel> self(this);
    // The coroutine shares ownership of this flag, so it can still be read when the view model is
    // gone.
    const std::shared_ptr<bool> alive = alive_;
    EnterBusy(Text("pdf.org.working"));
    std::shared_ptr<RemotePdfDocument> check;
    std::exception_ptr failure;
    try {
        co_await ComposeAsync(worker_, std::move(documents), std::move(plan), {}, target, overwriteAllowed);
        // The finished file is opened again with the password it should carry, and its page count
        // is compared with the plan. A mismatch is thrown inside the same try, so it is reported
        // like a failed write.
        check = co_await OpenAsync(worker_, target.string(), password);
        if (check->PageCount() != expected)
            throw PdfException(PdfError::InvalidFormat, Text("pdf.org.verifyFailed").toStdString());
    } catch (const PdfException&) {
        // The exception is only kept here, since co_await is not allowed in a catch handler and
        // the check document has to be disposed first.
        failure = std::current_exception();
    } catch (const IOException&) {
        failure = std::current_exception();
    } catch (const UnauthorizedAccessException&) {
        failure = std::current_exception();
    } catch (const std::filesystem::filesystem_error&) {
        failure = std::current_exception();
    }
    // The check document belongs to this call alone, so it is disposed after a failure too, and
    // before the test that may end the coroutine early.
    if (check) co_await DisposeAsync(check);
    if (!*alive || !self) co_return std::nullopt;
    LeaveBusy();
    if (failure) {
        try {
            // Rethrowing is the way to get at the message of a stored exception.
            std::rethrow_exception(failure);
        } catch (const std::exception& e) {
            Notify(static_cast<int>(NotificationSeverity::Error),
                   Format("pdf.org.saveFailed", FileNameOf(path)), QString::fromUtf8(e.what()));
        }
        co_return std::nullopt;
    }
    // A path means the file was written and passed the check. A refused target, a failure or a
    // destroyed view model all give nullopt, on which the callers stop.
    co_return path;
}

// ---- Save as and extract ----

QCoro::Task<> OrganizerPageViewModel::SaveAs() {
    if (pages_.Count() == 0) co_return;
    QPointer<OrganizerPageViewModel> self(this);
    const std::vector<OrganizerSource> originals = Originals();
    // A single original "report.pdf" suggests "report-organized.pdf"; with several originals, or
    // none, the suggestion is "merged.pdf".
    const QString suggested =
        originals.size() == 1 ? WithoutExtension(originals.front().Name) + QStringLiteral("-organized.pdf")
                              : QStringLiteral("merged.pdf");
    const std::optional<QString> path =
        co_await context_->Dialogs().SaveFileAsync(Text("pdf.org.save.title"), suggested, PdfFilter());
    if (!self || !path) co_return;
    // The cards are read after the dialog, so the file holds the arrangement as it is when the
    // path is chosen.
    const std::vector<OrganizerPage*> cards = Cards();
    const auto count = static_cast<std::int64_t>(cards.size());
    const std::optional<QString> written = co_await WriteAsync(cards, *path, true);
    if (!self || !written) co_return;
    if (ShellViewModel* shell = context_->Shell())
        shell->NotifySaved(Format("pdf.org.saved", FileNameOf(*written)), *written,
                           Plural("pdf.org.pages", count));
    // Without a reader the command ends with the notification; otherwise the new file is opened
    // there.
    if (!reader_) co_return;
    QStringList opened;
    opened.append(*written);
    co_await reader_->OpenFilesAsync(opened);
}

QCoro::Task<> OrganizerPageViewModel::ExtractSelected() {
    const std::vector<OrganizerPage*> selected = Selected();
    if (selected.empty()) co_return;
    QPointer<OrganizerPageViewModel> self(this);
    // This refers to a member of the card, so it is read only before the dialog is awaited.
    const std::optional<QString>& origin = selected.front()->OriginName();
    const QString suggested =
        origin ? WithoutExtension(*origin) + QStringLiteral("-extract.pdf") : QStringLiteral("extract.pdf");
    const std::optional<QString> path =
        co_await context_->Dialogs().SaveFileAsync(Text("pdf.org.extract.title"), suggested, PdfFilter());
    if (!self || !path) co_return;
    // The cards as they are now: the arrangement may have changed (or been cleared) while the picker was
    // open.
    const std::vector<OrganizerPage*> chosen = Selected();
    if (chosen.empty()) co_return;
    const std::optional<QString> written = co_await WriteAsync(chosen, *path, true);
    if (!self || !written) co_return;
    if (ShellViewModel* shell = context_->Shell())
        shell->NotifySaved(Format("pdf.org.saved", FileNameOf(*written)), *written,
                           Plural("pdf.org.pages", static_cast<std::int64_t>(chosen.size())));
}

// ---- Split ----

std::vector<std::vector<OrganizerPage*>> OrganizerPageViewModel::SplitGroups() const {
    const std::vector<OrganizerPage*> cards = Cards();
    QList<int> selected;
    for (int i = 0; i < static_cast<int>(cards.size()); ++i)
        if (cards[static_cast<std::size_t>(i)]->IsSelected()) selected.append(i);
    std::vector<std::vector<OrganizerPage*>> groups;
    // PagePlans works on card indexes alone, and each list it returns is turned back into cards
    // here. The indexes fit only the list of cards taken above, so both must come from the same
    // moment.
    for (const QList<int>& part :
         PagePlans::SplitGroups(static_cast<int>(cards.size()), splitMode_, splitSize_, selected)) {
        std::vector<OrganizerPage*>& group = groups.emplace_back();
        for (int index : part) group.push_back(cards[static_cast<std::size_t>(index)]);
    }
    return groups;
}

QCoro::Task<> OrganizerPageViewModel::Split() {
    // An arrangement that yields no parts ends the command before a folder is asked for.
    if (SplitGroups().empty()) co_return;
    QPointer<OrganizerPageViewModel> self(this);
    const std::optional<QString> folder =
        co_await context_->Dialogs().OpenFolderAsync(Text("pdf.org.split.folder"));
    if (!self || !folder) co_return;
    // The parts of the arrangement as it is now: it may have changed (or been cleared) while the picker was
    // open.
    std::vector<std::vector<OrganizerPage*>> groups = SplitGroups();
    if (groups.empty()) co_return;
    co_await SplitToAsync(*folder, std::move(groups));
}

QCoro::Task<QStringList> OrganizerPageViewModel::SplitToAsync(
    QString folder, std::vector<std::vector<OrganizerPage*>> groups) {
    QPointer<OrganizerPageViewModel> self(this);
    const std::vector<OrganizerSource> originals = Originals();
    const QString stem =
        originals.size() == 1 ? WithoutExtension(originals.front().Name) : QStringLiteral("split");
    const int parts = static_cast<int>(groups.size());
    QStringList written;
    for (int i = 0; i < parts; ++i) {
        // Parts are numbered from 1, and the name is sanitized before it is joined to the folder
        // because its stem comes from a source name.
        const QString name = QString::fromStdString(
            OutputPathResolver::SanitizeFileName(PagePlans::SplitPartName(stem, i + 1, parts).toStdString()));
        const std::filesystem::path candidate =
            std::filesystem::path(folder.toStdString()) / name.toStdString();
        // The free name is looked up just before each part is written, so files from earlier parts
        // of this split are on disk by then and are taken into account. Overwriting is not
        // allowed, unlike in SaveAs.
        const QString target = QString::fromStdString(
            OutputPathResolver::Resolve(candidate, CollisionPolicy::AutoRename).Path.string());
        const std::optional<QString> result =
            co_await WriteAsync(groups[static_cast<std::size_t>(i)], target, false);
        if (!self) co_return written;
        // The first part that fails ends the split. Parts already written stay on disk and are
        // returned, without the closing notification: if the second of three fails, the list holds
        // one path.
        if (!result) co_return written;
        written.append(*result);
    }
    if (ShellViewModel* shell = context_->Shell())
        shell->NotifySavedFolder(Plural("pdf.org.splitDone", parts), folder);
    co_return written;
}

}  // namespace vantle::pdfvantle
