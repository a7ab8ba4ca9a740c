// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

/// One entry of a server's folder listing.
struct RemoteEntry
{
    QString name; ///< for a link, the part before " -> "
    bool isDirectory = false;
    bool isLink = false; ///< a link is never a folder here
    std::optional<qint64> size;
    QDateTime modified; ///< UTC; invalid when it could not be read
    QString permissions;

    bool operator==(const RemoteEntry&) const = default;
};

/// Reads the long listings that FTP servers and sftp's "ls -la" print: the Unix layout and
/// the one of Windows servers. A hand-written scanner over each line (a folder of tens of
/// thousands of entries parses in milliseconds). Pure functions; `now` decides the year of
/// dates that give only a time of day. Safe from any thread.
namespace RemoteListingParser {

QList<RemoteEntry> parse(const QString& text, const QDateTime& now = QDateTime::currentDateTime());
/// sftp's "ls -la" names entries by the listed path ("pub/a.txt", "./."): the names become
/// their last component, and the folder's own "." and ".." are dropped after that. sftp
/// prints a line break in a name as it is: a line that is no listing line after an entry's
/// continues that entry's name.
QList<RemoteEntry> parseSftp(const QString& text, const QDateTime& now = QDateTime::currentDateTime());
/// "Mar", "3", "2021" or "10:30", read as local time; the moment in UTC.
QDateTime parseUnixDate(QStringView month, QStringView day, QStringView timeOrYear,
                        const QDateTime& now = QDateTime::currentDateTime());

} // namespace RemoteListingParser
