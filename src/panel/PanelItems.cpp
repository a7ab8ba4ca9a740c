// SPDX-License-Identifier: GPL-3.0-or-later
#include "panel/PanelItems.h"

#include "core/Collation.h"

#include <QHash>
#include <QLocale>
#include <QThread>
#include <QtConcurrent/QtConcurrentMap>

#include <unicode/coll.h>
#include <unicode/sortkey.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>
#include <numeric>

namespace {

// Ranks of the distinct texts under the collator: few distinct kinds or tag names, so the
// collator runs on them only.
QHash<QString, qint64> collationRanks(QList<QString> texts)
{
    // Sorting by code units only serves to bring equal texts together for std::unique; the
    // collated order comes from the sort keys below.
    std::sort(texts.begin(), texts.end());
    texts.erase(std::unique(texts.begin(), texts.end()), texts.end());
    const QCollator& collator = Collation::collator();
    std::vector<QCollatorSortKey> keys;
    keys.reserve(texts.size());
    for (const QString& t : texts)
        keys.push_back(collator.sortKey(t));
    // Sorts positions instead of the texts, so that keys[i] keeps belonging to texts[i].
    std::vector<int> order(texts.size());
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(), [&](int a, int b) { return keys[a].compare(keys[b]) < 0; });
    QHash<QString, qint64> rank;
    rank.reserve(texts.size());
    qint64 r = 0;
    for (size_t i = 0; i < order.size(); ++i) {
        // Texts the collator holds equal share a rank, which lets a later criterion decide between
        // them. If the second and third of four texts are equal, the ranks are 0, 1, 1, 2.
        if (i > 0 && keys[order[i - 1]].compare(keys[order[i]]) != 0)
            ++r;
        rank.insert(texts[order[i]], r);
    }
    return rank;
}

// Ranks in plain code-unit order, no locale (permissions).
QHash<QString, qint64> literalRanks(QList<QString> texts)
{
    std::sort(texts.begin(), texts.end());
    texts.erase(std::unique(texts.begin(), texts.end()), texts.end());
    QHash<QString, qint64> rank;
    rank.reserve(texts.size());
    for (qsizetype i = 0; i < texts.size(); ++i)
        rank.insert(texts[i], i);
    return rank;
}

// ICU sort keys of all names, packed into one buffer per thread: comparing keys is then a
// memcmp on nearby memory, and the collator runs once per name instead of once per
// comparison.
std::vector<int> rankNames(const QList<FileItemPtr>& list)
{
    const int n = static_cast<int>(list.size());
    std::vector<int> rank(n, 0);
    if (n == 0)
        return rank;

    const std::unique_ptr<icu::Collator> prototype = Collation::makeIcuCollator();
    if (!prototype) {
        // Without ICU's collator the Qt one still gives the right order, only slower.
        std::vector<int> order(n);
        std::iota(order.begin(), order.end(), 0);
        const QCollator& collator = Collation::collator();
        std::sort(order.begin(), order.end(),
                  [&](int a, int b) { return collator.compare(list[a]->name, list[b]->name) < 0; });
        // Walks the names in sorted order; the rank grows only where neighbours differ, so equal
        // names share one and the ranks have no gaps.
        for (int i = 1; i < n; ++i)
            rank[order[i]] = rank[order[i - 1]] +
                             (collator.compare(list[order[i - 1]]->name, list[order[i]]->name) != 0 ? 1 : 0);
        return rank;
    }

    struct Key
    {
        quint64 prefix; // the first eight key bytes, big-endian: most comparisons end here
        const uint8_t* bytes;
        int length;
        int index;
    };
    std::vector<Key> keys(n);
    // Short lists are done on the calling thread; from 4096 names on, the work is split into one
    // to eight chunks.
    const int chunks = n < 4096 ? 1 : qBound(1, QThread::idealThreadCount(), 8);
    std::vector<std::vector<uint8_t>> arenas(chunks);
    std::vector<std::vector<std::pair<size_t, int>>> spans(chunks);
    auto makeKeys = [&](int chunk) {
        // Each chunk has its own collator, arena and spans, and writes only its own stretch of
        // `keys`, so the threads need no lock.
        std::unique_ptr<icu::Collator> collator(prototype->clone());
        // Neighbouring chunks share a bound, so no name is missed or done twice: of 10000 names in
        // 8 chunks, chunk 3 takes 3750 up to, not including, 5000. The product is 64-bit because
        // it could overflow an int.
        const int begin = int(qint64(n) * chunk / chunks);
        const int end = int(qint64(n) * (chunk + 1) / chunks);
        std::vector<uint8_t>& arena = arenas[chunk];
        // 48 bytes per name is a first estimate; the loop enlarges the arena when the keys need
        // more.
        arena.resize(size_t(end - begin) * 48);
        size_t used = 0;
        for (int i = begin; i < end; ++i) {
            const QString& name = list[i]->name;
            const auto* text = reinterpret_cast<const UChar*>(name.constData());
            int32_t needed = collator->getSortKey(text, int32_t(name.size()), arena.data() + used,
                                                  int32_t(std::min<size_t>(arena.size() - used, INT32_MAX)));
            // getSortKey returns the full length even when the buffer is too small, so the key is
            // made again after growing. Doubling keeps such growth rare.
            if (size_t(needed) > arena.size() - used) {
                arena.resize(std::max(arena.size() * 2, used + size_t(needed)));
                needed = collator->getSortKey(text, int32_t(name.size()), arena.data() + used, needed);
            }
            spans[chunk].emplace_back(used, needed);
            used += size_t(needed);
        }
        // Pointers are taken in a second pass, once the arena has its final size: a resize in the
        // first pass may move the buffer and leave earlier pointers dangling. Until then the spans
        // hold offsets.
        for (int i = begin; i < end; ++i) {
            const auto [offset, length] = spans[chunk][size_t(i - begin)];
            keys[i].index = i;
            keys[i].length = length;
            keys[i].bytes = arena.data() + offset;
            quint64 prefix = 0;
            // Keys shorter than eight bytes are padded with zeros: the bytes 2A 40 00 give
            // 0x2A40000000000000. The first byte ends up highest, so comparing the integers orders
            // them as comparing the bytes would.
            for (int b = 0; b < 8; ++b)
                prefix = (prefix << 8) | (b < length ? keys[i].bytes[b] : 0);
            keys[i].prefix = prefix;
        }
    };
    if (chunks == 1) {
        makeKeys(0);
    } else {
        QList<int> chunkList(chunks);
        std::iota(chunkList.begin(), chunkList.end(), 0);
        // Blocks until all chunks are done, so the local arenas and keys outlive the threads' use
        // of them.
        QtConcurrent::blockingMap(chunkList, makeKeys);
    }

    auto compare = [](const Key& a, const Key& b) {
        if (a.prefix != b.prefix)
            return a.prefix < b.prefix ? -1 : 1;
        // The prefixes are equal here, so the comparison goes on from the ninth byte: keys of 12
        // and 10 bytes compare two more, and if those match, the shorter comes first.
        const int common = std::min(a.length, b.length);
        if (const int c = common > 8 ? std::memcmp(a.bytes + 8, b.bytes + 8, size_t(common - 8)) : 0)
            return c;
        return a.length - b.length;
    };
    std::sort(keys.begin(), keys.end(), [&](const Key& a, const Key& b) { return compare(a, b) < 0; });
    for (int i = 1; i < n; ++i)
        rank[keys[i].index] = rank[keys[i - 1].index] + (compare(keys[i - 1], keys[i]) != 0 ? 1 : 0);
    return rank;
}

} // namespace

// nameRank[i] belongs to list[i], and every change of one has to be made to the other. The
// collator ranks the names only here; sorting afterwards just moves the ranks along.
void PanelItems::assign(QList<FileItemPtr> items)
{
    list = std::move(items);
    nameRank = rankNames(list);
}

void PanelItems::clear()
{
    list.clear();
    nameRank.clear();
}

void PanelItems::sort(ColumnID column, bool ascending)
{
    const int n = size();
    std::vector<char> folder(n);
    for (int i = 0; i < n; ++i)
        folder[i] = list[i]->isFolderLike;
    const std::vector<int> order =
        column == ColumnID::name ? orderByName(folder, ascending) : orderBy(column, folder, ascending);

    QList<FileItemPtr> sorted;
    sorted.reserve(n);
    std::vector<int> ranks(n);
    for (int i = 0; i < n; ++i) {
        // Each position occurs once in `order`, so no item is moved from twice.
        sorted.append(std::move(list[order[i]]));
        ranks[i] = nameRank[order[i]];
    }
    list = std::move(sorted);
    nameRank = std::move(ranks);
}

std::vector<int> PanelItems::orderByName(const std::vector<char>& folder, bool ascending) const
{
    // Name ranks are small dense integers: a counting sort gives the stable order in linear
    // time, folders first, equal names in listing order in either direction.
    const int n = size();
    const int ranks = n == 0 ? 0 : *std::max_element(nameRank.begin(), nameRank.end()) + 1;
    auto bucket = [&](int i) {
        // Descending order mirrors the rank within its half and leaves folders in the first half.
        // With 3 ranks, a file of rank 0 goes to bucket 3 ascending and 5 descending.
        const int r = ascending ? nameRank[i] : ranks - 1 - nameRank[i];
        return size_t((folder[i] ? 0 : ranks) + r);
    };
    std::vector<int> start(size_t(2 * ranks) + 1, 0);
    // Counts are stored one slot further on, so the running sum turns start[b] into the first
    // output position of bucket b. Items in buckets 1, 0, 1 give starts 0 and 1, and the order 1,
    // 0, 2.
    for (int i = 0; i < n; ++i)
        ++start[bucket(i) + 1];
    std::partial_sum(start.begin(), start.end(), start.begin());
    std::vector<int> order(n);
    for (int i = 0; i < n; ++i)
        order[size_t(start[bucket(i)]++)] = i;
    return order;
}

std::vector<int> PanelItems::orderBy(ColumnID column, const std::vector<char>& folder, bool ascending) const
{
    // Each item's sort key, its text turned into a rank once, so the sort compares integers.
    const int n = size();
    std::vector<qint64> number(n);
    QList<QString> texts(n);
    for (int i = 0; i < n; ++i) {
        FileItem::SortKey key = list[i]->sortKey(column);
        number[i] = key.number;
        texts[i] = std::move(key.text);
    }
    const QHash<QString, qint64> rank =
        FileItem::collatesText(column) ? collationRanks(texts) : literalRanks(texts);
    std::vector<qint64> textRank(n);
    for (int i = 0; i < n; ++i)
        textRank[i] = rank.value(texts[i]);

    std::vector<int> order(n);
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        // Decided before the direction is applied, so folders come first in descending order too.
        if (folder[a] != folder[b])
            return folder[a] > folder[b];
        int r = 0;
        if (number[a] != number[b])
            r = number[a] < number[b] ? -1 : 1;
        else if (textRank[a] != textRank[b])
            r = textRank[a] < textRank[b] ? -1 : 1;
        else if (nameRank[a] != nameRank[b])
            r = nameRank[a] < nameRank[b] ? -1 : 1;
        // Descending turns around the number, the text and the name tie-break alike. A full tie is
        // false both ways, so the stable sort keeps those items in their previous order.
        return ascending ? r < 0 : r > 0;
    });
    return order;
}

QList<PanelRow> PanelItems::buildRows(Grouping grouping, bool ungrouped, const QSet<QString>& expandedGroups,
                                      const QDateTime& now) const
{
    QList<PanelRow> rows;
    if (grouping == Grouping::none || ungrouped) {
        rows.reserve(list.size());
        for (const FileItemPtr& item : list)
            rows.append(PanelRow::forItem(item));
        return rows;
    }

    struct Group
    {
        Groupings::GroupKey key;
        std::vector<int> members;
    };
    std::vector<Group> groups;
    QHash<QString, int> byTitle;
    for (int i = 0; i < size(); ++i) {
        // Every item is measured against the same `now`, so one build cannot split items over a
        // change of time.
        Groupings::GroupKey key = Groupings::key(grouping, *list[i], now);
        auto it = byTitle.constFind(key.title);
        int g;
        if (it == byTitle.constEnd()) {
            g = static_cast<int>(groups.size());
            // The title is copied into the map before the key is moved into the group on the next
            // line.
            byTitle.insert(key.title, g);
            groups.push_back(Group{std::move(key), {}});
        } else {
            g = *it;
        }
        // Members are added in list order, so each group keeps the current sort.
        groups[g].members.push_back(i);
    }

    const QCollator& collator = Collation::collator();
    // This reorders `groups`, so the positions held in `byTitle` are no longer valid from here on.
    std::sort(groups.begin(), groups.end(), [&](const Group& a, const Group& b) {
        if (a.key.order != b.key.order)
            return a.key.order < b.key.order;
        return collator.compare(a.key.title, b.key.title) < 0;
    });

    // One row per header plus the members of open groups: three groups, one of them open with 5
    // items, make 8 rows.
    qsizetype total = static_cast<qsizetype>(groups.size());
    for (const Group& g : groups)
        if (expandedGroups.contains(g.key.title))
            total += static_cast<qsizetype>(g.members.size());
    rows.reserve(total);
    for (const Group& g : groups) {
        // The header carries the full member count even when the group is closed and its items get
        // no rows.
        rows.append(PanelRow::group(g.key.title, static_cast<int>(g.members.size())));
        if (expandedGroups.contains(g.key.title))
            for (int i : g.members)
                rows.append(PanelRow::forItem(list[i]));
    }
    return rows;
}
