// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/EnglishStringsTable.h"

#include <iterator>

// Texts of our own that the translation table needs besides the main list, mostly
// error messages of the Linux services. Append; keep each pair on one line.
const EnglishPair ownStrings[] = {
    {u"„%@“: %@", u"“%@”: %@"},
    {u"Štítky položky „%@“ nelze uložit.", u"The tags of “%@” could not be saved."},
};
const int ownStringCount = std::size(ownStrings);
