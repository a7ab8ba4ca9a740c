// SPDX-License-Identifier: GPL-3.0-or-later
#include "remote/RemoteErrors.h"

#include "core/Localization.h"

#include <QRegularExpression>

namespace RemoteErrors {

namespace {

// Goes by curl's exit code and looks into the text only where one code covers several causes. No
// value means there are no words for the failure, and the callers then show the tool's text alone.
std::optional<NetworkFailure> fromCurl(int code, const QString& text)
{
    // FTP reply codes inside curl's text tell what a refused upload was about.
    const auto replied = [&](const char16_t* reply) { return text.contains(QStringView(reply)); };
    switch (code) {
    case 6:
        return NetworkFailure::hostNotFound;
    case 7:
        // Code 7 stands for any failed connection; only the text tells a refusal from a host that
        // cannot be reached.
        return text.contains(u"refused", Qt::CaseInsensitive) ? NetworkFailure::refused
                                                               : NetworkFailure::unreachable;
    // 12 is the wait for the server to connect back in active FTP, 28 any other time limit.
    case 12:
    case 28:
        return NetworkFailure::timedOut;
    case 55:
    case 56:
        return NetworkFailure::connectionLost;
    case 67:
        return NetworkFailure::login;
    // A bad client certificate (58) is worded like a server certificate that fails verification
    // (60).
    case 51:
    case 58:
    case 60:
    case 83:
        return NetworkFailure::certificate;
    case 35:
        // A handshake that failed for another reason (no common protocol) is no certificate matter.
        if (text.contains(u"certificate", Qt::CaseInsensitive))
            return NetworkFailure::certificate;
        return std::nullopt;
    // FTP answers 550 for a missing item and a forbidden one alike.
    case 9:
    case 78:
        return NetworkFailure::notOpened;
    case 25:
        // 552 and 452 are FTP's replies about storage. A refused upload with any other reply, such
        // as 553, counts as a matter of permission.
        return replied(u"552") || replied(u"452") ? NetworkFailure::noSpace : NetworkFailure::permission;
    default:
        return std::nullopt;
    }
}

// The first phrase that fits wins, so the order of the tests is part of the result: specific
// causes come before the general loss of connection.
std::optional<NetworkFailure> fromSsh(const QString& text)
{
    const auto says = [&](const char16_t* words) { return text.contains(QStringView(words), Qt::CaseInsensitive); };
    // Login refusals first: ssh adds "Connection closed" after them.
    if (text.contains(u"Permission denied ("))
        return NetworkFailure::login;
    if (says(u"Could not resolve hostname"))
        return NetworkFailure::hostNotFound;
    if (says(u"Connection refused"))
        return NetworkFailure::refused;
    if (says(u"No route to host") || says(u"Network is unreachable"))
        return NetworkFailure::unreachable;
    if (says(u"timed out") || says(u"not responding"))
        return NetworkFailure::timedOut;
    if (says(u"No space") || says(u"Quota exceeded"))
        return NetworkFailure::noSpace;
    // A login refusal, which lists its methods in parentheses as in "Permission denied
    // (publickey)", has returned above. What is left concerns a file or folder.
    if (says(u"Permission denied"))
        return NetworkFailure::permission;
    if (says(u"No such file") || says(u"not found"))
        return NetworkFailure::noSuchItem;
    // Tested last because these lines often follow the one that gives the real cause.
    if (says(u"Connection closed") || says(u"Connection reset") || says(u"Broken pipe"))
        return NetworkFailure::connectionLost;
    return std::nullopt;
}

} // namespace

std::optional<NetworkFailure> classify(const QString& toolText)
{
    static const QRegularExpression curlCode(QStringLiteral("curl: \\((\\d+)\\)"));
    // "curl: (28) …" gives 28. Once the pattern matches, the text never goes on to the ssh
    // phrases, even when fromCurl has no words for the code.
    if (const QRegularExpressionMatch match = curlCode.match(toolText); match.hasMatch())
        return fromCurl(match.captured(1).toInt(), toolText);
    return fromSsh(toolText);
}

RemoteError worded(const QString& toolText)
{
    if (const std::optional<NetworkFailure> failure = classify(toolText))
        return RemoteError(NetworkFailures::text(*failure), toolText);
    return RemoteError(toolText);
}

RemoteError forItem(const QString& path, const QString& toolText)
{
    if (const std::optional<NetworkFailure> failure = classify(toolText))
        return RemoteError(L(u"„%@“: %@", path, NetworkFailures::text(*failure)), toolText);
    return RemoteError(toolText);
}

} // namespace RemoteErrors
