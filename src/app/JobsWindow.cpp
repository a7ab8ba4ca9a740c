// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/JobsWindow.h"

#include "core/Localization.h"
#include "operations/Job.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Shows the program's jobs as rows of a table and passes pause, cancel and reorder clicks to the
// selected one. The job queue is the only source of truth: its change signal triggers a rebuild
// that rewrites the rows in queue order and then refreshes the buttons. Rows hold a bare job
// pointer, so each use of the selection first checks that the queue still lists that job.
QString stateText(const Job& job)
{
    if (job.cancelRequested())
        return L(u"Ruším…");
    switch (job.state()) {
    case Job::State::queued:
        return L(u"Čeká ve frontě");
    case Job::State::paused:
        return L(u"Pozastaveno");
    default:
        return job.progressText();
    }
}

// Item data role in column 0 that holds the row's Job pointer as void*; selectedJob() must read it
// back as the same type.
constexpr int jobRole = Qt::UserRole + 1;

} // namespace

JobsWindow& JobsWindow::shared()
{
    // Created on first use, so the QApplication must already exist. The window is never deleted,
    // which keeps its destructor out of static teardown, after the application object may be gone.
    static JobsWindow* const window = new JobsWindow;
    return *window;
}

JobsWindow::JobsWindow() : QWidget(nullptr, Qt::Window)
{
    setObjectName(QStringLiteral("jobsWindow"));
    setWindowTitle(L(u"Operace"));
    resize(560, 300);
    table = new QTreeWidget(this);
    table->setObjectName(QStringLiteral("jobsList"));
    table->setRootIsDecorated(false);
    table->setColumnCount(3);
    table->setHeaderLabels({L(u"Operace"), L(u"Průběh"), QString()});
    table->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    table->header()->setSectionResizeMode(1, QHeaderView::Fixed);
    table->header()->resizeSection(1, 120);
    table->header()->setSectionResizeMode(2, QHeaderView::ResizeToContents);
    connect(table, &QTreeWidget::itemSelectionChanged, this, &JobsWindow::updateButtons);

    pauseButton = new QPushButton(L(u"Pozastavit"), this);
    pauseButton->setObjectName(QStringLiteral("jobPause"));
    cancelButton = new QPushButton(L(u"Zrušit"), this);
    cancelButton->setObjectName(QStringLiteral("jobCancel"));
    upButton = new QPushButton(L(u"Posunout nahoru"), this);
    upButton->setObjectName(QStringLiteral("jobUp"));
    downButton = new QPushButton(L(u"Posunout dolů"), this);
    downButton->setObjectName(QStringLiteral("jobDown"));
    connect(pauseButton, &QPushButton::clicked, this, [this] {
        // The job and its state are read at the click, not taken from the button's text, which may
        // lag behind.
        if (Job* job = selectedJob())
            job->state() == Job::State::paused ? job->resume() : job->pause();
    });
    connect(cancelButton, &QPushButton::clicked, this, [this] {
        if (Job* job = selectedJob())
            job->cancel();
    });
    connect(upButton, &QPushButton::clicked, this, [this] {
        if (Job* job = selectedJob())
            JobQueue::shared().moveUp(job);
    });
    connect(downButton, &QPushButton::clicked, this, [this] {
        if (Job* job = selectedJob())
            JobQueue::shared().moveDown(job);
    });

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(pauseButton);
    buttons->addWidget(cancelButton);
    buttons->addStretch();
    buttons->addWidget(upButton);
    buttons->addWidget(downButton);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(table, 1);
    layout->addLayout(buttons);

    connect(&JobQueue::shared(), &JobQueue::changed, this, &JobsWindow::rebuild);
    // Must come after the buttons are created, since rebuild() ends in updateButtons(), which
    // dereferences them.
    rebuild();
}

void JobsWindow::showWindow()
{
    rebuild();
    show();
    raise();
    activateWindow();
}

Job* JobsWindow::selectedJob() const
{
    const QList<QTreeWidgetItem*> selected = table->selectedItems();
    if (selected.isEmpty())
        return nullptr;
    // The pointer is only compared with the queue's list here, never dereferenced, so a row left
    // over from a deleted job yields null.
    auto* job = static_cast<Job*>(selected.first()->data(0, jobRole).value<void*>());
    // The row may outlive its job by a moment.
    return JobQueue::shared().jobs().contains(job) ? job : nullptr;
}

void JobsWindow::rebuild()
{
    const QList<Job*> jobs = JobQueue::shared().jobs();
    // Taken before rows are trimmed or refilled, because the selection follows the job, not the
    // row. With jobs A, B, C and B selected, A's removal puts B in row 0 and selects that row.
    Job* selected = selectedJob();
    // Rows are reused in order, so the list does not flicker twice a second.
    while (table->topLevelItemCount() > jobs.size())
        delete table->takeTopLevelItem(table->topLevelItemCount() - 1);
    for (qsizetype i = 0; i < jobs.size(); ++i) {
        Job* job = jobs[i];
        QTreeWidgetItem* row = table->topLevelItem(int(i));
        if (!row) {
            // The row joins the table in its constructor, before setItemWidget() needs it there.
            // The table then owns the bar, which is reused with the row.
            row = new QTreeWidgetItem(table);
            auto* bar = new QProgressBar;
            bar->setTextVisible(false);
            bar->setMaximumHeight(12);
            table->setItemWidget(row, 1, bar);
        }
        row->setData(0, jobRole, QVariant::fromValue<void*>(job));
        row->setText(0, job->title());
        row->setToolTip(0, job->title());
        row->setText(2, stateText(*job));
        if (auto* bar = qobject_cast<QProgressBar*>(table->itemWidget(row, 1))) {
            const bool known = job->hasStarted() && job->fraction().has_value();
            // A waiting job gets an empty bar (0 of 1000). A started job with no known fraction
            // gets the range 0 to 0, which Qt draws as a busy indicator. A fraction of 0.25 gives
            // 250.
            bar->setRange(0, known || !job->hasStarted() ? 1000 : 0);
            bar->setValue(known ? int(*job->fraction() * 1000) : 0);
        }
        row->setSelected(job == selected);
    }
    // Needed even when the selection stays the same, since the selected job may have been paused
    // or started meanwhile.
    updateButtons();
}

void JobsWindow::updateButtons()
{
    Job* job = selectedJob();
    pauseButton->setEnabled(job != nullptr);
    pauseButton->setText(job && job->state() == Job::State::paused ? L(u"Pokračovat") : L(u"Pozastavit"));
    cancelButton->setEnabled(job != nullptr);
    // Only a job that has not started can change its place in the queue.
    upButton->setEnabled(job && !job->hasStarted());
    downButton->setEnabled(job && !job->hasStarted());
}
