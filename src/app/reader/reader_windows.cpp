// Reader windows: a tab moved into a window of its own (a secondary reader sharing the context and the worker
// client), the window's close check, the application's close question, and the change of the UI language.
#include <QPointer>

#include "app/reader/reader_page_view_model.h"

namespace vantle::pdfvantle {

bool ReaderPageViewModel::CanOpenInNewWindow(PdfTabViewModel* tab) const {
    return !isBusy_ && (tab != nullptr ? tab : selectedDocument_.data()) != nullptr;
}

void ReaderPageViewModel::OpenInNewWindow(PdfTabViewModel* tab) {
    if (ReaderPageViewModel* reader = MoveToNewReader(tab != nullptr ? tab : selectedDocument_.data()))
        emit newWindowRequested(reader);
}

ReaderPageViewModel* ReaderPageViewModel::MoveToNewReader(PdfTabViewModel* tab) {
    // A running change needs its tab in this reader to put the new one in its place.
    if (tab == nullptr || isBusy_ || !documents_->Contains(tab)) return nullptr;
    if (markPage_ && markPage_->Owner() == tab) ClearMarkSelection();
    // Transient editing state stays behind: a half-made selection has no meaning in the other window.
    if (tab == selectedDocument_) tab->ClearSelection();
    if (textDraft_ != nullptr && textDraft_->Page() != nullptr && textDraft_->Page()->Owner() == tab)
        SetTextDraft(nullptr);
    if (fieldPage_ && fieldPage_->Owner() == tab) SelectField(nullptr, std::nullopt);
    if (fieldDraft_ != nullptr && fieldDraft_->Page() != nullptr && fieldDraft_->Page()->Owner() == tab)
        SetFieldDraft(nullptr);
    RemoveTab(tab);

    auto* reader = new ReaderPageViewModel(context_, worker_, true, this);
    VersionHistory();
    reader->versionHistory_ = versionHistory_;
    tab->setParent(reader);
    reader->documents_->Append(tab);
    reader->SetSelectedDocument(tab);

    secondaries_.append(QPointer<ReaderPageViewModel>(reader));
    connect(reader, &QObject::destroyed, this, &ReaderPageViewModel::ForgetSecondary);
    return reader;
}

void ReaderPageViewModel::ForgetSecondary(QObject* reader) {
    secondaries_.removeIf([reader](const QPointer<ReaderPageViewModel>& entry) {
        return entry.isNull() || entry.data() == reader;
    });
}

QList<ReaderPageViewModel*> ReaderPageViewModel::SecondaryReaders() const {
    QList<ReaderPageViewModel*> readers;
    for (const QPointer<ReaderPageViewModel>& reader : secondaries_) {
        if (reader) readers.append(reader.data());
    }
    return readers;
}

QCoro::Task<bool> ReaderPageViewModel::CloseWindowAsync() {
    QPointer<ReaderPageViewModel> self(this);
    const QList<QPointer<PdfTabViewModel>> snapshot = [this] {
        QList<QPointer<PdfTabViewModel>> tabs;
        for (QObject* item : documents_->Items()) tabs.append(static_cast<PdfTabViewModel*>(item));
        return tabs;
    }();
    for (const QPointer<PdfTabViewModel>& tab : snapshot) {
        if (!tab) continue;
        co_await Close(tab);
        if (!self) co_return true;
        if (tab && documents_->Contains(tab)) co_return false;
    }
    co_return true;
}

QCoro::Task<bool> ReaderPageViewModel::CanCloseAsync() {
    QPointer<ReaderPageViewModel> self(this);
    // The modified tabs of this reader first, then those of the windows it made: closing the main window
    // ends them all.
    struct Pending {
        QPointer<ReaderPageViewModel> Reader;
        QPointer<PdfTabViewModel> Tab;
    };
    QList<Pending> modified;
    auto collect = [&modified](ReaderPageViewModel* reader) {
        for (QObject* item : reader->Documents()->Items()) {
            auto* tab = static_cast<PdfTabViewModel*>(item);
            if (tab->IsModified()) modified.append({reader, tab});
        }
    };
    collect(this);
    for (ReaderPageViewModel* reader : SecondaryReaders()) collect(reader);

    // Each question is asked by the reader that shows the tab.
    for (const Pending& pending : modified) {
        if (!pending.Reader || !pending.Tab) continue;
        const bool confirmed = co_await pending.Reader->ConfirmCloseAsync(pending.Tab);
        if (!self) co_return false;
        if (!confirmed) co_return false;
    }
    SaveSession();
    co_return true;
}

void ReaderPageViewModel::OnLanguageChanged() {
    for (QObject* item : documents_->Items()) static_cast<PdfTabViewModel*>(item)->RaiseTexts();
    edit_->RaiseTexts();
    UpdateSelectedPagesText();
    RaiseTargetText();
    for (ReaderPageViewModel* reader : SecondaryReaders()) reader->OnLanguageChanged();
}

}  // namespace vantle::pdfvantle
