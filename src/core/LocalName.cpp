// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/LocalName.h"

#include "core/Localization.h"

namespace LocalName {

// Decides whether a name can stand as a single path component and joins it to a folder. child()
// asks check(), which relies on isPlain() and quotes a refused name in its error through shown().
bool isPlain(const QString& name)
{
    return !name.isEmpty() && name != u"." && name != u".." && !name.contains(u'/') &&
           !name.contains(QChar(0));
}

QString shown(const QString& name)
{
    QString text = name;
    text.replace(QChar(0), QChar(0x2400));
    return text;
}

std::optional<Error> check(const QString& name)
{
    if (isPlain(name))
        return std::nullopt;
    return Error::withMessage(
        L(u"Název „%@“ nelze použít: obsahuje „/“ nebo znak NUL, je prázdný, nebo je to „.“ či „..“.",
          shown(name)));
}

QString child(const QString& folder, const QString& name)
{
    if (const std::optional<Error> refused = check(name))
        throw *refused;
    // A folder that ends in a slash, such as the root, gets no second one: "/" and "a" give "/a".
    return folder.endsWith(u'/') ? folder + name : folder + u'/' + name;
}

} // namespace LocalName
