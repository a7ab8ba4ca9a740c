// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/Localization.h"

// The English table, keyed by the exact Czech text (quotes, ellipses, spaces and line
// breaks included).
const QHash<QString, QString>& englishStrings()
{
    static const QHash<QString, QString> table{
        {u"Kopírovat"_qs, u"Copy"_qs},
        {u"%@ z %@"_qs, u"%@ of %@"_qs},
    };
    return table;
}
