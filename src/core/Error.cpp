// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/Error.h"

#include "core/Localization.h"

#include <QFileInfo>

#include <cerrno>
#include <cstring>

namespace {

// The reasons users meet most, in the language in force; the C library's own texts follow
// the system locale instead, so they are only the last resort.
QString reason(int errnum)
{
    // Each Czech literal doubles as the lookup key for its English text, so a change here must be
    // repeated character for character in ownStrings.
    switch (errnum) {
    case EACCES:
    case EPERM:
        return L(u"Nemáte potřebná oprávnění.");
    case ENOENT:
        return L(u"Položka neexistuje.");
    case EEXIST:
        return L(u"Položka se stejným názvem již existuje.");
    case ENOSPC:
        return L(u"Na disku není dost místa.");
    case EDQUOT:
        return L(u"Byla překročena kvóta disku.");
    case EROFS:
        return L(u"Svazek je jen pro čtení.");
    case ENOTEMPTY:
        return L(u"Složka není prázdná.");
    case ENAMETOOLONG:
        return L(u"Název je příliš dlouhý.");
    case EISDIR:
        return L(u"Položka je složka.");
    case ENOTDIR:
        return L(u"Část cesty není složka.");
    case EBUSY:
    case ETXTBSY:
        return L(u"Položka se právě používá.");
    // ENOTSUP has the same value on Linux, so a separate case for it would not compile.
    case EOPNOTSUPP:
        return L(u"Souborový systém tuto operaci nepodporuje.");
    case EIO:
        return L(u"Při čtení nebo zápisu na disk došlo k chybě.");
    case ELOOP:
        return L(u"Příliš mnoho úrovní symbolických odkazů.");
    case EFBIG:
        return L(u"Soubor je pro tento svazek příliš velký.");
    case E2BIG:
        return L(u"Údaj je příliš velký.");
    default:
        // fromLocal8Bit copies the text at once, because strerror may reuse its buffer on the next
        // call.
        return QString::fromLocal8Bit(std::strerror(errnum));
    }
}

} // namespace

// With ENOENT and "/home/a/dopis.txt" the message is "„dopis.txt“: Položka neexistuje." in Czech.
Error Error::fromErrno(int errnum, const QString& path)
{
    // fileName() is empty for a path ending in a slash, such as "/" or "/home/a/"; the whole path
    // is shown then, so the quotes are not left empty.
    const QString name = QFileInfo(path).fileName();
    return Error{errnum, L(u"„%@“: %@", name.isEmpty() ? path : name, reason(errnum))};
}

// The leading :: picks the file's own helper; without it the method would call itself without end.
QString Error::reason(int errnum) { return ::reason(errnum); }
