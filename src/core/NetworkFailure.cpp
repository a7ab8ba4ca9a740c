// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/NetworkFailure.h"

#include "core/Error.h"
#include "core/Localization.h"

#include <cerrno>

namespace NetworkFailures {

// Maps each kind of failure to one sentence for the user. Failures of the connection, the login
// and the opening of an item have their own texts, translated by L(), while permission, space and
// missing items borrow the wording that Error::reason() gives for the matching errno value.
QString text(NetworkFailure failure)
{
    switch (failure) {
    case NetworkFailure::login:
        return L(u"Server odmítl přihlášení: zkontrolujte uživatelské jméno a heslo.");
    case NetworkFailure::hostNotFound:
        return L(u"Server se nepodařilo najít: zkontrolujte jeho adresu.");
    case NetworkFailure::refused:
        return L(u"Server odmítl spojení: zkontrolujte adresu a port.");
    case NetworkFailure::unreachable:
        return L(u"Se serverem se nepodařilo spojit: zkontrolujte adresu a port.");
    case NetworkFailure::timedOut:
        return L(u"Server neodpověděl včas.");
    case NetworkFailure::connectionLost:
        return L(u"Spojení se serverem se přerušilo.");
    case NetworkFailure::certificate:
        return L(u"Certifikát serveru není důvěryhodný.");
    case NetworkFailure::notOpened:
        return L(u"Položku na serveru nelze otevřít: neexistuje, nebo k ní nemáte přístup.");
    // The same words as for a local disk: they say nothing about where it happened.
    case NetworkFailure::permission:
        return Error::reason(EACCES);
    case NetworkFailure::noSpace:
        return Error::reason(ENOSPC);
    case NetworkFailure::noSuchItem:
        return Error::reason(ENOENT);
    }
    // Reached only by a value that is no enumerator. Having no default label lets a compiler that
    // checks switches point out a new enumerator without a sentence.
    return QString();
}

} // namespace NetworkFailures
