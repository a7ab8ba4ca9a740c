// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/EnglishStringsTable.h"
#include "core/Localization.h"

#include <iterator>

// Every text of the program, keyed by the exact Czech text (quotes, ellipses, spaces and
// line breaks included), with its English value.
const EnglishPair designStrings[] = {
    {u"Kopírovat", u"Copy"},
    {u"%@ z %@", u"%@ of %@"},
};
const int designStringCount = std::size(designStrings);

const QHash<QString, QString>& englishStrings()
{
    static const QHash<QString, QString> table = [] {
        QHash<QString, QString> t;
        t.reserve(designStringCount + ownStringCount);
        for (int i = 0; i < designStringCount; ++i)
            t.insert(QString::fromUtf16(designStrings[i].czech), QString::fromUtf16(designStrings[i].english));
        for (int i = 0; i < ownStringCount; ++i)
            t.insert(QString::fromUtf16(ownStrings[i].czech), QString::fromUtf16(ownStrings[i].english));
        return t;
    }();
    return table;
}
