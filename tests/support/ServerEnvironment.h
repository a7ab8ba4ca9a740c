// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QFile>
#include <QHash>
#include <QString>

namespace testsupport {

/// The KEY=VALUE facts the running test servers published (ports, users, passwords, the
/// D-Bus address), read from the env file of tests/servers/services.
class ServerEnvironment
{
public:
    static const ServerEnvironment& instance()
    {
        static const ServerEnvironment env;
        return env;
    }

    /// True when `tests/servers/services start` ran for this build.
    bool available() const { return !values.isEmpty(); }
    /// The value of `key`; empty when the servers did not publish it.
    QString value(const QString& key) const { return values.value(key); }
    int port(const QString& key) const { return values.value(key).toInt(); }
    /// The state folder of the running servers.
    static QString folder() { return qEnvironmentVariable("TANDRO_SERVICES_DIR"); }

private:
    ServerEnvironment()
    {
        QFile file(folder() + QStringLiteral("/env"));
        if (!file.open(QIODevice::ReadOnly))
            return;
        while (!file.atEnd()) {
            const QString line = QString::fromUtf8(file.readLine()).trimmed();
            const qsizetype eq = line.indexOf(u'=');
            if (eq > 0)
                values.insert(line.left(eq), line.mid(eq + 1));
        }
    }
    QHash<QString, QString> values;
};

} // namespace testsupport

/// Fails the test (never skips it) when the servers are not running: a server test that
/// silently skips proves nothing in CI.
#define REQUIRE_SERVERS()                                                                                    \
    do {                                                                                                     \
        if (!testsupport::ServerEnvironment::instance().available())                                         \
            QFAIL("test servers are not running: start them with tests/servers/services start "              \
                  "(scripts/test does)");                                                                    \
    } while (false)
