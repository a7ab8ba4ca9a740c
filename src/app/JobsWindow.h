// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QWidget>

class Job;
class QPushButton;
class QTreeWidget;

/// Every job of the program in queue order, with its progress: pause or resume, cancel,
/// and a waiting job moved up or down the queue. One window for the whole program.
class JobsWindow : public QWidget
{
    Q_OBJECT
public:
    static JobsWindow& shared();
    void showWindow();

    QTreeWidget* list() const { return table; }
    /// The job of the selected row.
    Job* selectedJob() const;

private:
    JobsWindow();
    void rebuild();
    void updateButtons();

    QTreeWidget* table = nullptr;
    QPushButton* pauseButton = nullptr;
    QPushButton* cancelButton = nullptr;
    QPushButton* upButton = nullptr;
    QPushButton* downButton = nullptr;
};
