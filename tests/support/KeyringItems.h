// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QCoreApplication>
#include <QList>
#include <QProcess>
#include <QString>

namespace testsupport {

/// One key-ring item as another program (secret-tool) sees it.
struct KeyringItem
{
    QString label;
    QString user;
    QString protocol;
    QString port; ///< empty when the item has none
    QString secret;
};

/// Every item of the test session's key ring for `host`, read with secret-tool.
inline QList<KeyringItem> keyringItems(const QString& host)
{
    // secret-tool prints the attributes on standard error and the rest on standard output;
    // unbuffered and merged, each item's lines stay together.
    QProcess tool;
    tool.setProcessChannelMode(QProcess::MergedChannels);
    tool.start(QStringLiteral("stdbuf"),
               {QStringLiteral("-o0"), QStringLiteral("secret-tool"), QStringLiteral("search"),
                QStringLiteral("--all"), QStringLiteral("server"), host});
    tool.waitForFinished(20000);
    QList<KeyringItem> items;
    for (const QString& line : QString::fromUtf8(tool.readAll()).split(u'\n')) {
        if (line.startsWith(u'['))
            items.append(KeyringItem{});
        if (items.isEmpty())
            continue;
        const QString value = line.section(QStringLiteral(" = "), 1);
        if (line.startsWith(u"label = "))
            items.last().label = value;
        else if (line.startsWith(u"secret = "))
            items.last().secret = value;
        else if (line.startsWith(u"attribute.user = "))
            items.last().user = value;
        else if (line.startsWith(u"attribute.protocol = "))
            items.last().protocol = value;
        else if (line.startsWith(u"attribute.port = "))
            items.last().port = value;
    }
    return items;
}

/// A host name of its own per test, so runs and tests never see each other's items.
inline QString uniqueKeyringHost(const char* tag)
{
    static int serial = 0;
    return QStringLiteral("%1-%2-%3.keyring.test")
        .arg(QLatin1StringView(tag))
        .arg(QCoreApplication::applicationPid())
        .arg(++serial);
}

} // namespace testsupport
