// The platform's own pages (jobs, settings, about) as the shell needs them: their ids, titles and icons, the
// jobs page's rows, and the settings page's diagnostic export command. Their full content comes with the
// platform pages.
#pragma once

#include <QtQml/qqmlregistration.h>

#include <QObject>
#include <vector>

#include "jobs/job_model.h"
#include "ui/shell/command.h"
#include "ui/shell/page_view_model.h"

namespace vantle {

class VantleContext;
class ViewRegistry;

class JobsPageViewModel final : public PageViewModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Pages come from the shell.")
    Q_PROPERTY(int rowCount READ RowCount NOTIFY rowsChanged)

public:
    explicit JobsPageViewModel(VantleContext& context, QObject* parent = nullptr);

    // Updates the job's row, or puts a new row at the top for a job not listed yet.
    void Apply(const JobSnapshot& snapshot);
    const std::vector<JobSnapshot>& Rows() const { return rows_; }
    int RowCount() const { return static_cast<int>(rows_.size()); }

signals:
    void rowsChanged();

private:
    VantleContext* context_;
    std::vector<JobSnapshot> rows_;
};

class SettingsPageViewModel final : public PageViewModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Pages come from the shell.")
    Q_PROPERTY(vantle::Command* exportDiagnosticsCommand READ ExportDiagnosticsCommand CONSTANT)

public:
    explicit SettingsPageViewModel(VantleContext& context, QObject* parent = nullptr);

    // Writes the diagnostic report; it cannot run until the report writer exists.
    AsyncCommand* ExportDiagnosticsCommand();

private:
    VantleContext* context_;
    AsyncCommand* exportDiagnostics_ = nullptr;
};

class AboutPageViewModel final : public PageViewModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Pages come from the shell.")

public:
    explicit AboutPageViewModel(VantleContext& context, QObject* parent = nullptr);

private:
    VantleContext* context_;
};

// Registers the platform pages' views (JobsPageView, SettingsPageView, AboutPageView).
void RegisterPlatformViews(ViewRegistry& registry);

}  // namespace vantle
