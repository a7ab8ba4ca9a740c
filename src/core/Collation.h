// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QCollator>

#include <unicode/uversion.h>

#include <memory>

U_NAMESPACE_BEGIN
class Collator;
U_NAMESPACE_END

/// The file browser's order of names, kinds and tag names: ICU collation, numeric
/// ("file9" before "file10"), case-insensitive, in the language in force. Every comparison
/// of such texts goes through collators made here, so sorting, grouping and sort keys agree.
namespace Collation {

/// The collator of the calling thread (QCollator is not safe to share between threads).
const QCollator& collator();

/// An ICU collator with the same rules, for sort keys; null when ICU cannot make one.
std::unique_ptr<icu::Collator> makeIcuCollator();

} // namespace Collation
