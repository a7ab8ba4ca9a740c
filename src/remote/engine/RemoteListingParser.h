// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDateTime>
#include <QList>
#include <QRegularExpression>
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
    QDateTime modified; ///< invalid when it could not be read
    QString permissions;

    bool operator==(const RemoteEntry&) const = default;
};

/// Reads the long listings that FTP servers and sftp's "ls -la" print: the Unix layout and
/// the one of Windows servers. Pure functions; `now` decides the year of dates that give
/// only a time of day. Safe from any thread.
namespace RemoteListingParser {

QList<RemoteEntry> parse(const QString& text, const QDateTime& now = QDateTime::currentDateTime());
/// sftp's "ls -la" names entries by the listed path ("pub/a.txt", "./."): the names become
/// their last component, and the folder's own "." and ".." are dropped after that.
QList<RemoteEntry> parseSftp(const QString& text, const QDateTime& now = QDateTime::currentDateTime());
std::optional<RemoteEntry> parseUnix(const QString& line,
                                     const QDateTime& now = QDateTime::currentDateTime());
std::optional<RemoteEntry> parseDOS(const QString& line);
/// "Mar", "3", "2021" or "10:30"; local time.
QDateTime parseUnixDate(const QString& month, const QString& day, const QString& timeOrYear,
                        const QDateTime& now = QDateTime::currentDateTime());
/// The capture groups of the first match, group 0 left out; nothing without a match.
std::optional<QStringList> groups(const QRegularExpression* pattern, const QString& line);

const QRegularExpression* unixRegex();
const QRegularExpression* dosRegex();

} // namespace RemoteListingParser
