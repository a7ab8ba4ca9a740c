// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QWidget>

class Job;
class QVBoxLayout;

/// The jobs a panel reads from or writes to, at its bottom: one compact row each with the
/// title, a bar, the estimate and a Cancel button; Escape on a row cancels its job. Hidden
/// while there is none; a row goes when its job ends.
class JobStrip : public QWidget
{
    Q_OBJECT
public:
    explicit JobStrip(QWidget* parent = nullptr);

    void addJob(Job* job);
    int jobCount() const;

private:
    class Row;
    QVBoxLayout* rows = nullptr;
};
