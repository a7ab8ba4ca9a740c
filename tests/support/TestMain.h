// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QApplication>
#include <QTemporaryDir>
#include <QTest>

#include <cstdlib>

namespace testsupport {

/// Points HOME and the XDG folders at a fresh temporary folder so no test touches the
/// real home or preferences. Call before the application object exists.
inline QTemporaryDir& isolateHome()
{
    static QTemporaryDir root(QDir::tempPath() + QStringLiteral("/tandro-test-XXXXXX"));
    const QByteArray base = root.path().toUtf8();
    const char* dirs[][2] = {{"HOME", "/home"},
                             {"XDG_CONFIG_HOME", "/config"},
                             {"XDG_DATA_HOME", "/data"},
                             {"XDG_CACHE_HOME", "/cache"},
                             {"XDG_RUNTIME_DIR", "/runtime"}};
    for (const auto& d : dirs) {
        const QByteArray path = base + d[1];
        QDir().mkpath(QString::fromUtf8(path));
        qputenv(d[0], path);
    }
    QFile::setPermissions(QString::fromUtf8(base + "/runtime"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // The language in force is chosen through the stored preference, as a user would.
    const QByteArray language = qgetenv("TANDRO_TEST_LANGUAGE");
    if (!language.isEmpty()) {
        QDir().mkpath(QString::fromUtf8(base + "/config/Tandro"));
        QFile conf(QString::fromUtf8(base + "/config/Tandro/Tandro.conf"));
        if (conf.open(QIODevice::WriteOnly))
            conf.write("[General]\nappLanguage=" + language + "\n");
    }
    return root;
}

/// The language this run of a bilingual test program is in ("cs" or "en").
inline QString testLanguage()
{
    const QString language = qEnvironmentVariable("TANDRO_TEST_LANGUAGE");
    return language.isEmpty() ? QStringLiteral("cs") : language;
}

} // namespace testsupport

/// QTEST_MAIN with an isolated home; the language follows LANGUAGE unless a test sets it.
#define TANDRO_TEST_MAIN(TestObject)                                                                         \
    int main(int argc, char* argv[])                                                                         \
    {                                                                                                        \
        testsupport::isolateHome();                                                                          \
        QApplication app(argc, argv);                                                                        \
        QApplication::setOrganizationName(QStringLiteral("Tandro"));                                         \
        QApplication::setApplicationName(QStringLiteral("Tandro"));                                          \
        TestObject tc;                                                                                       \
        return QTest::qExec(&tc, argc, argv);                                                                \
    }
