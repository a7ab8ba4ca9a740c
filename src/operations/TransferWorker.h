// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/Error.h"
#include "platform/Prompt.h"

#include <QByteArray>
#include <QList>
#include <QPair>

#include <memory>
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

struct CopyRecord;
struct LinkMap;
namespace ReplaceStep {
struct Staged;
}

/// The executing half of a transfer, in pieces on pool threads; never touches the GUI.
/// Replacements keep the order of Replacement.h. The job stops when the Trash refuses an
/// item that a replacement is to put there, until the user said what to do (the new item
/// then waits, complete, under a hidden name beside it, or as the source of a move).
class TransferJob
{
public:
    struct RefusedTrash
    {
        QString name;   ///< the old item's name
        QString reason; ///< why the Trash refused it
    };

    TransferJob(const QList<TransferStep>& steps, TransferOperation operation, ProgressTracker& tracker);
    ~TransferJob();

    /// Runs the next steps (measuring the bytes first); returns at the end, or with the
    /// Trash's refusal when a question must be answered before it goes on.
    std::optional<RefusedTrash> proceed();
    /// The answer to the last refusal; the next proceed() carries it out.
    void answer(RefusedTrashChoice choice);
    /// A Keep Both answer given without the user (no one to ask) is reported as an error.
    void keepBothWhenTrashRefuses() { automaticKeepBoth = true; }
    /// One or more errors per failed step, in step order.
    const QList<Error>& errors() const { return errorList; }
    /// (source, where its item went) for each step that placed it, which is not always the
    /// planned name: a name taken meanwhile, or Keep Both when the Trash refused.
    const QList<QPair<QByteArray, QByteArray>>& placedItems() const { return placed; }

private:
    struct Item;
    struct Waiting;

    std::optional<RefusedTrash> runStep(qsizetype index);
    bool copyInto(const QByteArray& src, const QByteArray& dst, CopyRecord& record);
    void removeSource(const CopyRecord& record);
    std::optional<ReplaceStep::Staged> stage(const Item& item, CopyRecord& record);
    void finishPlacing(const Waiting& state, const QByteArray& at);
    void finishReplacement(Waiting& state, RefusedTrashChoice choice);

    QList<std::shared_ptr<Item>> items;
    TransferOperation operation;
    ProgressTracker& tracker;
    QList<Error> errorList;
    QList<QPair<QByteArray, QByteArray>> placed;
    qsizetype next = 0;
    bool measured = false;
    bool automaticKeepBoth = false;
    std::unique_ptr<Waiting> waiting;
    std::unique_ptr<LinkMap> links;
};

namespace TransferWorker {

/// Runs a whole job without a user: a replacement the Trash refuses keeps both items and
/// says so in an error. Nothing is rolled back.
QList<Error> run(const QList<TransferStep>& steps, TransferOperation operation, ProgressTracker& tracker);

/// Copies an item and everything inside it to `dst`, which must not exist. Links are
/// copied as links; folders get their own metadata after their contents. Stops at the
/// first failure, leaving what was copied so far.
std::optional<Error> copyTree(const QByteArray& src, const QByteArray& dst, ProgressTracker& tracker);

/// Bytes of all regular files at and under `url`; links count nothing, unreadable parts
/// are passed over.
qint64 treeSize(const QByteArray& path);

} // namespace TransferWorker
