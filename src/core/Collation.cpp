// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/Collation.h"

#include "core/Localization.h"

#include <QLocale>

#include <unicode/coll.h>

namespace {

// Supplies a Qt and an ICU collator for the program's language, both comparing digits as numbers,
// so "file2" comes before "file10", and ignoring case.
const char* localeName()
{
    return Loc::isEnglish() ? "en_US" : "cs_CZ";
}

} // namespace

namespace Collation {

const QCollator& collator()
{
    // Built once per thread at first use; a later language change does not reach it.
    thread_local const QCollator instance = [] {
        QCollator c{QLocale(QString::fromLatin1(localeName()))};
        c.setNumericMode(true);
        c.setCaseSensitivity(Qt::CaseInsensitive);
        return c;
    }();
    return instance;
}

std::unique_ptr<icu::Collator> makeIcuCollator()
{
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Collator> c(icu::Collator::createInstance(icu::Locale(localeName()), status));
    if (U_FAILURE(status) || !c)
        return nullptr;
    // The settings QCollator applies for numeric mode and case insensitivity.
    c->setAttribute(UCOL_NUMERIC_COLLATION, UCOL_ON, status);
    // Secondary strength ignores case but not accents: "a" equals "A" but differs from "á".
    c->setAttribute(UCOL_STRENGTH, UCOL_SECONDARY, status);
    c->setAttribute(UCOL_ALTERNATE_HANDLING, UCOL_NON_IGNORABLE, status);
    return U_FAILURE(status) ? nullptr : std::move(c);
}

} // namespace Collation
