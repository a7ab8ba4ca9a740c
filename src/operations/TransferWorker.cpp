// SPDX-License-Identifier: GPL-3.0-or-later
#include "operations/TransferWorker.h"

#include "core/Localization.h"
#include "core/SaturatingMath.h"
#include "operations/FileCopy.h"
#include "operations/FileOperations.h"
#include "operations/JobControl.h"
#include "operations/Leftovers.h"
#include "operations/ProgressTracker.h"
#include "operations/Replacement.h"
#include "platform/CrashPoint.h"
#include "platform/FileIdentity.h"
#include "platform/NativePath.h"
#include "platform/Trash.h"

#include <QHash>
#include <QScopeGuard>
#include <QSet>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using Identity = FileIdentity::Identity;

// What one item's copy did, so that a move removes exactly that and nothing else.
struct CopyRecord
{
    // Identity is the device and inode seen while copying. removeSource compares it again before
    // deleting, because the path alone may by then name a different item.
    struct Entry
    {
        QByteArray path;
        Identity identity;
        bool folder = false;
    };
    QList<Entry> copied;       ///< source entries, contents before their folder
    QByteArray attributesLost; ///< the first item whose "user." attributes did not arrive
    // The errno that belongs to attributesLost; it means something only when that path is not
    // empty.
    int attributesError = 0;
    QByteArray metadataLost; ///< the first item whose owner, mode, times or ACLs did not
    int metadataError = 0;
};

namespace {

QString displayName(const QByteArray& path)
{
    return NativePath::display(NativePath::fileName(path));
}

// The text's first placeholder takes the item's name and the second the reason. The errno also
// becomes the error's code, which copyEntry reads to decide on a second look.
Error failure(const char16_t* key, const QByteArray& path, int errnum)
{
    return Error{errnum, L(key, displayName(path), Error::reason(errnum))};
}

Error copyFailure(const QByteArray& path, int errnum)
{
    return failure(u"„%@“ nelze zkopírovat: %@", path, errnum);
}

struct IdentityHash
{
    size_t operator()(const Identity& id) const
    {
        // Inode numbers are unique only within one device, so both parts go into the hash.
        return qHashMulti(0, quint64(id.device), quint64(id.inode));
    }
};

} // namespace

// Hard links stay hard links, also between two selected names of one file: source file ->
// its first copy, for the whole job (as cp -a keeps one map for all its arguments).
struct LinkMap
{
    std::unordered_map<Identity, QByteArray, IdentityHash> copies;

    /// A copy made under a hidden name has moved to its own.
    void relocate(const QByteArray& from, const QByteArray& to)
    {
        for (auto& [identity, copy] : copies)
            if (copy == from || copy.startsWith(from + '/'))
                copy = to + copy.mid(from.size());
    }
};

namespace {

struct CopyContext
{
    ProgressTracker& tracker;
    CopyRecord& record;
    LinkMap& links;
    /// A move removes each name once it arrived: the last name of a file has one link left
    /// and is still looked up, as mv does.
    bool moving = false;
    FileIdentity::WalkChain chain{};
};

/// Why a walk did not go into the folder at `path`, as the error of a copy.
std::optional<Error> walkRefusal(FileIdentity::WalkChain::Step step, const QByteArray& path)
{
    switch (step) {
    case FileIdentity::WalkChain::Step::entered:
        return std::nullopt;
    case FileIdentity::WalkChain::Step::loop:
        return Error{ELOOP,
                     L(u"„%@“ nelze zkopírovat: %@", displayName(path), L(u"složka obsahuje sama sebe"))};
    case FileIdentity::WalkChain::Step::tooDeep:
        break;
    }
    return Error{ELOOP, L(u"„%@“ nelze zkopírovat: %@", displayName(path),
                          L(u"složky jsou vnořené příliš hluboko (víc než %@ úrovní)",
                            FileIdentity::WalkChain::maxDepth))};
}

// Keeps only the first loss of each kind, so a folder with thousands of affected files yields at
// most two messages. A loss noted here does not stop the copy.
void note(CopyContext& context, const QByteArray& src, const FileCopy::Metadata& metadata)
{
    CopyRecord& r = context.record;
    if (metadata.userAttributes && r.attributesLost.isEmpty()) {
        r.attributesLost = src;
        r.attributesError = metadata.userAttributes;
    }
    if (const int err = metadata.firstOtherFailure(); err && r.metadataLost.isEmpty()) {
        r.metadataLost = src;
        r.metadataError = err;
    }
}

// Called only after the item's copy succeeded. Since a folder calls it after its children, the
// list comes out in an order in which removeSource can empty each folder before removing it.
void remember(CopyContext& context, const QByteArray& src, const struct stat& st)
{
    context.record.copied.append({src, Identity{st.st_dev, st.st_ino}, S_ISDIR(st.st_mode)});
}

// Declared ahead because copyFolder and copyEntry call each other for nested folders.
std::optional<Error> copyEntry(const QByteArray& src, const QByteArray& dst, unsigned char type,
                               CopyContext& context);

std::optional<Error> copyFolder(const QByteArray& src, const QByteArray& dst, const struct stat& st,
                                CopyContext& context)
{
    // A share's link back up its tree, or a bind mount of a folder inside itself, would
    // nest copies until paths or open files run out.
    if (std::optional<Error> refused = walkRefusal(context.chain.enter(st), src))
        return refused;
    const auto left = qScopeGuard([&] { context.chain.leave(); });
    // Writable by us until its contents are in; its own mode comes last.
    if (::mkdir(dst.constData(), 0700) != 0)
        return copyFailure(dst, errno);
    DIR* dir = ::opendir(src.constData());
    if (!dir)
        return copyFailure(src, errno);
    std::optional<Error> result;
    for (;;) {
        errno = 0;
        const dirent* entry = ::readdir(dir);
        if (!entry) {
            if (errno != 0)
                result = copyFailure(src, errno);
            break;
        }
        const char* name = entry->d_name;
        if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0)))
            continue;
        // Between files a cancelled job stops, a paused one waits.
        if (!JobControl::keepGoing()) {
            result = copyFailure(src, ECANCELED);
            break;
        }
        const QByteArray childName(name);
        result = copyEntry(src + '/' + childName, dst + '/' + childName, entry->d_type, context);
        if (result)
            break;
    }
    ::closedir(dir);
    if (!result) {
        note(context, src, FileCopy::copyMetadata(src, dst, st));
        remember(context, src, st);
    } else if (result->code == ECANCELED && JobControl::isCancelled()) {
        // A cancelled copy leaves no half folder; the folder is ours, made above.
        QByteArray failed;
        FileCopy::removeTree(dst, &failed);
    }
    return result;
}

// A file's last name may carry an inode number that was freed and given to a new file: the
// copy kept size and modification time, so a stranger shows itself.
bool sameContentAs(const struct stat& st, const QByteArray& copy)
{
    struct stat c;
    return ::lstat(copy.constData(), &c) == 0 && S_ISREG(c.st_mode) && c.st_size == st.st_size &&
           c.st_mtim.tv_sec == st.st_mtim.tv_sec && c.st_mtim.tv_nsec == st.st_mtim.tv_nsec;
}

std::optional<Error> copyRegular(const QByteArray& src, const QByteArray& dst, CopyContext& context)
{
    struct stat st;
    QByteArray earlierCopy;
    bool begun = false;
    const FileCopy::Result result = FileCopy::copyRegularFile(src, dst, [&](const struct stat& status) {
        st = status;
        if (st.st_nlink > 1 || (context.moving && !context.links.copies.empty())) {
            if (auto it = context.links.copies.find(Identity{st.st_dev, st.st_ino});
                it != context.links.copies.end() && (st.st_nlink > 1 || sameContentAs(st, it->second))) {
                earlierCopy = it->second;
                return false;
            }
        }
        context.tracker.beginFile(NativePath::display(dst), st.st_size);
        begun = true;
        crashPoint("copying");
        return true;
    });
    if (begun)
        context.tracker.endFile();
    if (result.skipped) {
        // Another name of a file already copied: the copy gets that name too.
        if (::link(earlierCopy.constData(), dst.constData()) == 0) {
            context.tracker.addDone(st.st_size);
            remember(context, src, st);
            return std::nullopt;
        }
        // The first copy is on another volume or gone meanwhile: this name gets its own copy.
        if (errno != EXDEV && errno != ENOENT && errno != EMLINK && errno != EPERM)
            return copyFailure(src, errno);
        context.links.copies.erase(Identity{st.st_dev, st.st_ino});
        return copyRegular(src, dst, context);
    }
    if (result.error != 0)
        return copyFailure(src, result.error);
    note(context, src, result.metadata);
    remember(context, src, st);
    if (st.st_nlink > 1)
        context.links.copies.emplace(Identity{st.st_dev, st.st_ino}, dst);
    return std::nullopt;
}

// `type` is only a hint from the directory listing. Callers starting a tree pass DT_UNKNOWN, which
// goes straight to lstat; so do entries whose file system gives no type.
std::optional<Error> copyEntry(const QByteArray& src, const QByteArray& dst, unsigned char type,
                               CopyContext& context)
{
    // The listing already says "regular file" for most entries: opening it checks that
    // again, so no separate look-up is needed.
    if (type == DT_REG) {
        auto result = copyRegular(src, dst, context);
        // Replaced by something else since it was listed: look again.
        if (!result || (result->code != ELOOP && result->code != EINVAL))
            return result;
    }
    struct stat st;
    // lstat looks at a symbolic link itself, so the link is copied and not what it points to.
    if (::lstat(src.constData(), &st) != 0)
        return copyFailure(src, errno);
    if (S_ISREG(st.st_mode))
        return copyRegular(src, dst, context);
    if (S_ISDIR(st.st_mode))
        return copyFolder(src, dst, st, context);
    FileCopy::Result result;
    if (S_ISLNK(st.st_mode)) {
        result = FileCopy::copyLink(src, dst, st);
    } else if (S_ISFIFO(st.st_mode)) {
        // Size 0 shows the name without changing the count, just as treeSize counts nothing for a
        // FIFO.
        context.tracker.beginFile(NativePath::display(dst), 0);
        result = FileCopy::copyFifo(src, dst, st);
        context.tracker.endFile();
    } else {
        // No system call failed here, so the code is 0 and the reason is given in words. Like
        // other errors, it ends the copy of the folder around it.
        return Error{
            0, L(u"„%@“ nelze zkopírovat: %@", displayName(src), L(u"sokety a zařízení nelze kopírovat"))};
    }
    if (result.error)
        return copyFailure(src, result.error);
    note(context, src, result.metadata);
    remember(context, src, st);
    return std::nullopt;
}

// Loops and trees deeper than the limit count nothing below it: the copy says why.
qint64 folderSize(int dirFd, FileIdentity::WalkChain& chain)
{
    struct stat self;
    if (::fstat(dirFd, &self) != 0 || chain.enter(self) != FileIdentity::WalkChain::Step::entered) {
        ::close(dirFd);
        return 0;
    }
    const auto left = qScopeGuard([&] { chain.leave(); });
    DIR* dir = ::fdopendir(dirFd);
    if (!dir) {
        ::close(dirFd);
        return 0;
    }
    qint64 total = 0;
    while (const dirent* entry = ::readdir(dir)) {
        const char* name = entry->d_name;
        if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0)))
            continue;
        if (entry->d_type == DT_LNK)
            continue;
        if (entry->d_type == DT_DIR) {
            const int child = ::openat(::dirfd(dir), name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (child >= 0)
                total = saturatingAdd(total, folderSize(child, chain));
            continue;
        }
        struct stat st;
        if (::fstatat(::dirfd(dir), name, &st, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        if (S_ISREG(st.st_mode)) {
            total = saturatingAdd(total, st.st_size);
        } else if (S_ISDIR(st.st_mode)) {
            const int child = ::openat(::dirfd(dir), name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (child >= 0)
                total = saturatingAdd(total, folderSize(child, chain));
        }
    }
    ::closedir(dir);
    return total;
}

// A rename can carry the item: one device, and one mount (a bind mount of the same device
// refuses renames across with EXDEV).
bool onSameVolume(const QByteArray& src, const QByteArray& dst)
{
    struct statx s;
    struct statx d;
    const QByteArray dstFolder = FileIdentity::folderOf(dst);
    if (::statx(AT_FDCWD, src.constData(), AT_SYMLINK_NOFOLLOW, STATX_MNT_ID, &s) != 0 ||
        ::statx(AT_FDCWD, dstFolder.constData(), 0, STATX_MNT_ID, &d) != 0)
        return false;
    if (s.stx_dev_major != d.stx_dev_major || s.stx_dev_minor != d.stx_dev_minor)
        return false;
    return !(s.stx_mask & STATX_MNT_ID) || !(d.stx_mask & STATX_MNT_ID) || s.stx_mnt_id == d.stx_mnt_id;
}

} // namespace

struct TransferJob::Item
{
    QByteArray src;
    QByteArray dst;
    bool replace = false;
    // False until the first proceed() has measured the job; it is true only for moves.
    bool sameVolume = false;
};

// A replacement waiting for the user's word: the new item is complete (or, for a move within
// one volume, still the source) and the old one untouched.
struct TransferJob::Waiting
{
    qsizetype item = 0;
    ReplaceStep::Staged staged;
    CopyRecord record;
    RefusedTrash refusal;
    std::optional<RefusedTrashChoice> answer;
};

TransferJob::TransferJob(const QList<TransferStep>& steps, TransferOperation operation,
                         ProgressTracker& tracker)
    : operation(operation), tracker(tracker), links(std::make_unique<LinkMap>())
{
    items.reserve(steps.size());
    for (const TransferStep& step : steps)
        items.append(std::make_shared<Item>(Item{step.src, step.dst, step.replace, false}));
}

TransferJob::~TransferJob() = default;

std::optional<TransferJob::RefusedTrash> TransferJob::proceed()
{
    if (!measured) {
        measured = true;
        // What a crash left in the destination folders goes first, so it cannot be taken
        // for the user's items.
        Leftovers::Report report;
        QSet<QByteArray> folders;
        for (const auto& item : items)
            folders.insert(FileIdentity::folderOf(item->dst));
        for (const QByteArray& folder : folders)
            Leftovers::cleanFolder(folder, report);
        errorList += Leftovers::describe(report);
        qint64 total = 0;
        for (const auto& item : items) {
            // Moves within one volume are renames and cost no bytes.
            item->sameVolume = operation == TransferOperation::move && onSameVolume(item->src, item->dst);
            if (!item->sameVolume)
                total = saturatingAdd(total, TransferWorker::treeSize(item->src));
        }
        tracker.setTotal(total);
    }
    if (waiting) {
        if (!waiting->answer)
            return waiting->refusal;
        finishReplacement(*waiting, *waiting->answer);
        waiting.reset();
        ++next;
    }
    for (; next < items.size(); ++next) {
        if (!JobControl::keepGoing())
            return std::nullopt;
        if (auto refusal = runStep(next))
            return refusal;
    }
    return std::nullopt;
}

// Only records the choice; the disk work happens in the next proceed(). Without a waiting
// replacement the call has no effect.
void TransferJob::answer(RefusedTrashChoice choice)
{
    if (waiting)
        waiting->answer = choice;
}

bool TransferJob::copyInto(const QByteArray& src, const QByteArray& dst, CopyRecord& record)
{
    CopyContext context{tracker, record, *links, operation == TransferOperation::move};
    if (auto error = copyEntry(src, dst, DT_UNKNOWN, context)) {
        // Cancelling is the user's word, not a failure to report.
        if (error->code != ECANCELED || !JobControl::isCancelled())
            errorList.append(*error);
        return false;
    }
    // Tags are the user's data: losing them is an error like losing content. Mode, owner
    // and dates are reported, and a move goes on, as mv does.
    if (!record.attributesLost.isEmpty())
        errorList.append(Error{record.attributesError,
                               L(u"Štítky a další rozšířené atributy položky „%@“ nelze zkopírovat: %@",
                                 displayName(record.attributesLost), Error::reason(record.attributesError))});
    if (!record.metadataLost.isEmpty())
        errorList.append(Error{record.metadataError,
                               L(u"Oprávnění, vlastníka nebo data položky „%@“ nelze zachovat: %@",
                                 displayName(record.metadataLost), Error::reason(record.metadataError))});
    return true;
}

// Goes through the record in copy order, contents before folders, so rmdir finds each folder empty
// unless something was left behind or added.
void TransferJob::removeSource(const CopyRecord& record)
{
    // The source stays whole unless all of its data arrived.
    if (!record.attributesLost.isEmpty())
        return;
    // Only what was copied goes; whatever appeared in a folder meanwhile keeps it. One error
    // says so: the folders above it are not empty either.
    bool reported = false;
    for (const CopyRecord::Entry& entry : record.copied) {
        struct stat st;
        // An item that is gone, or whose path now leads to another inode, was not the one copied
        // and is left alone.
        if (::lstat(entry.path.constData(), &st) != 0 || !(Identity{st.st_dev, st.st_ino} == entry.identity))
            continue;
        // After the first reported failure the remaining entries are still tried, but further
        // failures stay silent.
        if ((entry.folder ? ::rmdir(entry.path.constData()) : ::unlink(entry.path.constData())) == 0 ||
            reported)
            continue;
        reported = true;
        // Saved at once, because the calls that build the message may change errno.
        const int err = errno;
        // POSIX allows either code when rmdir meets a folder that is not empty.
        if (err == ENOTEMPTY || err == EEXIST)
            errorList.append(Error{err, L(u"Složka „%@“ zůstala na původním místě, protože obsahuje položky, "
                                          u"které se nepřesunuly.",
                                          displayName(entry.path))});
        else
            errorList.append(failure(u"„%@“ nelze smazat: %@", entry.path, err));
    }
}

std::optional<TransferJob::RefusedTrash> TransferJob::runStep(qsizetype index)
{
    const Item& item = *items[index];
    if (FileIdentity::landsInsideItself(item.src, FileIdentity::folderOf(item.dst))) {
        errorList.append(Error{EINVAL, L(u"Složku „%@“ nelze vložit samu do sebe.", displayName(item.src))});
        return std::nullopt;
    }
    if (!item.replace) {
        if (item.sameVolume) {
            const int err = FileIdentity::renameNoReplace(item.src, item.dst);
            if (err == 0) {
                placed.append({item.src, item.dst});
                return std::nullopt;
            }
            // The same device through two mounts cannot be renamed across: copy instead.
            if (err != EXDEV) {
                errorList.append(failure(u"„%@“ nelze přesunout: %@", item.src, err));
                return std::nullopt;
            }
        }
        CopyRecord record;
        if (copyInto(item.src, item.dst, record)) {
            placed.append({item.src, item.dst});
            if (operation == TransferOperation::move)
                removeSource(record);
        }
        return std::nullopt;
    }

    // Replacing the folder that holds the source would take the source with it.
    if (FileIdentity::isWithin(FileIdentity::folderOf(item.src), item.dst)) {
        errorList.append(Error{
            EINVAL, L(u"„%@“ nelze nahradit, protože obsahuje přenášenou položku.", displayName(item.dst))});
        return std::nullopt;
    }
    // The old item stays where it is until its replacement is complete beside it; a move
    // within one volume keeps its source in place until the old item has gone.
    Waiting state;
    state.item = index;
    if (item.sameVolume) {
        state.staged = ReplaceStep::Staged{item.src, item.dst, true};
    } else if (auto staged = stage(item, state.record)) {
        state.staged = *staged;
    } else {
        return std::nullopt;
    }
    QByteArray placed;
    if (auto refused = ReplaceStep::replace(state.staged, errorList, &placed)) {
        // Never deleted for good without the user's word: ask, and wait.
        state.refusal = RefusedTrash{displayName(item.dst), Trash::refusalReason(*refused)};
        waiting = std::make_unique<Waiting>(std::move(state));
        return waiting->refusal;
    }
    finishPlacing(state, placed);
    return std::nullopt;
}

std::optional<ReplaceStep::Staged> TransferJob::stage(const Item& item, CopyRecord& record)
{
    const QByteArray part = Staging::partPath(FileIdentity::folderOf(item.dst));
    if (!copyInto(item.src, part, record)) {
        QByteArray failed;
        FileCopy::removeTree(part, &failed);
        return std::nullopt;
    }
    crashPoint("copied");
    int err = 0;
    const std::optional<QByteArray> complete = Staging::markComplete(part, item.dst, &err);
    if (!complete) {
        errorList.append(failure(u"„%@“ nelze zkopírovat: %@", item.src, err));
        QByteArray failed;
        FileCopy::removeTree(part, &failed);
        return std::nullopt;
    }
    links->relocate(part, *complete);
    crashPoint("complete");
    return ReplaceStep::Staged{*complete, item.dst, false};
}

void TransferJob::finishPlacing(const Waiting& state, const QByteArray& at)
{
    if (at.isEmpty())
        return;
    placed.append({items[state.item]->src, at});
    if (!state.staged.isSource) {
        links->relocate(state.staged.item, at);
        crashPoint("placed");
        if (operation == TransferOperation::move)
            removeSource(state.record);
    }
}

void TransferJob::finishReplacement(Waiting& state, RefusedTrashChoice choice)
{
    QByteArray placed;
    ReplaceStep::answer(state.staged, choice, automaticKeepBoth, errorList, &placed);
    finishPlacing(state, placed);
}

namespace TransferWorker {

std::optional<Error> copyTree(const QByteArray& src, const QByteArray& dst, ProgressTracker& tracker)
{
    CopyRecord record;
    LinkMap links;
    CopyContext context{tracker, record, links};
    return copyEntry(src, dst, DT_UNKNOWN, context);
}

qint64 treeSize(const QByteArray& path)
{
    struct stat st;
    if (::lstat(path.constData(), &st) != 0)
        return 0;
    if (S_ISREG(st.st_mode))
        return st.st_size;
    if (!S_ISDIR(st.st_mode))
        return 0;
    const int fd = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    FileIdentity::WalkChain chain;
    return fd < 0 ? 0 : folderSize(fd, chain);
}

// Drives a job without anyone to ask: each refusal is answered with "keep both" and the next
// proceed() finishes that step, until no refusal comes back.
QList<Error> run(const QList<TransferStep>& steps, TransferOperation operation, ProgressTracker& tracker)
{
    TransferJob job(steps, operation, tracker);
    job.keepBothWhenTrashRefuses();
    while (job.proceed())
        job.answer(RefusedTrashChoice::keepBoth);
    return job.errors();
}

} // namespace TransferWorker
