// SPDX-License-Identifier: GPL-3.0-or-later
// The hosts the connect dialog offers from an OpenSSH client configuration: Host names of
// the file and of what it includes, read the way ssh reads them, patterns left out.
#include "remote/SshConfig.h"
#include "support/TestMain.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

// Writes a row's files into a fresh temporary home folder, has SshConfig::hosts read them and
// compares the names it returns with the row's list. hosts_data supplies the rows, each a map from
// path to content and the names to be found, and hosts runs once for each row. The configuration
// file, the .ssh folder and the home are passed in as arguments, so a row depends only on files
// written below the temporary folder.
class TestSshConfig : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void hosts_data()
    {
        // Files by their path below the home folder; "$HOME" stands for its absolute path.
        QTest::addColumn<QVariantMap>("files");
        // The lists are compared with QCOMPARE, so order and number count too: a row states the
        // sequence in which the names must come.
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("several per line, in order")
            << QVariantMap{{u".ssh/config"_qs, u"Host alpha beta\n  HostName a.example\nHost gamma\n"_qs}}
            << QStringList{u"alpha"_qs, u"beta"_qs, u"gamma"_qs};
        // A name is dropped for "*", "?" or a leading "!", one name at a time, so web1 survives on
        // a line of patterns. Brackets are no wildcard to ssh, which is why [ab]c is kept as a
        // plain name.
        QTest::newRow("patterns name no host")
            << QVariantMap{{u".ssh/config"_qs, u"Host *\n  User x\nHost *.corp web? !old web1 [ab]c\n"_qs}}
            << QStringList{u"web1"_qs, u"[ab]c"_qs};
        // "HostName f" must not pass for a Host line through a prefix match, so f is not expected.
        QTest::newRow("keyword spellings and comments")
            << QVariantMap{{u".ssh/config"_qs,
                            u"host a\nHOST=b\nHost = c\n\tHost\td # not a host\n  # Host e\nHostName f\n"_qs}}
            << QStringList{u"a"_qs, u"b"_qs, u"c"_qs, u"d"_qs};
        QTest::newRow("quoted") << QVariantMap{{u".ssh/config"_qs, u"Host \"quoted\" 'single'\n"_qs}}
                                << QStringList{u"quoted"_qs, u"single"_qs};
        // The second line adds only b; a keeps the place of its first mention.
        QTest::newRow("each host once")
            << QVariantMap{{u".ssh/config"_qs, u"Host a\nHost b a\n"_qs}} << QStringList{u"a"_qs, u"b"_qs};
        QTest::newRow("a Match block ends at the next Host")
            << QVariantMap{{u".ssh/config"_qs, u"Match host x exec \"true\"\n  User y\nHost after\n"_qs}}
            << QStringList{u"after"_qs};
        // Included names come in at the place of the Include line, between first and last, not
        // after the whole outer file.
        QTest::newRow("relative include: inside ~/.ssh, glob matches sorted")
            << QVariantMap{{u".ssh/config"_qs, u"Host first\nInclude conf.d/*.conf\nHost last\n"_qs},
                           {u".ssh/conf.d/b.conf"_qs, u"Host b1\n"_qs},
                           {u".ssh/conf.d/a.conf"_qs, u"Host a1\n"_qs},
                           {u".ssh/conf.d/ignored.txt"_qs, u"Host never\n"_qs}}
            << QStringList{u"first"_qs, u"a1"_qs, u"b1"_qs, u"last"_qs};
        // Resolved against the including file's folder, other.conf would be looked for in
        // .ssh/conf.d, and deep would be missing.
        QTest::newRow("include in an included file is relative to ~/.ssh too")
            << QVariantMap{{u".ssh/config"_qs, u"Include conf.d/a.conf\n"_qs},
                           {u".ssh/conf.d/a.conf"_qs, u"Host a1\nInclude other.conf\n"_qs},
                           {u".ssh/other.conf"_qs, u"Host deep\n"_qs}}
            << QStringList{u"a1"_qs, u"deep"_qs};
        QTest::newRow("several files on one line, home and absolute paths")
            << QVariantMap{{u".ssh/config"_qs, u"Include ~/more/x $HOME/abs/y\n"_qs},
                           {u"more/x"_qs, u"Host from-home\n"_qs},
                           {u"abs/y"_qs, u"Host from-absolute\n"_qs}}
            << QStringList{u"from-home"_qs, u"from-absolute"_qs};
        QTest::newRow("include inside a Host block")
            << QVariantMap{{u".ssh/config"_qs, u"Host outer\n  Include inner.conf\n"_qs},
                           {u".ssh/inner.conf"_qs, u"Host inner\n"_qs}}
            << QStringList{u"outer"_qs, u"inner"_qs};
        QTest::newRow("a missing include is no error")
            << QVariantMap{{u".ssh/config"_qs, u"Include nothing/*.conf missing.conf\nHost still\n"_qs}}
            << QStringList{u"still"_qs};
        // The reader itself has to stop the recursion, and looped may come out only once.
        QTest::newRow("a file that includes itself ends")
            << QVariantMap{{u".ssh/config"_qs, u"Include loop.conf\n"_qs},
                           {u".ssh/loop.conf"_qs, u"Host looped\nInclude loop.conf\n"_qs}}
            << QStringList{u"looped"_qs};
        QTest::newRow("no configuration") << QVariantMap{} << QStringList{};
    }
    void hosts()
    {
        QFETCH(QVariantMap, files);
        QFETCH(QStringList, expected);
        QTemporaryDir root;
        const QString home = root.filePath(u"home"_qs);
        QVERIFY(QDir().mkpath(home + u"/.ssh"_qs));
        for (auto it = files.cbegin(); it != files.cend(); ++it) {
            const QString path = home + u'/' + it.key();
            QVERIFY(QDir().mkpath(QFileInfo(path).path()));
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            // Only "$HOME" is replaced here; "~" reaches the reader as written, which has to
            // expand it with the home it is given.
            file.write(it.value().toString().replace(u"$HOME"_qs, home).toUtf8());
        }
        QCOMPARE(SshConfig::hosts(home + u"/.ssh/config"_qs, home + u"/.ssh"_qs, home), expected);
    }
};

TANDRO_TEST_MAIN(TestSshConfig)
#include "tst_ssh_config.moc"
