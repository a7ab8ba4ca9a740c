// SPDX-License-Identifier: GPL-3.0-or-later
#include "operations/Leftovers.h"

#include "core/Localization.h"
#include "operations/FileCopy.h"
#include "platform/FileIdentity.h"
#include "platform/NativePath.h"
#include "platform/Trash.h"

#include <QDir>
#include <QFile>
#include <QMutex>
#include <QSet>
#include <QStandardPaths>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// When this process started, as the wall clock said: leftovers must be older.
const timespec processStart = [] {
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    return now;
}();

bool olderThanThisProcess(const struct stat& st)
{
    return st.st_ctim.tv_sec < processStart.tv_sec ||
           (st.st_ctim.tv_sec == processStart.tv_sec && st.st_ctim.tv_nsec < processStart.tv_nsec);
}

// A process's start in clock ticks since boot (field 22 of /proc/<pid>/stat).
std::optional<qint64> startTicks(pid_t pid)
{
    QFile file(u"/proc/%1/stat"_qs.arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray stat = file.readAll();
    // The command name may hold spaces and parentheses: count from the last ")".
    const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 20)
        return std::nullopt;
    bool ok = false;
    const qint64 ticks = fields.at(19).toLongLong(&ok);
    return ok ? std::optional<qint64>(ticks) : std::nullopt;
}

qint64 bootTime()
{
    QFile file(u"/proc/stat"_qs);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : file.readAll().split('\n'))
        if (line.startsWith("btime "))
            return line.mid(6).trimmed().toLongLong();
    return 0;
}

// The process `pid` still runs and may be the one that made an item changed at `changed`
// (it started before then: a process that took over the id later is not its owner).
bool ownerRuns(pid_t pid, const struct stat& item)
{
    if (pid == ::getpid())
        return true;
    const std::optional<qint64> ticks = startTicks(pid);
    if (!ticks)
        return false;
    static const qint64 boot = bootTime();
    static const long perSecond = ::sysconf(_SC_CLK_TCK);
    const qint64 started = boot + *ticks / std::max(perSecond, 1L);
    // The boot time is known to the second: a margin keeps a running owner safe.
    return started <= qint64(item.st_ctim.tv_sec) + 2;
}

// "<pid>-<16 hex digits>" and what follows it; the pid, or 0 when the text is not one.
pid_t parseOwner(const QByteArray& text, QByteArray* rest)
{
    const qsizetype dash = text.indexOf('-');
    if (dash <= 0 || text.size() < dash + 17)
        return 0;
    bool ok = false;
    const int pid = text.left(dash).toInt(&ok);
    if (!ok || pid <= 0)
        return 0;
    for (qsizetype i = dash + 1; i < dash + 17; ++i)
        if (!std::isxdigit(uchar(text.at(i))))
            return 0;
    *rest = text.mid(dash + 17);
    return pid;
}

QString registryFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + u"/Tandro/staging"_qs;
}

QByteArray registryName(pid_t pid, qint64 ticks)
{
    return QByteArray::number(pid) + '-' + QByteArray::number(ticks);
}

} // namespace

namespace Leftovers {

void Report::add(const Report& other)
{
    restored += other.restored;
    removed += other.removed;
    records += other.records;
}

void cleanFolder(const QByteArray& folder, Report& report)
{
    DIR* dir = ::opendir(folder.constData());
    if (!dir)
        return;
    QList<QByteArray> names;
    while (const dirent* entry = ::readdir(dir))
        if (std::strncmp(entry->d_name, ".tandro-", 8) == 0)
            names.append(QByteArray(entry->d_name));
    ::closedir(dir);

    for (const QByteArray& name : names) {
        const bool partial = name.startsWith(partPrefix);
        const bool complete = name.startsWith(completePrefix);
        if (!partial && !complete)
            continue;
        QByteArray rest;
        const pid_t owner =
            parseOwner(name.mid(partial ? sizeof(partPrefix) - 1 : sizeof(completePrefix) - 1), &rest);
        // A complete item names its target after one more "-".
        if (owner == 0 || (partial && !rest.isEmpty()) ||
            (complete && (rest.size() < 2 || rest.at(0) != '-')))
            continue;
        const QByteArray path = NativePath::child(folder, name);
        struct stat st;
        if (::lstat(path.constData(), &st) != 0 || st.st_uid != ::geteuid() || !olderThanThisProcess(st) ||
            ownerRuns(owner, st))
            continue;
        if (complete) {
            const QByteArray target = NativePath::child(folder, rest.mid(1));
            if (!FileIdentity::exists(target) && FileIdentity::renameNoReplace(path, target) == 0) {
                report.restored.append(NativePath::display(target));
                continue;
            }
        }
        // Partial, or its name holds an item again (the old one never left, or the user's
        // answer was to keep the old one): the new item's source still has it.
        QByteArray failed;
        if (FileCopy::removeTree(path, &failed) == 0)
            ++report.removed;
    }
}

void cleanTrash(const QByteArray& trashFolder, Report& report)
{
    const QByteArray info = trashFolder + "/info";
    DIR* dir = ::opendir(info.constData());
    if (!dir)
        return;
    QList<QByteArray> records;
    while (const dirent* entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (name.endsWith(".trashinfo") && name.size() > 10)
            records.append(name);
    }
    ::closedir(dir);
    for (const QByteArray& record : records) {
        const QByteArray item = trashFolder + "/files/" + record.chopped(10);
        const QByteArray path = info + '/' + record;
        struct stat st;
        // A record is written just before its item moves in: a young one may be on its way.
        if (FileIdentity::exists(item) || ::lstat(path.constData(), &st) != 0 || !S_ISREG(st.st_mode) ||
            st.st_uid != ::geteuid() || !olderThanThisProcess(st))
            continue;
        if (::unlink(path.constData()) == 0)
            ++report.records;
    }
}

Report cleanAtStart()
{
    Report report;
    QSet<QByteArray> trashes{QFile::encodeName(Trash::homeTrash())};
    const QString registry = registryFolder();
    const QStringList entries = QDir(registry).entryList(QDir::Files | QDir::Hidden);
    for (const QString& entry : entries) {
        const QByteArray name = QFile::encodeName(entry);
        const qsizetype dash = name.indexOf('-');
        const pid_t pid = pid_t(name.left(dash).toInt());
        const QByteArray path = QFile::encodeName(registry + u'/' + entry);
        struct stat st;
        if (dash <= 0 || pid <= 0 || ::lstat(path.constData(), &st) != 0 || !olderThanThisProcess(st))
            continue;
        // Still running: its items are in use.
        if (const auto ticks = startTicks(pid); ticks && registryName(pid, *ticks) == name)
            continue;
        QFile file(QFile::decodeName(path));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray& line : file.readAll().split('\n')) {
            if (line.isEmpty())
                continue;
            const QByteArray folder = QByteArray::fromPercentEncoding(line);
            cleanFolder(folder, report);
            for (const QByteArray& trash : Trash::trashFoldersFor(folder))
                trashes.insert(trash);
        }
        file.close();
        ::unlink(path.constData());
    }
    for (const QByteArray& trash : trashes)
        cleanTrash(trash, report);
    return report;
}

void noteFolder(const QByteArray& folder)
{
    static QMutex mutex;
    static QSet<QByteArray> noted;
    const QMutexLocker lock(&mutex);
    if (noted.contains(folder))
        return;
    noted.insert(folder);
    const QString registry = registryFolder();
    QDir().mkpath(registry);
    const QByteArray path =
        QFile::encodeName(registry) + '/' + registryName(::getpid(), startTicks(::getpid()).value_or(0));
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    const QByteArray line = folder.toPercentEncoding("/") + '\n';
    [[maybe_unused]] const ssize_t written = ::write(fd, line.constData(), size_t(line.size()));
    ::close(fd);
}

QList<Error> describe(const Report& report)
{
    QList<Error> messages;
    for (const QString& path : report.restored)
        messages.append(Error::withMessage(
            L(u"Položka „%@“ zůstala po přerušené operaci skrytá a byla vrácena na své místo.", path)));
    if (report.removed + report.records > 0)
        messages.append(Error::withMessage(L(u"Po přerušené operaci byly odstraněny nedokončené položky: %@",
                                             qint64(report.removed + report.records))));
    return messages;
}

} // namespace Leftovers
