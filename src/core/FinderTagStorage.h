// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/FinderTag.h"

#include <QByteArray>

/// The tag attribute's codec, for callers that already hold the encoded path (the file
/// item reads tags for every listed entry and must not encode the path twice).
namespace FinderTagStorage {

inline constexpr char attributeName[] = "user.com.apple.metadata:_kMDItemUserTags";
inline constexpr char xdgAttributeName[] = "user.xdg.tags";

QList<FinderTag> read(const char* nativePath);
/// One stored string, "Work\n6", as a tag.
FinderTag parse(const QString& stored);
/// The binary property list for the tags; empty when serialisation fails.
QByteArray encode(const QList<FinderTag>& tags);
/// The tags in an attribute value of any property-list format; nothing when it is no
/// array of strings.
std::optional<QList<FinderTag>> decode(const QByteArray& bytes);

} // namespace FinderTagStorage
