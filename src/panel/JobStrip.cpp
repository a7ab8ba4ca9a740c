// SPDX-License-Identifier: GPL-3.0-or-later
#include "panel/JobStrip.h"

#include "core/Localization.h"
#include "operations/Job.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QToolButton>
#include <QVBoxLayout>

// Each row follows one job through two of its signals. addJob() builds a Row for an active job,
// the row's constructor ties the job's changed signal to update(), and update() reads title,
// fraction and state afresh each time. The finished signal takes the row out of the layout. The
// strip keeps no list of its own: the layout's item count is the number of jobs and decides when
// the strip hides. A row holds its job in a QPointer, which turns null if the job is deleted
// first, so it is tested before use.
class JobStrip::Row : public QWidget
{
public:
    Row(Job* job, QWidget* parent) : QWidget(parent), job(job)
    {
        setObjectName(QStringLiteral("jobRow"));
        setFocusPolicy(Qt::ClickFocus);
        auto* layout = new QHBoxLayout(this);
        layout->setContentsMargins(6, 2, 6, 2);
        layout->setSpacing(6);
        title = new QLabel(this);
        title->setObjectName(QStringLiteral("jobTitle"));
        title->setMinimumWidth(40);
        // Ignored keeps a long title from widening the panel; the 3 to 2 stretch factors below
        // divide the room between title and detail.
        title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        bar = new QProgressBar(this);
        bar->setObjectName(QStringLiteral("jobBar"));
        bar->setRange(0, 1000);
        bar->setTextVisible(false);
        bar->setMaximumHeight(10);
        bar->setFixedWidth(90);
        detail = new QLabel(this);
        detail->setObjectName(QStringLiteral("jobDetail"));
        detail->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        auto* cancelButton = new QToolButton(this);
        cancelButton->setObjectName(QStringLiteral("jobCancel"));
        cancelButton->setText(L(u"Zrušit"));
        cancelButton->setAutoRaise(true);
        connect(cancelButton, &QToolButton::clicked, this, [this] {
            if (this->job)
                this->job->cancel();
        });
        layout->addWidget(title, 3);
        layout->addWidget(bar);
        layout->addWidget(detail, 2);
        layout->addWidget(cancelButton);
        connect(job, &Job::changed, this, [this] { update(); });
        update();
    }

    // Hides QWidget::update(): inside Row, update() refreshes the widgets from the job, not just
    // the painting.
    void update()
    {
        if (!job)
            return;
        title->setText(job->title());
        title->setToolTip(job->title());
        if (job->fraction()) {
            bar->setRange(0, 1000);
            // The bar counts in thousandths and int() cuts the rest: 0.4567 gives 456.
            bar->setValue(int(*job->fraction() * 1000));
        } else {
            // An empty range makes Qt show a busy bar, so the branch above sets the range again
            // once a fraction is known.
            bar->setRange(0, 0);
        }
        QString text = job->progressText();
        if (job->state() == Job::State::queued)
            text = L(u"Čeká ve frontě");
        else if (job->state() == Job::State::paused)
            text = L(u"Pozastaveno");
        else if (job->cancelRequested())
            text = L(u"Ruším…");
        detail->setText(text);
        detail->setToolTip(text);
    }

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        if (event->key() == Qt::Key_Escape && job) {
            job->cancel();
            return;
        }
        QWidget::keyPressEvent(event);
    }

private:
    QPointer<Job> job;
    QLabel* title = nullptr;
    QProgressBar* bar = nullptr;
    QLabel* detail = nullptr;
};

JobStrip::JobStrip(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("jobStrip"));
    rows = new QVBoxLayout(this);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    hide();
}

void JobStrip::addJob(Job* job)
{
    // Only the finished signal removes a row, so a job that is no longer active must not get one.
    if (!job || !job->isActive())
        return;
    auto* row = new Row(job, this);
    rows->addWidget(row);
    show();
    connect(job, &Job::finished, row, [this, row] {
        // Escape or a click on the row had the focus there: give it back to the panel.
        const bool hadFocus = row->isAncestorOf(QApplication::focusWidget()) || row->hasFocus();
        row->hide();
        // Deleted later because this handler runs with the row as its context; removing it from
        // the layout at once keeps it out of the jobCount() below.
        row->deleteLater();
        rows->removeWidget(row);
        if (jobCount() == 0)
            hide();
        if (hadFocus && parentWidget())
            parentWidget()->setFocus(Qt::OtherFocusReason);
    });
}

int JobStrip::jobCount() const
{
    return rows->count();
}
