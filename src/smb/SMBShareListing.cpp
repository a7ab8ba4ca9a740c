// SPDX-License-Identifier: GPL-3.0-or-later
#include "smb/SMBShareListing.h"

#include "core/Collation.h"

#include <QCoreApplication>
#include <QMutex>
#include <QProcess>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QUrl>

#include <algorithm>

namespace {

// Gets a server's shares by running the helper as a child process and reading its text. runSmbutil
// takes the path from smbutilPath, blocks until the helper ends and returns exit status and merged
// output. A successful output suits parseShares, which finds the table and reads it line by line
// through readShareLine. A failed one suits isConnectionProblem and failureOf, which search it for
// English phrases, so those phrases must stay in step with the helper's. The helper's path is the
// one piece of changeable shared state, guarded by a mutex.
const char16_t* const connectionMarkers[] = {
    u"could not connect", u"connection refused",    u"timed out",
    u"no route",          u"unknown host",          u"resolve",
    u"host is down",      u"nodename nor servname", u"network is unreachable",
};

// Joined straight into the patterns below as alternatives. A word typeWord() in the helper prints
// but this list lacks would make its lines unreadable here.
const QString typeWords = QStringLiteral("Disk|Pipe|Printer|Device|Comm");

// The share's name and type word in one line of the listing. The header's "Type" column
// says where the type word stands (printf pads by bytes, so columns are counted in UTF-8
// bytes), so a name or comment holding a type word ("Backup Disk") stays whole. A line
// out of column: the type word that ends it, else the first one after the name.
std::optional<std::pair<QString, QString>> readShareLine(const QString& line, qsizetype typeColumn)
{
    static const QRegularExpression typeAtStart(u"^("_qs + typeWords + u")(?:\\s|$)"_qs);
    static const QRegularExpression typeAtEnd(u"^(.+)\\s+("_qs + typeWords + u")\\s*$"_qs);
    static const QRegularExpression typeAfterName(u"^(.+?)\\s+("_qs + typeWords + u")\\b"_qs);
    if (typeColumn > 0) {
        const QByteArray bytes = line.toUtf8();
        // The size test covers both the byte before the column and the one at it. A shorter line,
        // or a name running across the column, yields no blank here and goes on to the patterns.
        const char before = bytes.size() > typeColumn ? bytes.at(typeColumn - 1) : 0;
        if (before == ' ' || before == '\t') {
            const QString name = QString::fromUtf8(bytes.left(typeColumn));
            const QRegularExpressionMatch type = typeAtStart.match(QString::fromUtf8(bytes.mid(typeColumn)));
            if (type.hasMatch())
                return std::pair{name, type.captured(1)};
        }
    }
    // The order matters: for "Backup Disk Disk" the greedy first pattern gives the name "Backup
    // Disk", while the second would stop at "Backup".
    for (const QRegularExpression* pattern : {&typeAtEnd, &typeAfterName})
        if (const QRegularExpressionMatch match = pattern->match(line); match.hasMatch())
            return std::pair{match.captured(1), match.captured(2)};
    // Blank lines and the closing "2 shares listed" end up here, as they hold no type word.
    return std::nullopt;
}

QMutex pathLock;
// Hands out a reference to the one stored path, so callers must hold pathLock for as long as they
// use it.
QString& overriddenPath()
{
    static QString path;
    return path;
}

} // namespace

namespace SMBShareListing {

QString smbutilPath()
{
    QMutexLocker lock(&pathLock);
    // An empty override counts as none, so setSmbutilPath("") brings back the default. The result
    // is copied while the lock is still held.
    if (!overriddenPath().isEmpty())
        return overriddenPath();
    return QCoreApplication::applicationDirPath() + QStringLiteral("/tandro-smbutil");
}

void setSmbutilPath(const QString& path)
{
    QMutexLocker lock(&pathLock);
    overriddenPath() = path;
}

QString target(const std::optional<QString>& user, const QString& host, const std::optional<int>& port)
{
    QString text = QStringLiteral("//");
    // "@", ":", "/" and "%" in the name do get encoded: "a:b" becomes "a%3Ab", which keeps the
    // helper from taking "b" for a password.
    if (user && !user->isEmpty())
        // The characters a URL's user part may hold unencoded besides letters, digits, "-._~".
        text += QString::fromLatin1(QUrl::toPercentEncoding(*user, "!$&'()*+,;=")) + u'@';
    // An IPv6 address needs brackets to set its colons apart from the port's: "fe80::1" with port
    // 445 gives "[fe80::1]:445".
    text += host.contains(u':') ? u'[' + host + u']' : host;
    if (port)
        text += u':' + QString::number(*port);
    return text;
}

Result runSmbutil(const QStringList& arguments, const std::optional<QString>& password)
{
    QProcess process;
    // The helper writes its failure reason to standard error; merging puts it into the text that
    // failureOf searches.
    process.setProcessChannelMode(QProcess::MergedChannels);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Removed first, so a value inherited from our own environment is not used when the caller
    // gives no password.
    env.remove(QString::fromLatin1(passwordVariable));
    if (password && !password->isEmpty())
        env.insert(QString::fromLatin1(passwordVariable), *password);
    process.setProcessEnvironment(env);
    process.start(smbutilPath(), arguments);
    // -1 cannot be confused with the helper's own exit codes, which are 0, 1 and 2.
    if (!process.waitForStarted(-1))
        return Result{-1, process.errorString()};
    process.closeWriteChannel();
    // QProcess drains the pipe while it waits, so a long answer cannot stall the helper.
    process.waitForFinished(-1);
    QStringDecoder decoder(QStringDecoder::Utf8);
    QString output = decoder.decode(process.readAll());
    // After a crash exitCode() means nothing, so -1 is reported along with whatever was printed
    // before.
    if (process.exitStatus() != QProcess::NormalExit)
        return Result{-1, output + process.errorString()};
    return Result{process.exitCode(), output};
}

QStringList parseShares(const QString& output)
{
    const QStringList lines = output.split(QRegularExpression(QStringLiteral("\\r\\n|\\n|\\r")));
    const auto header =
        std::find_if(lines.begin(), lines.end(), [](const QString& line) { return line.startsWith(u"---"); });
    // Without a line of dashes there is no table, as in an error message, and the result is empty.
    if (header == lines.end())
        return {};
    qsizetype typeColumn = -1;
    // The titles stand directly above the dashes; the check keeps header - 1 inside the list.
    if (header != lines.begin()) {
        static const QRegularExpression typeTitle(QStringLiteral("\\sType\\b"));
        const QString titles = *(header - 1);
        // The match starts at the blank before "Type", hence the + 1. With "Share" padded to 24
        // the match starts at 23 and the column is 24.
        if (const QRegularExpressionMatch match = typeTitle.match(titles); match.hasMatch())
            typeColumn = titles.left(match.capturedStart() + 1).toUtf8().size();
    }
    QStringList names;
    for (auto line = header + 1; line != lines.end(); ++line) {
        if (line->startsWith(u"---"))
            continue;
        const auto share = readShareLine(*line, typeColumn);
        if (!share || share->second != u"Disk")
            continue;
        QString name = share->first;
        // A name cut at the column still carries its padding. It must go before the "$" test
        // below, which looks at the last character.
        while (!name.isEmpty() && (name.front() == u' ' || name.front() == u'\t'))
            name.remove(0, 1);
        while (!name.isEmpty() && (name.back() == u' ' || name.back() == u'\t'))
            name.chop(1);
        if (!name.isEmpty() && !name.endsWith(u'$'))
            names.append(name);
    }
    // Stable, so names the collator treats as equal keep the order in which the server sent them.
    std::stable_sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
        return Collation::collator().compare(a, b) < 0;
    });
    return names;
}

bool isConnectionProblem(const QString& output)
{
    // The markers are written in lower case, so lowering the output makes the comparison ignore
    // case.
    const QString lower = output.toLower();
    return std::any_of(std::begin(connectionMarkers), std::end(connectionMarkers),
                       [&](const char16_t* marker) { return lower.contains(QStringView(marker)); });
}

std::optional<NetworkFailure> failureOf(const QString& output)
{
    // The helper says these in fixed English words (tandro-smbutil's reason()).
    const auto says = [&](const char16_t* words) { return output.contains(QStringView(words), Qt::CaseInsensitive); };
    // The first match wins, so a text that names both a login and a connection problem counts as a
    // login failure.
    if (says(u"Authentication error"))
        return NetworkFailure::login;
    if (says(u"Unknown host") || says(u"resolve"))
        return NetworkFailure::hostNotFound;
    if (says(u"Connection refused"))
        return NetworkFailure::refused;
    if (says(u"timed out"))
        return NetworkFailure::timedOut;
    if (says(u"No route") || says(u"unreachable") || says(u"Host is down") || says(u"could not connect"))
        return NetworkFailure::unreachable;
    return std::nullopt;
}

} // namespace SMBShareListing
