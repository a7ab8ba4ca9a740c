// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/Volumes.h"

#include "core/Localization.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QSet>
#include <QUrl>

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QPointer>
#include <QTimer>

#include <blkid/blkid.h>
#include <gio/gio.h>

#include <sys/statvfs.h>

#include <cstdlib>
#include <memory>

namespace Volumes {

namespace {

// mountinfo escapes space, tab, newline and backslash as three octal digits.
QString unescapeOctal(const QByteArray& field)
{
    // Bytes are collected first and decoded once at the end, so a multi-byte character in a name
    // is decoded whole.
    QByteArray out;
    out.reserve(field.size());
    for (qsizetype i = 0; i < field.size(); ++i) {
        // In "My\040Disk" the backslash is at 2, "040" read in base 8 gives 32, a space, and i
        // ends on the last digit so the loop goes on at "D". Three characters must follow the
        // backslash; a shorter or non-octal sequence is kept as it stands.
        if (field[i] == '\\' && i + 3 < field.size()) {
            bool ok = false;
            const int value = field.mid(i + 1, 3).toInt(&ok, 8);
            if (ok) {
                out.append(static_cast<char>(value));
                i += 3;
                continue;
            }
        }
        out.append(field[i]);
    }
    return QFile::decodeName(out);
}

// udev escapes label characters as \xHH.
QString unescapeHex(const QString& name)
{
    QByteArray raw = QFile::encodeName(name);
    QByteArray out;
    for (qsizetype i = 0; i < raw.size(); ++i) {
        // The skip of 3 covers the x and both digits: "\x20" becomes one space. Anything that does
        // not parse as hex stays literal.
        if (raw[i] == '\\' && i + 3 < raw.size() && raw[i + 1] == 'x') {
            bool ok = false;
            const int value = raw.mid(i + 2, 2).toInt(&ok, 16);
            if (ok) {
                out.append(static_cast<char>(value));
                i += 3;
                continue;
            }
        }
        out.append(raw[i]);
    }
    // Decoding waits until all escapes are bytes again, since one character may span several:
    // "\xc3\xa9" is a single é.
    return QString::fromUtf8(out);
}

// Matches the whole type name, so a FUSE file system missing from the set counts as not network,
// though parseMountInfo still lists it by its "fuse" prefix.
bool isNetworkType(const QByteArray& type)
{
    static const QSet<QByteArray> network{
        "cifs",      "smb3",         "smbfs",       "nfs",         "nfs4",           "ncpfs",
        "afs",       "9p",           "ceph",        "glusterfs",   "davfs",          "fuse.sshfs",
        "sshfs",     "fuse.davfs",   "fuse.davfs2", "fuse.rclone", "fuse.curlftpfs", "fuse.gvfsd-fuse",
        "fuse.s3fs", "fuse.smbnetfs"};
    return network.contains(type);
}

// parseMountInfo asks this before it looks at the source, so "fuse.gvfsd-fuse", present in both
// sets, is left out unless mounted at "/".
bool isSystemType(const QByteArray& type)
{
    static const QSet<QByteArray> system{
        "proc",        "sysfs",      "devtmpfs", "devpts",     "tmpfs",       "ramfs",
        "overlay",     "cgroup",     "cgroup2",  "mqueue",     "hugetlbfs",   "debugfs",
        "tracefs",     "securityfs", "pstore",   "bpf",        "configfs",    "fusectl",
        "binfmt_misc", "autofs",     "efivarfs", "rpc_pipefs", "nsfs",        "squashfs",
        "selinuxfs",   "nfsd",       "none",     "rootfs",     "fuse.portal", "fuse.gvfsd-fuse",
        "fuse.lxcfs",  "aufs",       "shiftfs",  "zram"};
    return system.contains(type);
}

// The added slash keeps "/runtime" from counting as under "/run". With "/" as the folder it would
// look for "//", so holding tests the root separately.
bool isUnder(const QString& path, const QString& folder)
{
    return path == folder || path.startsWith(folder + QLatin1Char('/'));
}

// Decides by location alone, for mounts whose type would otherwise let them through, such as a
// real partition on "/boot".
bool isSystemPlace(const QString& mountPoint)
{
    // Everything under "/run" is settled here: "/run/media/user/disk" is no system place,
    // "/run/lock" is one. The hidden-folder test below is not reached for either.
    if (isUnder(mountPoint, QStringLiteral("/run")))
        return !isUnder(mountPoint, QStringLiteral("/run/media"));
    for (const char* place : {"/proc", "/sys", "/dev", "/boot", "/snap", "/var/lib/docker", "/var/snap"})
        if (isUnder(mountPoint, QLatin1String(place)))
            return true;
    // Hidden folders hold mounts the user does not browse to.
    for (const QString& part : mountPoint.split(QLatin1Char('/'), Qt::SkipEmptyParts))
        if (part.startsWith(QLatin1Char('.')))
            return true;
    return false;
}

// Without udev's /dev/disk/by-label (a container, a minimal system), libblkid reads the
// label from the device itself where it may.
QString probedLabel(const QString& device)
{
    blkid_cache cache = nullptr;
    if (blkid_get_cache(&cache, nullptr) != 0)
        return QString();
    QString label;
    // libblkid hands back an allocated string, which must go to free; null means the device has no
    // label or could not be read.
    if (char* value = blkid_get_tag_value(cache, "LABEL", QFile::encodeName(device).constData())) {
        label = QString::fromUtf8(value);
        free(value);
    }
    blkid_put_cache(cache);
    return label;
}

// Maps each device's real path to its decoded label, so a lookup must use the canonical path too.
QHash<QString, QString> labelsByDevice()
{
    QHash<QString, QString> labels;
    const QDir dir(QStringLiteral("/dev/disk/by-label"));
    // The links lead to device nodes, which QDir lists only with the System flag.
    for (const QFileInfo& link : dir.entryInfoList(QDir::System | QDir::Files | QDir::NoDotAndDotDot)) {
        // A link whose device is gone resolves to an empty path and is skipped.
        const QString target = link.canonicalFilePath();
        if (!target.isEmpty())
            labels.insert(target, unescapeHex(link.fileName()));
    }
    return labels;
}

} // namespace

// Each line is split, filtered and turned into a Volume, with the name chosen in order from label,
// last path component and the mount point itself. Lines that do not fit the format are skipped, so
// the empty piece after the last newline does no harm.
QList<Volume> parseMountInfo(const QByteArray& mountInfo)
{
    QList<Volume> volumes;
    QHash<QString, QString> labels;
    bool labelsRead = false;
    for (const QByteArray& line : mountInfo.split('\n')) {
        const QList<QByteArray> fields = line.split(' ');
        // A varying number of optional fields stands before the "-", so type and source are
        // counted from it. In "36 35 8:1 / /data rw shared:1 - ext4 /dev/sda1 rw" the dash is at
        // 7, the type at 8 and the source at 9.
        const qsizetype dash = fields.indexOf("-");
        // Six fixed fields come before the dash, so it cannot be earlier than 6. A line without
        // one gives -1 and fails the same test.
        if (fields.size() < 7 || dash < 6 || dash + 2 >= fields.size())
            continue;
        const QString root = unescapeOctal(fields[3]);
        const QString mountPoint = unescapeOctal(fields[4]);
        const QByteArray type = fields[dash + 1];
        const QString source = unescapeOctal(fields[dash + 2]);

        // The root is exempt from every filter below, so it is listed even when it is an overlay,
        // as in a container.
        const bool isRoot = mountPoint == QLatin1String("/");
        if (!isRoot) {
            if (isSystemType(type) || isSystemPlace(mountPoint))
                continue;
            // The type test has to come first: a squashfs image on a loop device also has a
            // "/dev/" source and would pass here.
            const bool blockDevice = source.startsWith(QLatin1String("/dev/"));
            if (!blockDevice && !isNetworkType(type) && !type.startsWith("fuse"))
                continue;
        }

        Volume volume;
        volume.mountPoint = mountPoint;
        volume.isNetwork = isNetworkType(type);
        // A bind mount shows a folder, not the whole device: the label would mislead.
        if (root == QLatin1String("/") && source.startsWith(QLatin1String("/dev/"))) {
            // The label folder is read at most once per call, and not at all when no mount needs a
            // label.
            if (!labelsRead) {
                labels = labelsByDevice();
                labelsRead = true;
            }
            // The source may itself be a link, for example "/dev/mapper/data" to "/dev/dm-0",
            // while the labels are keyed by the real path. If it does not resolve, the source is
            // used as written.
            const QString device = QFileInfo(source).canonicalFilePath();
            volume.name = labels.value(device.isEmpty() ? source : device);
            // Probing is tried only when the whole table is empty; with udev's labels at hand, a
            // volume missing from them simply has no label.
            if (volume.name.isEmpty() && labels.isEmpty())
                volume.name = probedLabel(device.isEmpty() ? source : device);
        }
        // "/media/usb" becomes "usb".
        if (volume.name.isEmpty())
            volume.name = QFileInfo(mountPoint).fileName();
        // "/" has no last component, so it is named by its own path.
        if (volume.name.isEmpty())
            volume.name = mountPoint;

        // A later mount on the same point hides the earlier one.
        auto same = std::find_if(volumes.begin(), volumes.end(),
                                 [&](const Volume& v) { return v.mountPoint == mountPoint; });
        // The replacement takes the earlier entry's position, so mount points stay unique in the
        // list and holding can rely on that.
        if (same != volumes.end())
            *same = volume;
        else
            volumes.append(volume);
    }
    return volumes;
}

// An unreadable mount table gives an empty list, the same as no volumes.
QList<Volume> mounted(bool readCapacities)
{
    QFile file(QStringLiteral("/proc/self/mountinfo"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QList<Volume> volumes = parseMountInfo(file.readAll());
    // statvfs can block on a network mount that does not answer; passing false avoids touching the
    // volumes for their size.
    if (readCapacities)
        for (Volume& volume : volumes)
            volume.capacity = capacity(volume.mountPoint);
    return volumes;
}

std::optional<qint64> capacity(const QString& mountPoint)
{
    struct statvfs fs;
    if (::statvfs(QFile::encodeName(mountPoint).constData(), &fs) != 0)
        return std::nullopt;
    // f_blocks counts units of f_frsize. Both are widened before multiplying so the product is
    // made in 64 bits: 262144000 blocks of 4096 bytes give 1073741824000.
    return static_cast<qint64>(fs.f_blocks) * static_cast<qint64>(fs.f_frsize);
}

// Compares path text only: "." and ".." are cleaned away, symbolic links are not followed, and the
// path need not exist. The returned volume has no capacity.
std::optional<Volume> holding(const QString& path)
{
    std::optional<Volume> best;
    const QString clean = QDir::cleanPath(path);
    QFile file(QStringLiteral("/proc/self/mountinfo"));
    if (!file.open(QIODevice::ReadOnly))
        return best;
    // For "/data/photos/a.jpg" with "/" and "/data" mounted, both match and "/data" wins, 5
    // characters against 1. A path on a filtered mount, such as "/proc/1", falls to "/".
    for (const Volume& volume : parseMountInfo(file.readAll()))
        if ((volume.mountPoint == QLatin1String("/") || isUnder(clean, volume.mountPoint)) &&
            (!best || volume.mountPoint.size() > best->mountPoint.size()))
            best = volume;
    return best;
}

std::optional<QString> networkFolder()
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (runtime.isEmpty())
        return std::nullopt;
    const QString gvfs = runtime + QStringLiteral("/gvfs");
    if (!QFileInfo::exists(gvfs))
        return std::nullopt;
    return gvfs;
}

namespace {

/// The GVfs folder of a mounted SMB share holding `path`, with the mount's values; absent for
/// any other path.
struct ShareFolder
{
    // Cleaned absolute path without a trailing slash; callers cut its length off a cleaned path to
    // get the part below the share.
    QString root;
    QHash<QString, QString> values; ///< server, share, port, user, domain
};
// Works from the folder name alone and asks no server. A result always has a non-empty server and
// share, so callers use those without checking.
std::optional<ShareFolder> shareFolder(const QString& path)
{
    const std::optional<QString> gvfs = networkFolder();
    if (!gvfs)
        return std::nullopt;
    const QString clean = QDir::cleanPath(path);
    // The slash excludes the GVfs folder itself, which holds shares but is none.
    if (!clean.startsWith(*gvfs + QLatin1Char('/')))
        return std::nullopt;
    // Only the first component below the GVfs folder names the mount:
    // "smb-share:server=nas,share=docs/a/b" gives "smb-share:server=nas,share=docs".
    const QString folder = clean.mid(gvfs->size() + 1).section(QLatin1Char('/'), 0, 0);
    // GVfs names the folder after the mount: "smb-share:port=4451,server=127.0.0.1,share=team%20data",
    // escaping the values; the share name comes in lower case.
    const QString prefix = QStringLiteral("smb-share:");
    if (!folder.startsWith(prefix))
        return std::nullopt;
    ShareFolder share{*gvfs + QLatin1Char('/') + folder, {}};
    // Split before decoding, so a comma escaped as "%2C" stays inside its value.
    for (const QString& pair : folder.mid(prefix.size()).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        // Pieces without "=" or with nothing before it are dropped; later "=" signs belong to the
        // value.
        const qsizetype equals = pair.indexOf(QLatin1Char('='));
        if (equals > 0)
            share.values.insert(pair.left(equals), QUrl::fromPercentEncoding(pair.mid(equals + 1).toUtf8()));
    }
    if (share.values.value(QStringLiteral("server")).isEmpty() ||
        share.values.value(QStringLiteral("share")).isEmpty())
        return std::nullopt;
    return share;
}

// Share folders and the names their servers list them by; asked from any thread.
struct ShareNames
{
    // Held for every access to byRoot.
    QMutex mutex;
    QHash<QString, QString> byRoot;
};

// The static is created on first use, which C++ makes safe when several threads arrive together.
ShareNames& shareNames()
{
    static ShareNames names;
    return names;
}

} // namespace

// The root is cleaned to match the key namedMount looks up. Naming the same root again replaces
// the earlier name.
void nameShare(const QString& root, const QString& share)
{
    ShareNames& names = shareNames();
    const QMutexLocker lock(&names.mutex);
    names.byRoot.insert(QDir::cleanPath(root), share);
}

std::optional<NamedMount> namedMount(const QString& path)
{
    const std::optional<ShareFolder> folder = shareFolder(path);
    if (!folder)
        return std::nullopt;
    const QString server = folder->values.value(QStringLiteral("server"));
    QString share = folder->values.value(QStringLiteral("share"));
    QString listed;
    {
        // The name is copied out inside this block, so the lock is released before the title is
        // built.
        ShareNames& names = shareNames();
        const QMutexLocker lock(&names.mutex);
        listed = names.byRoot.value(folder->root);
    }
    // The listed name may differ from the mount's only in case: "Team Data" is taken for "team
    // data", while any other name is ignored and the folder's own is used.
    if (!listed.isEmpty() && listed.compare(share, Qt::CaseInsensitive) == 0) {
        share = listed;
    } else {
        // Each word capitalised, as people write a share's name.
        bool wordStart = true;
        // "team-data old" becomes "Team-Data Old": a space, hyphen or underscore starts a new
        // word, and characters that are not lower case stay as they are.
        for (QChar& c : share) {
            if (wordStart && c.isLower())
                c = c.toUpper();
            wordStart = c.isSpace() || c == QLatin1Char('-') || c == QLatin1Char('_');
        }
    }
    return NamedMount{folder->root, L(u"%@ na %@", share, server)};
}

std::optional<QUrl> shareAddress(const QString& path)
{
    const std::optional<ShareFolder> folder = shareFolder(path);
    if (!folder)
        return std::nullopt;
    QUrl url;
    url.setScheme(QStringLiteral("smb"));
    url.setHost(folder->values.value(QStringLiteral("server")));
    bool numeric = false;
    // A missing or non-numeric port leaves numeric false, and the address then carries no port.
    const int port = folder->values.value(QStringLiteral("port")).toInt(&numeric);
    if (numeric)
        url.setPort(port);
    QString user = folder->values.value(QStringLiteral("user"));
    const QString domain = folder->values.value(QStringLiteral("domain"));
    // SMB addresses put the domain before the user, as "domain;user". A domain without a user is
    // left out.
    if (!user.isEmpty() && !domain.isEmpty())
        user = domain + QLatin1Char(';') + user;
    if (!user.isEmpty())
        url.setUserName(user, QUrl::DecodedMode);
    // The share comes first, then whatever follows its root: "/team data" plus "/docs". The values
    // are already decoded, so DecodedMode makes QUrl take a "%" in a name literally.
    url.setPath(QLatin1Char('/') + folder->values.value(QStringLiteral("share")) +
                    QDir::cleanPath(path).mid(folder->root.size()),
                QUrl::DecodedMode);
    return url;
}

QString displayPath(const QString& path)
{
    const std::optional<NamedMount> mount = namedMount(path);
    if (!mount)
        return path;
    // Swaps the root's text for the title. The path is cleaned because the root was measured on a
    // cleaned path.
    return mount->title + QDir::cleanPath(path).mid(mount->root.size());
}

namespace {

// The GIO mount whose root is the folder `mountPoint`, or null; the caller unrefs it.
GMount* mountAt(const QString& mountPoint)
{
    GVolumeMonitor* monitor = g_volume_monitor_get();
    GList* mounts = g_volume_monitor_get_mounts(monitor);
    GMount* found = nullptr;
    const QByteArray wanted = QFile::encodeName(QDir::cleanPath(mountPoint));
    // Stops at the first match. Mounts without a local path give null from g_file_get_path and are
    // passed over.
    for (GList* item = mounts; item && !found; item = item->next) {
        GFile* root = g_mount_get_root(G_MOUNT(item->data));
        if (char* path = g_file_get_path(root)) {
            // The extra reference keeps the mount alive when the list and its references are freed
            // below.
            if (wanted == path)
                found = G_MOUNT(g_object_ref(item->data));
            g_free(path);
        }
        g_object_unref(root);
    }
    g_list_free_full(mounts, g_object_unref);
    g_object_unref(monitor);
    return found;
}

// GIO delivers its callbacks through GLib's main context, which Qt runs only with this dispatcher.
// The check is by class name and accepts subclasses.
bool dispatcherServesGLib()
{
    const QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance(qApp->thread());
    return dispatcher && dispatcher->inherits("QEventDispatcherGlib");
}

/// One unmount in progress; owns itself until GIO calls back.
struct Unmounting
{
    // The reference obtained from mountAt, given up in the destructor.
    GMount* mount = nullptr;
    GMountOperation* operation = nullptr;
    // Filled by showProcesses and read by finished; empty when no programs were named.
    QString busyPrograms;
    // Turns null when the object is destroyed, which is how finished knows to stay silent.
    QPointer<QObject> receiver;
    std::function<void(const std::optional<QString>&)> done;
    // Null when Qt's dispatcher already runs GLib's context.
    QTimer* pump = nullptr;
    // What was actually started, not what was asked; finished picks the matching finish call by
    // it.
    bool ejecting = false;

    ~Unmounting()
    {
        // Disconnected first, because the handler holds a raw pointer to this object and the
        // operation may outlive it through another reference.
        g_signal_handlers_disconnect_by_data(operation, this);
        g_object_unref(operation);
        g_object_unref(mount);
        delete pump;
    }
};

// The mount service names the programs that keep the volume busy and offers to go on: the
// answer is no, and their names go into the message.
void showProcesses(GMountOperation* operation, const char*, GArray* pids, GStrv, gpointer data)
{
    auto* job = static_cast<Unmounting*>(data);
    QStringList names;
    for (guint i = 0; i < pids->len; ++i) {
        const GPid pid = g_array_index(pids, GPid, i);
        QFile comm(QStringLiteral("/proc/%1/comm").arg(pid));
        QString name =
            comm.open(QIODevice::ReadOnly) ? QString::fromUtf8(comm.readAll()).trimmed() : QString();
        // A process that has ended or cannot be read is shown by its number.
        names.append(name.isEmpty() ? QString::number(pid) : name);
    }
    // Several processes of one program are named once.
    names.removeDuplicates();
    job->busyPrograms = names.join(QStringLiteral(", "));
    g_mount_operation_reply(operation, G_MOUNT_OPERATION_ABORTED);
}

// Runs once for each started job, on success and failure alike, and ends the job's life.
void finished(GObject* source, GAsyncResult* result, gpointer data)
{
    // Takes the job over, so it is freed on return, after done has run.
    std::unique_ptr<Unmounting> job(static_cast<Unmounting*>(data));
    GError* error = nullptr;
    gboolean ok = FALSE;
    if (job->ejecting)
        ok = g_mount_eject_with_operation_finish(G_MOUNT(source), result, &error);
    else
        ok = g_mount_unmount_with_operation_finish(G_MOUNT(source), result, &error);
    std::optional<QString> failure;
    if (!ok) {
        // Refusing in showProcesses may come back as an error other than BUSY, so an already
        // handled failure or any collected names count as busy too.
        const bool busy = error && (g_error_matches(error, G_IO_ERROR, G_IO_ERROR_BUSY) ||
                                    g_error_matches(error, G_IO_ERROR, G_IO_ERROR_FAILED_HANDLED) ||
                                    !job->busyPrograms.isEmpty());
        QString reason = error ? QString::fromUtf8(error->message).trimmed() : QString();
        if (busy)
            reason = job->busyPrograms.isEmpty() ? L(u"Svazek se právě používá. %@", reason)
                                                 : L(u"Svazek právě používají: %@", job->busyPrograms);
        // Set even when the reason is empty: having a value is what tells the caller of failure.
        failure = reason;
    }
    if (error)
        g_error_free(error);
    if (job->receiver && job->done)
        job->done(failure);
}

} // namespace

// Both answers stay false when GIO knows no mount at this path.
Removal removal(const QString& mountPoint)
{
    Removal can;
    if (GMount* mount = mountAt(mountPoint)) {
        can.canUnmount = g_mount_can_unmount(mount);
        can.canEject = g_mount_can_eject(mount);
        g_object_unref(mount);
    }
    return can;
}

void unmount(const QString& mountPoint, bool eject, QObject* receiver,
             std::function<void(const std::optional<QString>& failure)> done)
{
    GMount* mount = mountAt(mountPoint);
    if (!mount) {
        // Deferred so that done runs after unmount has returned, as on the normal path; with
        // receiver as context, it is dropped if that object is destroyed first.
        QTimer::singleShot(0, receiver, [done] { done(L(u"Svazek nelze odpojit.")); });
        return;
    }
    auto* job = new Unmounting;
    job->mount = mount;
    job->operation = g_mount_operation_new();
    job->receiver = receiver;
    job->done = std::move(done);
    // A volume that cannot be ejected is unmounted instead, without an error.
    job->ejecting = eject && g_mount_can_eject(mount);
    // Connected before the operation starts, so no report of busy programs is missed.
    g_signal_connect(job->operation, "show-processes", G_CALLBACK(showProcesses), job);
    // Without Qt's GLib dispatcher nothing would run GIO's callback: turn its context by hand.
    if (!dispatcherServesGLib()) {
        job->pump = new QTimer;
        job->pump->setInterval(20);
        // Each tick handles all that is pending and returns without blocking.
        QObject::connect(job->pump, &QTimer::timeout, [] {
            while (g_main_context_iteration(nullptr, FALSE)) {
            }
        });
        job->pump->start();
    }
    // From here the job belongs to the callback, which deletes it.
    if (job->ejecting)
        g_mount_eject_with_operation(mount, G_MOUNT_UNMOUNT_NONE, job->operation, nullptr, finished, job);
    else
        g_mount_unmount_with_operation(mount, G_MOUNT_UNMOUNT_NONE, job->operation, nullptr, finished, job);
}

} // namespace Volumes
