// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Private to the translation table: the pairs are kept as plain arrays in two files,
// the program's main texts and our own additions, and joined into one hash on first use.
struct EnglishPair
{
    const char16_t* czech;
    const char16_t* english;
};

extern const EnglishPair mainStrings[];
extern const int mainStringCount;
extern const EnglishPair ownStrings[];
extern const int ownStringCount;
