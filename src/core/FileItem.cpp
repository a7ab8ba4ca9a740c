// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/FileItem.h"

#include "core/Collation.h"
#include "core/DateTimeStyle.h"
#include "core/FileKinds.h"
#include "core/FinderTagStorage.h"
#include "core/Localization.h"
#include "platform/NativePath.h"

#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>

#include <array>
#include <limits>

namespace {

const QString& missingText()
{
    static const QString text = QStringLiteral("--");
    return text;
}

// Dates are kept in UTC: converting each listed entry to local time would cost more than
// reading it. Formatters and calendar code convert when they need to.
QDateTime toDateTime(const struct statx_timestamp& t)
{
    // Nanoseconds count forward from the second even before 1970, so adding them is right for
    // negative times too: -1 s and 500 000 000 ns give -500 ms. Anything finer than a millisecond
    // is cut off.
    return QDateTime::fromMSecsSinceEpoch(qint64(t.tv_sec) * 1000 + t.tv_nsec / 1000000, Qt::UTC);
}

// One string per distinct mode: 100 000 items share a handful of them.
const QString& permissionText(unsigned mode, bool isDirectory, bool isSymlink)
{
    // All 1536 strings (3 types by 512 modes) are built on the first call. Items that copy one
    // share its buffer, so a listing allocates no permission text per entry.
    static const std::array<QString, 3 * 512> table = [] {
        std::array<QString, 3 * 512> strings;
        const char16_t types[3] = {u'-', u'd', u'l'};
        for (int type = 0; type < 3; ++type) {
            for (unsigned bits = 0; bits < 512; ++bits) {
                QString s(10, u'-');
                s[0] = types[type];
                // Bit 0400 is the owner's read right and each step moves one bit right, so 0755
                // gives "rwxr-xr-x" after the type letter.
                for (int i = 0; i < 9; ++i)
                    if (bits & (0400u >> i))
                        s[1 + i] = u"rwx"[i % 3];
                strings[type * 512 + bits] = s;
            }
        }
        return strings;
    }();
    // A link is tested first, so it shows "l" whatever the directory flag says.
    const int type = isSymlink ? 2 : (isDirectory ? 1 : 0);
    // The mask drops the file type and the setuid, setgid and sticky bits, which keeps the index
    // within the table. A directory with mode 0755 reads entry 512 + 493 = 1005.
    return table[type * 512 + (mode & 0777)];
}

// The last path component. When it is the path's tail it shares the path's buffer instead
// of a copy: a listing holds 100 000 items, and the name is the second-largest string.
QString lastComponent(const QString& path)
{
    // Trailing slashes do not count as part of the name, but the loop stops at one character so
    // that "/" itself is left.
    qsizetype end = path.size();
    while (end > 1 && path.at(end - 1) == u'/')
        --end;
    // For "/a/b/" end is 4, the search starts at index 3 and finds the slash at 2, which leaves
    // "b".
    const qsizetype slash = path.lastIndexOf(u'/', end - 1);
    if (end != path.size() || slash < 0)
        return path.mid(slash + 1, end - slash - 1);
    // Copying the data pointer adds a reference to the path's buffer; moving its start then skips
    // the folders. For "/home/a/b.txt" the slash is at 7, so the start moves by 8 and the size
    // becomes 5. This works just for a real tail, where the path's own terminating null also ends
    // the name. Changing either string later detaches it, so the other keeps its text.
    QString::DataPointer tail = path.data_ptr();
    tail.setBegin(tail.data() + slash + 1);
    tail.size = end - slash - 1;
    return QString(std::move(tail));
}

// The number that sortKey() uses for the three date columns.
qint64 dateNumber(const QDateTime& date)
{
    // A missing date is the distant past: earlier than every real date.
    return date.isValid() ? date.toMSecsSinceEpoch() : std::numeric_limits<qint64>::min();
}

// Nothing is cached here, so a formatter set by setDateFormatter() shows the next time a cell asks
// for its text.
QString dateText(const QDateTime& moment)
{
    return moment.isValid() ? FileItem::dateFormatter().format(moment) : missingText();
}

// Returned by reference so that dateFormatter() can fill the pointer and setDateFormatter() can
// replace it. It is null until one of them does, and no lock guards it.
std::unique_ptr<DateFormatter>& sharedDateFormatter()
{
    static std::unique_ptr<DateFormatter> formatter;
    return formatter;
}

struct ColumnName
{
    ColumnID column;
    const char16_t* raw;
};
// Rows must stand in the order of the ColumnID values, because rawValue() uses the value as the
// index: tags is 4 and must be the fifth row.
constexpr ColumnName columnNames[] = {
    {ColumnID::name, u"name"},         {ColumnID::size, u"size"},
    {ColumnID::modified, u"modified"}, {ColumnID::permissions, u"permissions"},
    {ColumnID::tags, u"tags"},         {ColumnID::created, u"created"},
    {ColumnID::kind, u"kind"},         {ColumnID::opened, u"opened"},
};

} // namespace

namespace Columns {

QString rawValue(ColumnID column)
{
    return QString::fromUtf16(columnNames[int(column)].raw);
}

// The comparison is exact, so "Name" or an id that is not in the table gives nullopt.
std::optional<ColumnID> fromRaw(const QString& raw)
{
    for (const ColumnName& entry : columnNames)
        if (raw == QStringView(entry.raw))
            return entry.column;
    return std::nullopt;
}

const std::array<ColumnID, 8>& all()
{
    // Independent of the order in columnNames. A new column needs an entry in both lists, a larger
    // array size here and its own case in text() and sortKey().
    static constexpr std::array<ColumnID, 8> columns = {
        ColumnID::name, ColumnID::size,    ColumnID::modified, ColumnID::permissions,
        ColumnID::tags, ColumnID::created, ColumnID::kind,     ColumnID::opened};
    return columns;
}

} // namespace Columns

// Below 1000 bytes the exact count is written out; above that the loop tries units from kB up and
// stops at the first where the rounded value stays under 1000. For 1 234 567 bytes kB would give
// 1235, so MB is used: 12 tenths, shown as "1,2 MB" in Czech and "1.2 MB" in English.
QString ByteCountFormatter::string(qint64 bytes) const
{
    if (bytes == 0)
        return L(u"Nula bajtů");
    const bool negative = bytes < 0;
    // Work on the magnitude in 128 bits so that neither the sign nor scaling overflows.
    using Wide = unsigned __int128;
    const Wide magnitude = negative ? Wide(-(__int128(bytes))) : Wide(bytes);
    if (magnitude < 1000) {
        // n keeps the sign for display while m chooses the Czech plural: 1 bajt, 2 to 4 bajty,
        // otherwise bajtů. So -3 gives "-3 bajty".
        const qint64 n = bytes;
        const qint64 m = negative ? -n : n;
        if (m == 1)
            return L(u"%@ bajt", n);
        if (m >= 2 && m <= 4)
            return L(u"%@ bajty", n);
        return L(u"%@ bajtů", n);
    }
    const bool english = Loc::isEnglish();
    struct Unit
    {
        const char16_t* czech;
        const char16_t* english;
        int decimals;
    };
    // The largest magnitude of a qint64 is about 9.22 EB, so no unit beyond EB is needed.
    static constexpr Unit units[] = {{u"kB", u"KB", 0}, {u"MB", u"MB", 1}, {u"GB", u"GB", 2},
                                     {u"TB", u"TB", 2}, {u"PB", u"PB", 2}, {u"EB", u"EB", 2}};
    Wide divisor = 1000;
    for (size_t u = 0; u < std::size(units); ++u, divisor *= 1000) {
        // The value is handled as a whole number of its smallest shown digit: units, tenths or
        // hundredths.
        const Wide scale = units[u].decimals == 0 ? 1 : (units[u].decimals == 1 ? 10 : 100);
        // Round half to even, as the number formatting of file browsers does.
        const Wide numerator = magnitude * scale;
        // Integer division with a remainder keeps the rounding exact: 1500 bytes leave 1 and a
        // half, and the odd 1 goes up to 2 kB; 2500 bytes leave 2 and a half, and the even 2
        // stays.
        Wide scaled = numerator / divisor;
        const Wide rest = numerator % divisor;
        if (rest * 2 > divisor || (rest * 2 == divisor && (scaled & 1)))
            ++scaled;
        // 999 999 bytes round to 1 000 kB: that is shown as 1 MB.
        if (scaled >= 1000 * scale && u + 1 < std::size(units))
            continue;
        const qint64 whole = qint64(scaled / scale);
        qint64 fraction = qint64(scaled % scale);
        int digits = units[u].decimals;
        // Trailing zeros are dropped: 1 500 000 000 bytes give 150 hundredths, shown as "1,5 GB",
        // and 2 000 000 000 give just "2 GB".
        while (digits > 0 && fraction % 10 == 0) {
            fraction /= 10;
            --digits;
        }
        QString text = negative ? QStringLiteral("-") : QString();
        text += QString::number(whole);
        if (digits > 0) {
            text += english ? u'.' : u',';
            // Padding to the digit count keeps inner zeros: 105 hundredths must read "1,05", not
            // "1,5".
            text += QStringLiteral("%1").arg(fraction, digits, 10, QLatin1Char('0'));
        }
        text += u' ';
        text += QStringView(english ? units[u].english : units[u].czech);
        return text;
    }
    // Not reached, since the last unit returns whatever its value; it is here to give every path a
    // result.
    return QString();
}

FileItem::FileItem(const QUrl& fileUrl, const std::optional<QString>& displayName,
                   const std::optional<QString>& kindOverride, std::optional<qint64> sizeOverride,
                   const QIcon& icon)
    : iconOverride(icon)
{
    // The bytes, not the decoded text, go to read(), so the entry is found even if its name does
    // not survive decoding.
    const QByteArray native = NativePath::fromUrl(fileUrl);
    localPath = QFile::decodeName(native);
    if (QFile::encodeName(localPath) != native)
        undecodablePath = native;
    read(native, displayName, kindOverride, sizeOverride);
}

// The text is the source here, so its encoding is taken as the native path and undecodablePath
// stays empty.
FileItem::FileItem(const QString& path, const std::optional<QString>& displayName,
                   const std::optional<QString>& kindOverride, std::optional<qint64> sizeOverride,
                   const QIcon& icon)
    : iconOverride(icon), localPath(path)
{
    // An exactly sized path, shared (through its tail) with the name.
    if (localPath.capacity() > localPath.size())
        localPath = QString(localPath.constData(), localPath.size());
    read(QFile::encodeName(localPath), displayName, kindOverride, sizeOverride);
}

FileItem::FileItem(const QByteArray& nativePath) : localPath(QFile::decodeName(nativePath))
{
    if (QFile::encodeName(localPath) != nativePath)
        undecodablePath = nativePath;
    read(nativePath, std::nullopt, std::nullopt, std::nullopt);
}

QUrl FileItem::url() const
{
    if (remotePath)
        return remoteUrl;
    return undecodablePath.isEmpty() ? QUrl::fromLocalFile(localPath) : NativePath::toUrl(undecodablePath);
}

// Empty for a remote entry, because neither path is set there; lastOpened() tests for that before
// its system call.
QByteArray FileItem::nativePath() const
{
    return undecodablePath.isEmpty() ? QFile::encodeName(localPath) : undecodablePath;
}

// Each local constructor calls this once, after setting localPath. A failed statx is not reported:
// the item still gets its name, a given size or kind is kept, and dates, permissions and tags stay
// empty.
void FileItem::read(const QByteArray& native, const std::optional<QString>& displayName,
                    const std::optional<QString>& kindOverride, std::optional<qint64> sizeOverride)
{
    // Kept apart from name because the kind is judged from the real file name, not from a display
    // name passed in.
    const QString ownName = lastComponent(localPath);
    name = displayName ? *displayName : ownName;

    struct statx st;
    const bool ok = !native.isEmpty() &&
                    ::statx(AT_FDCWD, native.constData(), AT_SYMLINK_NOFOLLOW | AT_STATX_SYNC_AS_STAT,
                            STATX_TYPE | STATX_MODE | STATX_SIZE | STATX_MTIME | STATX_BTIME, &st) == 0;
    // statx reports in stx_mask which fields it filled in, so each one is tested before use; st
    // holds no usable data when the call failed.
    const bool haveType = ok && (st.stx_mask & STATX_TYPE);
    isSymlink = haveType && S_ISLNK(st.stx_mode);
    // The entry's own type, which differs from isDirectory for a link to a folder: isDirectory is
    // true there and this is false.
    const bool ownIsDirectory = haveType && S_ISDIR(st.stx_mode);
    if (isSymlink) {
        // Only the target's type is wanted: its other attributes never show.
        struct statx target;
        // Without the no-follow flag statx looks at the target. A broken link fails here and so
        // counts as not a directory.
        isDirectory =
            ::statx(AT_FDCWD, native.constData(), AT_STATX_SYNC_AS_STAT, STATX_TYPE, &target) == 0 &&
            (target.stx_mask & STATX_TYPE) && S_ISDIR(target.stx_mode);
    } else {
        isDirectory = ownIsDirectory;
    }
    isPackage = false;
    isFolderLike = isDirectory && !isPackage;

    // A folder, or a link to one, has no size unless the caller gives one. A link to a file shows
    // the link's own size, not the target's.
    if (sizeOverride)
        size = sizeOverride;
    else if (haveType && !isFolderLike && (st.stx_mask & STATX_SIZE))
        size = qint64(st.stx_size);

    if (ok && (st.stx_mask & STATX_MTIME))
        modified = toDateTime(st.stx_mtime);
    // Tested apart from the modification time, as a file system may record no birth time.
    if (ok && (st.stx_mask & STATX_BTIME))
        created = toDateTime(st.stx_btime);

    if (kindOverride) {
        kind = *kindOverride;
    } else if (!haveType) {
        kind = L(u"Dokument");
    } else if (isDirectory) {
        kind = FileKinds::folder().description;
    } else if (S_ISREG(st.stx_mode) || S_ISLNK(st.stx_mode)) {
        // A link that does not lead to a folder gets its kind from the link's own name, not from
        // the target's.
        kind = FileKinds::byName(ownName).description;
    } else {
        const char* special = S_ISFIFO(st.stx_mode)   ? "inode/fifo"
                              : S_ISSOCK(st.stx_mode) ? "inode/socket"
                              : S_ISCHR(st.stx_mode)  ? "inode/chardevice"
                                                      : "inode/blockdevice";
        kind = FileKinds::byMimeName(QString::fromLatin1(special)).description;
    }

    // The type letter needs the entry's own type, hence ownIsDirectory and not isDirectory.
    if (haveType && (st.stx_mask & STATX_MODE))
        permissions = permissionText(st.stx_mode, ownIsDirectory, isSymlink);

    if (ok)
        tags = FinderTagStorage::read(native.constData());
}

// No system call is made. Marking the last-opened date as loaded makes lastOpened() return an
// invalid date at once; the creation date, tags and local path stay empty.
FileItem::FileItem(const RemoteFields& fields)
    : name(fields.name), isDirectory(fields.isDirectory), isPackage(false), isSymlink(fields.isSymlink),
      isFolderLike(fields.isDirectory), size(fields.size), modified(fields.modified), kind(fields.kind),
      permissions(fields.permissions), iconOverride(fields.icon), remotePath(fields.remotePath),
      remoteUrl(fields.url), lastOpenedLoaded(true)
{
}

// Both must be reset: with iconLoaded left true, icon() would go on returning the empty icon
// instead of computing it again.
void FileItem::forgetIcon() const
{
    cachedIcon = QIcon();
    iconLoaded = false;
}

QIcon FileItem::icon() const
{
    if (!iconLoaded) {
        // Set before the lookup, so an icon that comes out null is remembered too and not searched
        // for at each repaint.
        iconLoaded = true;
        if (!iconOverride.isNull()) {
            cachedIcon = iconOverride;
        } else {
            // A local item goes by its path because name may be a display name; a remote one has
            // no local path, so its name is used.
            const FileKinds::Kind type = isDirectory
                                             ? FileKinds::folder()
                                             : FileKinds::byName(remotePath ? name : lastComponent(path()));
            // The second argument is the fallback for a theme that lacks the specific icon.
            cachedIcon = QIcon::fromTheme(type.iconName, QIcon::fromTheme(type.genericIconName));
        }
    }
    return cachedIcon;
}

QDateTime FileItem::lastOpened() const
{
    if (!lastOpenedLoaded) {
        // Set first so that a failed read is not repeated. Sorting or showing the opened column
        // therefore costs one statx per local item.
        lastOpenedLoaded = true;
        const QByteArray native = nativePath();
        struct statx st;
        if (!native.isEmpty() &&
            ::statx(AT_FDCWD, native.constData(), AT_SYMLINK_NOFOLLOW | AT_STATX_SYNC_AS_STAT, STATX_ATIME,
                    &st) == 0 &&
            (st.stx_mask & STATX_ATIME))
            cachedLastOpened = toDateTime(st.stx_atime);
    }
    return cachedLastOpened;
}

QString FileItem::text(ColumnID column) const
{
    switch (column) {
    case ColumnID::name:
        return name;
    case ColumnID::size:
        return size ? sizeFormatter().string(*size) : missingText();
    case ColumnID::modified:
        return dateText(modified);
    case ColumnID::permissions:
        // Unknown permissions give an empty cell, not the "--" of sizes and dates.
        return permissions;
    case ColumnID::tags: {
        QStringList names;
        names.reserve(tags.size());
        for (const FinderTag& tag : tags)
            names.append(tag.name);
        return names.join(QStringLiteral(", "));
    }
    case ColumnID::created:
        return dateText(created);
    case ColumnID::kind:
        return kind;
    case ColumnID::opened:
        return dateText(lastOpened());
    }
    return QString();
}

// Columns that sort by text share the number 0, so compare() goes on to the text; number columns
// leave the text empty.
FileItem::SortKey FileItem::sortKey(ColumnID column) const
{
    switch (column) {
    case ColumnID::name:
        return {0, name};
    case ColumnID::size:
        // Items without a size go before empty files.
        return {size.value_or(-1), QString()};
    case ColumnID::modified:
        return {dateNumber(modified), QString()};
    case ColumnID::created:
        return {dateNumber(created), QString()};
    case ColumnID::opened:
        return {dateNumber(lastOpened()), QString()};
    case ColumnID::permissions:
        return {0, permissions};
    case ColumnID::tags:
        // Tagged items first, by the name of their first tag.
        return tags.isEmpty() ? SortKey{1, QString()} : SortKey{0, tags.first().name};
    case ColumnID::kind:
        return {0, kind};
    }
    return {};
}

// Numbers are compared and not subtracted, since the value for a missing date would overflow. An
// item without a size (-1) thus comes before an empty file (0). Equal keys give 0 with no further
// tie-break, so a caller who needs a fixed order must add one.
int FileItem::compare(const FileItem& a, const FileItem& b, ColumnID column)
{
    const SortKey x = a.sortKey(column);
    const SortKey y = b.sortKey(column);
    if (x.number != y.number)
        return x.number < y.number ? -1 : 1;
    const int c = collatesText(column) ? Collation::collator().compare(x.text, y.text)
                                       : QString::compare(x.text, y.text, Qt::CaseSensitive);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

// The file's own type is not looked at: the first letter comes from the two flags, so the caller
// must pass them correctly.
QString FileItem::permissionString(const QString& path, bool isDirectory, bool isSymlink)
{
    const QByteArray native = QFile::encodeName(path);
    struct statx st;
    if (native.isEmpty() ||
        ::statx(AT_FDCWD, native.constData(), AT_SYMLINK_NOFOLLOW | AT_STATX_SYNC_AS_STAT, STATX_MODE, &st) !=
            0 ||
        !(st.stx_mask & STATX_MODE))
        return QString();
    return permissionText(st.stx_mode, isDirectory, isSymlink);
}

const ByteCountFormatter& FileItem::sizeFormatter()
{
    static const ByteCountFormatter formatter;
    return formatter;
}

// Built from the stored style on first use. The reference holds until the next setDateFormatter(),
// so callers should not keep it.
const DateFormatter& FileItem::dateFormatter()
{
    auto& formatter = sharedDateFormatter();
    if (!formatter)
        formatter = makeFormatter(DateTimeStyles::current());
    return *formatter;
}

void FileItem::setDateFormatter(std::unique_ptr<DateFormatter> formatter)
{
    // The assignment destroys the previous formatter. Passing null is allowed: the next
    // dateFormatter() call then builds one from the style stored at that time.
    sharedDateFormatter() = std::move(formatter);
}
