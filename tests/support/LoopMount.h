// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "support/FuseMount.h"

#include <QByteArray>
#include <QFile>
#include <QHash>
#include <QString>
#include <QTemporaryDir>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <linux/fuse.h>
#include <poll.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <thread>
#include <unistd.h>

/// A mounted share as GVfs shows it when the server holds a link "self -> ." in a folder: a
/// FUSE file system in which every folder holds "file.txt" (five bytes) and a folder "self",
/// each level with inode numbers of its own, without end. Served by a thread of the test
/// process; read-only. Needs root and /dev/fuse.
class LoopMount
{
public:
    // The array counts its closing zero byte, so sizes use sizeof content - 1: 6 - 1 = 5.
    static constexpr char content[] = "loop\n";

    // When the mount fails, `fuse` stays -1, `why` holds the reason and no thread starts. The
    // kernel queues its first requests on the descriptor, so the thread may start after the mount.
    LoopMount()
    {
        fuse = mountFuse(dir.path(), "tandro-loop", "fuse.tandroloop", why);
        if (fuse < 0)
            return;
        isMounted = true;
        server = std::thread([this] { serve(); });
    }
    ~LoopMount()
    {
        // A detaching unmount succeeds even while something still has a file or folder of the
        // mount open.
        if (isMounted)
            ::umount2(QFile::encodeName(dir.path()).constData(), MNT_DETACH);
        // serve() sees the flag within one poll timeout. Joining comes before closing, so the
        // thread never polls or reads a closed descriptor.
        stopping = true;
        if (server.joinable())
            server.join();
        if (fuse >= 0)
            ::close(fuse);
    }
    LoopMount(const LoopMount&) = delete;
    LoopMount& operator=(const LoopMount&) = delete;

    bool mounted() const { return isMounted; }
    QString path() const { return dir.path(); }
    QString why;
    /// Folders the kernel asked about so far (how deep a walk went).
    int foldersSeen() const { return folders.load(); }

private:
    struct Node
    {
        bool folder = true;
    };

    static void fill(fuse_attr& attr, quint64 node, bool folder)
    {
        std::memset(&attr, 0, sizeof attr);
        // The node id doubles as the inode number, so each nested "self" looks like a new folder
        // and a walk that compares inode numbers finds no repeat.
        attr.ino = node;
        attr.mode = folder ? (S_IFDIR | 0755) : (S_IFREG | 0644);
        attr.nlink = folder ? 2 : 1;
        attr.size = folder ? 0 : sizeof content - 1;
        attr.blocks = 1;
        attr.blksize = 4096;
        attr.mtime = attr.atime = attr.ctime = 1700000000;
    }

    // Takes a positive errno, or 0, and negates it as the FUSE protocol wants. `unique` ties the
    // answer to its request; header and data must reach the kernel in a single write, hence
    // writev.
    void reply(const fuse_in_header& in, int error, const void* data = nullptr, size_t size = 0)
    {
        fuse_out_header out{};
        out.len = uint32_t(sizeof out + size);
        out.error = -error;
        out.unique = in.unique;
        iovec parts[2] = {{&out, sizeof out}, {const_cast<void*>(data), size}};
        (void)!::writev(fuse, parts, size ? 2 : 1);
    }

    /// The child `name` of `parent`: one node per path, as GVfs keeps one per path.
    quint64 child(quint64 parent, const QByteArray& name)
    {
        // The parent's id makes the key unique per path: "1/self" becomes node 2, then "2/self" a
        // further node. Lookups and listings both come through here, so they agree on the numbers.
        const QByteArray key = QByteArray::number(parent) + '/' + name;
        if (const auto it = children.constFind(key); it != children.constEnd())
            return *it;
        const quint64 id = ++lastNode;
        nodes.insert(id, Node{name == "self"});
        children.insert(key, id);
        // Counted when the node is made, so asking for the same path again does not raise the
        // number. Listing a folder also makes its "self".
        if (name == "self")
            ++folders;
        return id;
    }

    // Runs on the server thread, the only one that touches `nodes`, `children` and `lastNode` once
    // it has started; they need no lock for that reason.
    void serve()
    {
        nodes.insert(FUSE_ROOT_ID, Node{true});
        // The kernel refuses a read whose buffer could not hold a full request; this is far more
        // than max_write plus the headers.
        QByteArray buffer(1 << 20, 0);
        while (!stopping) {
            pollfd p{fuse, POLLIN, 0};
            // The timeout lets the loop look at `stopping` even when no request comes.
            if (::poll(&p, 1, 100) <= 0)
                continue;
            const ssize_t n = ::read(fuse, buffer.data(), size_t(buffer.size()));
            if (n < 0) {
                // ENOENT means the request was withdrawn before it could be read; the mount itself
                // is still there.
                if (errno == EINTR || errno == EAGAIN || errno == ENOENT)
                    continue;
                return; // unmounted
            }
            if (size_t(n) < sizeof(fuse_in_header))
                continue;
            const auto& in = *reinterpret_cast<const fuse_in_header*>(buffer.constData());
            const char* arg = buffer.constData() + sizeof(fuse_in_header);
            const Node node = nodes.value(in.nodeid, Node{true});
            switch (in.opcode) {
            case FUSE_INIT: {
                const auto& init = *reinterpret_cast<const fuse_init_in*>(arg);
                fuse_init_out out{};
                out.major = FUSE_KERNEL_VERSION;
                out.minor = FUSE_KERNEL_MINOR_VERSION;
                out.max_readahead = init.max_readahead;
                out.max_background = 16;
                out.congestion_threshold = 12;
                out.max_write = 4096;
                out.time_gran = 1;
                reply(in, 0, &out, sizeof out);
                break;
            }
            case FUSE_LOOKUP: {
                // The name arrives zero-terminated right after the header.
                const QByteArray name(arg);
                if (!node.folder || (name != "self" && name != "file.txt")) {
                    reply(in, ENOENT);
                    break;
                }
                const quint64 id = child(in.nodeid, name);
                fuse_entry_out out{};
                out.nodeid = id;
                // For 60 seconds the kernel may answer from its cache without asking again.
                out.entry_valid = 60;
                out.attr_valid = 60;
                fill(out.attr, id, name == "self");
                reply(in, 0, &out, sizeof out);
                break;
            }
            case FUSE_GETATTR: {
                fuse_attr_out out{};
                out.attr_valid = 60;
                fill(out.attr, in.nodeid, node.folder);
                reply(in, 0, &out, sizeof out);
                break;
            }
            case FUSE_OPENDIR:
            case FUSE_OPEN: {
                // No file handle is needed: later requests carry the node id, which is enough to
                // answer them.
                fuse_open_out out{};
                reply(in, 0, &out, sizeof out);
                break;
            }
            case FUSE_READDIR: {
                const auto& read = *reinterpret_cast<const fuse_read_in*>(arg);
                const QByteArray names[] = {".", "..", "file.txt", "self"};
                QByteArray out;
                // The offset is the index of the next name. At 4 the loop adds nothing, and the
                // empty reply tells the kernel that the folder ends.
                for (quint64 i = read.offset; i < 4; ++i) {
                    const QByteArray& name = names[i];
                    const quint64 ino = i == 0 ? in.nodeid : i == 1 ? FUSE_ROOT_ID : child(in.nodeid, name);
                    // Records are padded to 8 bytes: for "self", 24 + 4 = 28 becomes 32.
                    QByteArray entry(int(FUSE_DIRENT_ALIGN(FUSE_NAME_OFFSET + name.size())), 0);
                    auto* dirent = reinterpret_cast<fuse_dirent*>(entry.data());
                    dirent->ino = ino;
                    dirent->off = i + 1;
                    dirent->namelen = uint32_t(name.size());
                    dirent->type = name == "file.txt" ? DT_REG : DT_DIR;
                    std::memcpy(dirent->name, name.constData(), size_t(name.size()));
                    // An entry that does not fit is left whole for the next call, which resumes at
                    // the last `off` sent.
                    if (out.size() + entry.size() > qsizetype(read.size))
                        break;
                    out += entry;
                }
                reply(in, 0, out.constData(), size_t(out.size()));
                break;
            }
            case FUSE_READ: {
                const auto& read = *reinterpret_cast<const fuse_read_in*>(arg);
                // mid() clamps to the content: offset 2 gives "op\n", and an offset of 5 or more
                // gives nothing, which reads as end of file.
                const QByteArray data = QByteArray(content).mid(qsizetype(read.offset), qsizetype(read.size));
                reply(in, 0, data.constData(), size_t(data.size()));
                break;
            }
            case FUSE_STATFS: {
                fuse_statfs_out out{};
                out.st.bsize = out.st.frsize = 4096;
                out.st.namelen = 255;
                out.st.blocks = 1024;
                reply(in, 0, &out, sizeof out);
                break;
            }
            // Opening keeps no state, so there is nothing to release and a bare success is enough.
            case FUSE_RELEASEDIR:
            case FUSE_RELEASE:
            case FUSE_FLUSH:
            case FUSE_ACCESS:
                reply(in, 0);
                break;
            // The protocol expects no reply to a forget. Nodes are kept, so a path has the same id
            // for the life of the mount.
            case FUSE_FORGET:
            case FUSE_BATCH_FORGET:
            case FUSE_INTERRUPT:
                break;
            case FUSE_DESTROY:
                reply(in, 0);
                return;
            // Anything else, such as writing or creating, is reported as not implemented, which
            // keeps the mount read-only.
            default:
                reply(in, ENOSYS);
                break;
            }
        }
    }

    QTemporaryDir dir;
    int fuse = -1;
    bool isMounted = false;
    std::atomic<bool> stopping = false;
    std::atomic<int> folders = 0;
    std::thread server;
    QHash<quint64, Node> nodes;
    QHash<QByteArray, quint64> children;
    // The root has id 1, so the first child gets 2.
    quint64 lastNode = FUSE_ROOT_ID;
};
