// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/Error.h"
#include "platform/Prompt.h"

#include <QByteArray>
#include <QList>

#include <optional>

class ProgressTracker;

/// Copy or move.
enum class TransferOperation
{
    move,
    copy
};

/// One planned item of a transfer.
struct TransferStep
{
    QByteArray src;       ///< the source item (native path: the file system's bytes)
    QByteArray dst;       ///< the path it has afterwards, inside the destination folder
    bool replace = false; ///< an item at dst goes to the Trash just before the step runs

    bool operator==(const TransferStep&) const = default;
};

/// The executing half of a transfer; runs on a pool thread and never touches the GUI.
namespace TransferWorker {

/// Runs the steps one after another: measures the bytes first, then sends replaced items
/// to the Trash and copies or moves each item. One error per failed step, in step order;
/// nothing is rolled back.
QList<Error> run(const QList<TransferStep>& steps, TransferOperation operation, ProgressTracker& tracker);

/// Copies an item and everything inside it to `dst`, which must not exist. Links are
/// copied as links; folders get their own metadata after their contents. Stops at the
/// first failure, leaving what was copied so far.
std::optional<Error> copyTree(const QByteArray& src, const QByteArray& dst, ProgressTracker& tracker);

/// Bytes of all regular files at and under `url`; links count nothing, unreadable parts
/// are passed over.
qint64 treeSize(const QByteArray& path);

} // namespace TransferWorker
