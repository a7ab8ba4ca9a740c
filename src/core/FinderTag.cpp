// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/FinderTag.h"

#include "core/FinderTagStorage.h"
#include "core/Localization.h"
#include "platform/ExtendedAttributes.h"

#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHash>
#include <QLocale>
#include <QPainter>
#include <QPalette>

#include <plist/plist.h>

#include <cmath>
#include <memory>
#include <mutex>

namespace {

// Secondary and tertiary label colours: the text colour at the platform's usual strengths.
QColor labelColor(qreal alpha)
{
    // The palette is read on every call, so the colour follows the text colour in force. The given
    // alpha replaces the one the palette colour carries.
    QColor c = QGuiApplication::palette().color(QPalette::WindowText);
    c.setAlphaF(float(alpha));
    return c;
}

// An integer with an optional sign and at least one ASCII digit, nothing else.
int colourNumber(QStringView text)
{
    // "6" and "+6" both give 6, while "", "-", "6 " and "6a" give 0. A malformed number therefore
    // reads the same as a stored 0, no colour.
    qsizetype i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-'))
        negative = text[i++] == u'-';
    if (i == text.size())
        return 0;
    qint64 value = 0;
    for (; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c < u'0' || c > u'9')
            return 0;
        value = value * 10 + (c - u'0');
        // The limit is one above the largest int so that the digits of -2147483648 get through;
        // the range check after the sign is applied then turns away a positive 2147483648.
        // Stopping here also keeps long digit runs from overflowing the qint64.
        if (value > qint64(std::numeric_limits<int>::max()) + 1)
            return 0;
    }
    value = negative ? -value : value;
    if (value > std::numeric_limits<int>::max() || value < std::numeric_limits<int>::min())
        return 0;
    return int(value);
}

struct PlistDeleter
{
    // plist_free releases a node with all its children, so a PlistPtr may hold only a root, not an
    // item that belongs to an array.
    void operator()(plist_t p) const { plist_free(p); }
};
using PlistPtr = std::unique_ptr<void, PlistDeleter>;

QList<FinderTag> parseXdgTags(const QByteArray& value)
{
    QList<FinderTag> tags;
    const QString text = QString::fromUtf8(value);
    for (const QStringView piece : QStringView(text).split(u',')) {
        // The list carries names without colours, hence the 0 for each tag. Blank pieces are
        // dropped: "Work, ,Later" gives Work and Later.
        const QStringView name = piece.trimmed();
        if (!name.isEmpty())
            tags.append(FinderTag{name.toString(), 0});
    }
    return tags;
}

// Files of one folder tend to carry the same few tag sets: items with equal attribute
// values share one list instead of each holding copies of the names.
class DecodedTags
{
public:
    template <typename Decode>
    std::optional<QList<FinderTag>> get(char kind, const QByteArray& value, Decode decode)
    {
        // The kind leads the key because the two attributes are decoded differently: the same
        // bytes under 'p' and 'x' must not share an entry.
        QByteArray key;
        key.reserve(value.size() + 1);
        key.append(kind).append(value);
        // The lock is held while decode runs, so a decode function must not call get() itself: the
        // mutex is not recursive.
        std::lock_guard lock(mutex);
        if (auto it = cache.constFind(key); it != cache.constEnd())
            return *it;
        // A failed decode is cached as well, as an empty optional, so an unreadable value shared
        // by many files is not parsed again for each of them.
        std::optional<QList<FinderTag>> tags = decode(value);
        // Dropping everything at 1024 entries bounds the memory without tracking use. Lists
        // already handed out stay valid, since each QList keeps its own reference to the shared
        // data.
        if (cache.size() >= 1024)
            cache.clear();
        cache.insert(key, tags);
        return tags;
    }

private:
    std::mutex mutex;
    QHash<QByteArray, std::optional<QList<FinderTag>>> cache;
};

DecodedTags& decodedTags()
{
    static DecodedTags instance;
    return instance;
}

// libplist expands a binary property list into a tree, so containers that are referenced
// from many places (22 levels of arrays sharing their sub-arrays fit in 131 bytes) expand
// to billions of nodes. Before decoding, the object table is walked once: every
// container may be reached only once and only a few levels deep, which bounds both the
// walk and libplist's tree by the size of the value. Strings may be shared (encoders
// unique them) since they expand to nothing.
bool isBoundedBinaryPlist(const QByteArray& bytes)
{
    constexpr qsizetype trailerSize = 32;
    constexpr int maximumDepth = 8;
    const auto* data = reinterpret_cast<const uchar*>(bytes.constData());
    const qsizetype size = bytes.size();
    if (size < 8 + trailerSize || !bytes.startsWith("bplist00"))
        return false;
    // Reads a big-endian integer of 1 to 8 bytes: 01 2C with width 2 gives 1, then (1 << 8) | 0x2C
    // = 300. A width or position outside the value returns false, so callers can pass on widths
    // taken from the data.
    const auto readInt = [&](qsizetype at, int width, quint64& value) {
        if (width < 1 || width > 8 || at < 0 || at + width > size)
            return false;
        value = 0;
        for (int i = 0; i < width; ++i)
            value = (value << 8) | data[at + i];
        return true;
    };
    // The last 32 bytes describe the rest: the widths of table offsets and of object references in
    // bytes 6 and 7, then three 8-byte numbers for the object count, the top object and the start
    // of the offset table.
    const uchar* trailer = data + size - trailerSize;
    const int offsetSize = trailer[6];
    const int refSize = trailer[7];
    quint64 objectCount = 0, top = 0, tableOffset = 0;
    if (!readInt(size - 24, 8, objectCount) || !readInt(size - 16, 8, top) ||
        !readInt(size - 8, 8, tableOffset))
        return false;
    // The object count is capped by the size of the value because each object needs at least one
    // byte. The offset table has to lie after the 8-byte header and end before the trailer.
    if (offsetSize < 1 || offsetSize > 8 || refSize < 1 || refSize > 8 || objectCount == 0 ||
        objectCount > quint64(size) || top >= objectCount || tableOffset < 8 ||
        tableOffset + objectCount * quint64(offsetSize) > quint64(size - trailerSize))
        return false;

    // Marked by offset, so two table entries naming the same bytes count as one object.
    QList<bool> reached(size, false);
    // Shared strings are copied once per reference: their expanded bytes are bounded too.
    const quint64 expandedLimit = 16 * quint64(size) + 4096;
    // Each visit costs 16 plus the string or data bytes. For a value of 100 bytes the limit is
    // 5696, and each reference to a 10-character ASCII string uses up 26 of it.
    quint64 expanded = 0;
    struct Pending
    {
        quint64 object;
        int depth;
    };
    // An explicit stack replaces recursion, so nesting in the data does not use call stack. The
    // visiting order has no effect on the result.
    QList<Pending> stack{{top, 0}};
    while (!stack.isEmpty()) {
        const Pending current = stack.takeLast();
        quint64 offset = 0;
        // Objects live between the header and the offset table; an offset pointing elsewhere ends
        // the check.
        if (!readInt(qsizetype(tableOffset + current.object * quint64(offsetSize)), offsetSize, offset) ||
            offset < 8 || offset >= tableOffset)
            return false;
        const uchar marker = data[offset];
        const int type = marker >> 4;
        quint64 count = marker & 0x0F;
        qsizetype at = qsizetype(offset) + 1;
        // The low half of the marker holds the count, and 0x0F there means that it did not fit.
        // Bytes 5F 10 14 are a string whose count is in a one-byte integer: width is 1 << 0 = 1,
        // count becomes 20, and at moves two bytes on to the text. Type 0x8 is left out because
        // its low half is a byte length rather than a count.
        if (count == 0x0F && type >= 0x4 && type != 0x8) {
            // The count follows as an integer object of its own.
            if (at >= size || (data[at] >> 4) != 0x1)
                return false;
            const int width = 1 << (data[at] & 0x0F);
            if (!readInt(at + 1, width, count))
                return false;
            at += 1 + width;
        }
        const bool container = type == 0xA || type == 0xC || type == 0xD;
        const bool sized = type >= 0x4 && type <= 0x7; // data and strings
        // The count is capped by the value's size before it is multiplied, so a huge claimed
        // length cannot wrap the sum. Type 0x6 counts double because its characters take two bytes
        // each.
        expanded += 16 + (sized ? std::min<quint64>(count, quint64(size)) * (type == 0x6 ? 2 : 1) : 0);
        if (expanded > expandedLimit)
            return false;
        // Strings and numbers leave here unmarked, which is what lets several references share
        // them.
        if (!container)
            continue;
        // A second arrival means either a shared container or a cycle, and both are refused. The
        // top object has depth 0, so containers may nest eight deep.
        if (reached[qsizetype(offset)] || current.depth >= maximumDepth)
            return false;
        reached[qsizetype(offset)] = true;
        // A dictionary stores its key references followed by its value references, two for each
        // entry.
        const quint64 refs = type == 0xD ? count * 2 : count;
        if (refs > quint64(size) || quint64(at) + refs * quint64(refSize) > tableOffset)
            return false;
        for (quint64 i = 0; i < refs; ++i) {
            quint64 ref = 0;
            if (!readInt(at + qsizetype(i) * refSize, refSize, ref) || ref >= objectCount)
                return false;
            stack.append({ref, current.depth + 1});
        }
    }
    return true;
}

} // namespace

namespace FinderTagStorage {

FinderTag parse(const QString& stored)
{
    // "Work\n6" splits at index 4 into Work and 6. Text after a second line break is ignored, and
    // a string with no line break is a name with colour 0.
    const qsizetype first = stored.indexOf(u'\n');
    if (first < 0)
        return FinderTag{stored, 0};
    const qsizetype second = stored.indexOf(u'\n', first + 1);
    const QStringView colour = QStringView(stored).mid(first + 1, second < 0 ? -1 : second - first - 1);
    return FinderTag{stored.left(first), colourNumber(colour)};
}

std::optional<QList<FinderTag>> decode(const QByteArray& bytes)
{
    if (bytes.isEmpty())
        return std::nullopt;
    // Only binary lists go through the check; other formats, such as XML, go straight to libplist.
    if (bytes.startsWith("bplist") && !isBoundedBinaryPlist(bytes))
        return std::nullopt;
    plist_t raw = nullptr;
    plist_from_memory(bytes.constData(), uint32_t(bytes.size()), &raw);
    // Ownership is taken before the type is tested, so the tree is freed on every return below.
    // The items fetched from the array still belong to it.
    PlistPtr root(raw);
    if (!root || plist_get_node_type(raw) != PLIST_ARRAY)
        return std::nullopt;
    QList<FinderTag> tags;
    const uint32_t count = plist_array_get_size(raw);
    tags.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        plist_t item = plist_array_get_item(raw, i);
        // One item that is not a string rejects the whole value, so a caller gets all the tags or
        // nothing, not a partial list.
        if (!item || plist_get_node_type(item) != PLIST_STRING)
            return std::nullopt;
        uint64_t length = 0;
        const char* text = plist_get_string_ptr(item, &length);
        tags.append(parse(QString::fromUtf8(text, qsizetype(length))));
    }
    return tags;
}

QByteArray encode(const QList<FinderTag>& tags)
{
    PlistPtr array(plist_new_array());
    for (const FinderTag& tag : tags) {
        const QByteArray text = (tag.name + u'\n' + QString::number(tag.colorIndex)).toUtf8();
        // The array takes over the new string node, so freeing the array frees it too.
        plist_array_append_item(array.get(), plist_new_string(text.constData()));
    }
    char* out = nullptr;
    uint32_t length = 0;
    plist_to_bin(array.get(), &out, &length);
    if (!out)
        return {};
    // The bytes are copied out because libplist's buffer has to go back through its own free
    // function.
    QByteArray bytes(out, qsizetype(length));
    plist_to_bin_free(out);
    return bytes;
}

QList<FinderTag> read(const char* nativePath)
{
    // One listing call answers the common case (no tags at all) without a failed read per name.
    const QList<QByteArray> names = ExtendedAttributes::names(nativePath);
    if (names.isEmpty())
        return {};
    // This attribute wins because it holds colours as well as names. A missing, empty or
    // undecodable value falls through to the XDG list.
    if (names.contains(QByteArrayView(attributeName))) {
        if (const auto value = ExtendedAttributes::value(nativePath, attributeName);
            value && !value->isEmpty()) {
            if (auto tags = decodedTags().get('p', *value, decode))
                return *tags; // an empty array means no tags, without the fallback
        }
    }
    if (names.contains(QByteArrayView(xdgAttributeName))) {
        if (const auto value = ExtendedAttributes::value(nativePath, xdgAttributeName))
            return *decodedTags().get('x', *value, [](const QByteArray& v) {
                return std::optional<QList<FinderTag>>(parseXdgTags(v));
            });
    }
    return {};
}

} // namespace FinderTagStorage

std::optional<QColor> FinderTag::color() const
{
    // The numbers are the stored format and do not follow the order in which standard() lists the
    // colours.
    switch (colorIndex) {
    case 1:
        return QColor(142, 142, 147); // gray
    case 2:
        return QColor(40, 205, 65); // green
    case 3:
        return QColor(175, 82, 222); // purple
    case 4:
        return QColor(0, 122, 255); // blue
    case 5:
        return QColor(255, 204, 0); // yellow
    case 6:
        return QColor(255, 59, 48); // red
    case 7:
        return QColor(255, 149, 0); // orange
    default:
        return std::nullopt;
    }
}

QList<FinderTag> FinderTag::read(const QString& path)
{
    return FinderTagStorage::read(QFile::encodeName(path).constData());
}

std::optional<Error> FinderTag::write(const QList<FinderTag>& tags, const QString& path)
{
    const QByteArray native = QFile::encodeName(path);
    if (tags.isEmpty()) {
        // Both attributes are removed, since read() would otherwise find the names again in the
        // one left behind.
        if (const int err = ExtendedAttributes::remove(native.constData(), FinderTagStorage::attributeName))
            return Error::fromErrno(err, path);
        if (const int err =
                ExtendedAttributes::remove(native.constData(), FinderTagStorage::xdgAttributeName))
            return Error::fromErrno(err, path);
        return std::nullopt;
    }
    const QByteArray bytes = FinderTagStorage::encode(tags);
    // Even an empty array serialises to some bytes, so an empty result can only mean failure.
    // Nothing has been written at this point.
    if (bytes.isEmpty())
        return Error::withMessage(L(u"Štítky položky „%@“ nelze uložit.", QFileInfo(path).fileName()));
    if (const int err = ExtendedAttributes::set(native.constData(), FinderTagStorage::attributeName, bytes))
        return Error::fromErrno(err, path);
    QStringList names;
    names.reserve(tags.size());
    for (const FinderTag& tag : tags)
        names.append(tag.name);
    // Only names go into this attribute, so tags read back from it alone have colour 0.
    if (const int err = ExtendedAttributes::set(native.constData(), FinderTagStorage::xdgAttributeName,
                                                names.join(u',').toUtf8()))
        return Error::fromErrno(err, path);
    return std::nullopt;
}

const QList<FinderTag>& FinderTag::standard()
{
    static const QList<FinderTag> tags = [] {
        // The names follow the system's first language, not the language chosen in the
        // application, and are fixed at first use.
        const QStringList languages = QLocale::system().uiLanguages();
        const bool czech = !languages.isEmpty() && languages.first().toLower().startsWith(u"cs");
        struct Entry
        {
            const char16_t* english;
            const char16_t* czech;
            int colour;
        };
        static constexpr Entry entries[] = {
            {u"Red", u"Červená", 6},  {u"Orange", u"Oranžová", 7}, {u"Yellow", u"Žlutá", 5},
            {u"Green", u"Zelená", 2}, {u"Blue", u"Modrá", 4},      {u"Purple", u"Fialová", 3},
            {u"Gray", u"Šedá", 1},
        };
        QList<FinderTag> list;
        for (const Entry& e : entries)
            list.append(FinderTag{QString::fromUtf16(czech ? e.czech : e.english), e.colour});
        return list;
    }();
    return tags;
}

QImage FinderTag::dotImage(const std::optional<QColor>& color, qreal devicePixelRatio)
{
    // Rounding up keeps the whole dot at fractional scales: 1.3 gives 15.6, so 16 pixels. With the
    // ratio set on the image, the painter works in the 12-unit square, where the 9-unit circle
    // leaves a margin of 1.5.
    const int side = int(std::ceil(12 * devicePixelRatio));
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(devicePixelRatio);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF oval(1.5, 1.5, 9, 9);
    if (color) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(*color);
    } else {
        painter.setPen(QPen(labelColor(0.5), 1));
        painter.setBrush(Qt::NoBrush);
    }
    painter.drawEllipse(oval);
    return image;
}

QList<FinderTag::Run> FinderTag::attributedString(const QList<FinderTag>& tags)
{
    QList<Run> runs;
    for (qsizetype i = 0; i < tags.size(); ++i) {
        const FinderTag& tag = tags[i];
        // The separator goes before each tag but the first, so nothing trails the last name. Two
        // tags give five runs: dot, name, gap, dot, name.
        if (i > 0)
            runs.append(Run{QStringLiteral("  "), Run::Style::plain, {}});
        if (const auto c = tag.color())
            runs.append(Run{QStringLiteral("\u25CF "), Run::Style::dot, *c});
        else
            runs.append(Run{QStringLiteral("\u25CB "), Run::Style::tertiaryDot, {}});
        runs.append(Run{tag.name, Run::Style::name, {}});
    }
    return runs;
}
