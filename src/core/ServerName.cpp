// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/ServerName.h"

#include "core/LocalName.h"
#include "core/Localization.h"

namespace ServerName {

// Runs its checks in a fixed order, item.remotePath, LocalName::check, line breaks, then the FTP
// encoding, and returns the first error found, or nullopt when none applies.
std::optional<Error> refusal(const FileItem& item)
{
    if (!item.remotePath)
        return std::nullopt;
    if (std::optional<Error> notPlain = LocalName::check(item.name))
        return notPlain;
    if (item.name.contains(u'\n') || item.name.contains(u'\r')) {
        // Only the message gets spaces in place of the breaks, so that it stays on one line;
        // item.name itself is left alone.
        QString shown = item.name;
        shown.replace(u'\n', u' ').replace(u'\r', u' ');
        return Error::withMessage(
            L(u"Název „%@“ obsahuje zalomení řádku a na serveru ho nelze použít.", shown));
    }
    const QString scheme = item.url().scheme();
    if ((scheme == u"ftp" || scheme == u"ftps") && item.name.contains(QChar::ReplacementCharacter))
        return Error::withMessage(
            L(u"S položkou „%@“ nelze na serveru FTP pracovat: její název obsahuje bajty, "
              u"které nejsou platné UTF-8, a server by dostal jiný název.",
              item.name));
    return std::nullopt;
}

} // namespace ServerName
