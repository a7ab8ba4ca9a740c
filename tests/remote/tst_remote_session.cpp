// SPDX-License-Identifier: GPL-3.0-or-later
// tandro-test: bilingual
#include "operations/JobControl.h"
#include "platform/TempFolder.h"
#include "remote/RemoteSession.h"
#include "support/RemoteServers.h"
#include "support/TestMain.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <signal.h>
#include <sys/stat.h>

#include <cerrno>
#include <thread>

namespace {

// A small valid configuration that tests change where they need to. The port defaults to 21
// whatever the protocol is, so sftp tests pass their own.
RemoteConfig config(RemoteProtocol proto, qint64 port = 21)
{
    RemoteConfig c;
    c.proto = proto;
    c.host = u"h"_qs;
    c.port = port;
    c.user = u"u"_qs;
    c.password = u"p"_qs;
    return c;
}

bool english()
{
    return testsupport::testLanguage() == u"en";
}

} // namespace

// Checks how a RemoteSession drives curl, sftp and ssh. The first tests compare the URLs, quoting,
// arguments, standard input and environment made for the tools. Others run the askpass script as
// ssh would, and try RemoteSession::run and RemoteProcess::Conversation on small shell scripts
// instead of a server. The last ones check that unusable paths and credentials are refused before
// a process starts. Tests share the private temporary folder and the home folder, so one that
// changes the askpass script, the folder's permissions or ssh's configuration has to put them back
// for the next.
class TestRemoteSession : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // The raw values have to survive the way there and back, and fromRaw takes the exact spelling
    // only: "FTP" gives nothing. ftps has port 21 as its default, like ftp.
    void protocols()
    {
        QCOMPARE(RemoteProtocols::all(),
                 (QList{RemoteProtocol::ftp, RemoteProtocol::ftps, RemoteProtocol::sftp}));
        for (RemoteProtocol p : RemoteProtocols::all())
            QCOMPARE(RemoteProtocols::fromRaw(RemoteProtocols::rawValue(p)), std::optional(p));
        QCOMPARE(RemoteProtocols::fromRaw(u"FTP"_qs), std::nullopt);
        QCOMPARE(RemoteProtocols::title(RemoteProtocol::ftps), u"FTP SSL"_qs);
        QCOMPARE(RemoteProtocols::defaultPort(RemoteProtocol::sftp), 22);
        QCOMPARE(RemoteProtocols::defaultPort(RemoteProtocol::ftps), 21);
    }

    // Each path gives three texts: one to show, and two for curl, as a file and as a folder. The
    // folder form ends in a slash, which makes curl list it instead of fetching it.
    void urls_data()
    {
        QTest::addColumn<RemoteProtocol>("proto");
        QTest::addColumn<qint64>("port");
        QTest::addColumn<bool>("anonymous");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("display");
        QTest::addColumn<QString>("fileURL");
        QTest::addColumn<QString>("folderURL");
        // The user appears only in the shown address. curl gets the login separately, through
        // curlCredentials.
        QTest::newRow("ftp, other port")
            << RemoteProtocol::ftp << qint64(2121) << false << u"pub/docs"_qs << u"ftp://u@h:2121/pub/docs"_qs
            << u"ftp://h:2121/pub/docs"_qs << u"ftp://h:2121/pub/docs/"_qs;
        // The shown address leaves out the default port and, for an anonymous login, the user; the
        // address for curl always names its port. An empty path gives one slash, and the folder
        // form adds no second.
        QTest::newRow("anonymous login folder") << RemoteProtocol::ftp << qint64(21) << true << QString()
                                                << u"ftp://h/"_qs << u"ftp://h:21/"_qs << u"ftp://h:21/"_qs;
        QTest::newRow("ftps shows ftps") << RemoteProtocol::ftps << qint64(21) << false << u"x"_qs
                                         << u"ftps://u@h/x"_qs << u"ftp://h:21/x"_qs << u"ftp://h:21/x/"_qs;
        QTest::newRow("sftp default port") << RemoteProtocol::sftp << qint64(22) << false << u"a"_qs
                                           << u"sftp://u@h/a"_qs << u"ftp://h:22/a"_qs << u"ftp://h:22/a/"_qs;
        // The shown address stays readable and unencoded. For curl the ";" becomes %3B, because
        // FTP URLs use it to attach a transfer type.
        QTest::newRow("encoding") << RemoteProtocol::ftp << qint64(21) << false << u"a b/c;d"_qs
                                  << u"ftp://u@h/a b/c;d"_qs << u"ftp://h:21/a%20b/c%3Bd"_qs
                                  << u"ftp://h:21/a%20b/c%3Bd/"_qs;
        // "#" and "?" would otherwise begin a fragment or a query and cut the path short. Letters
        // beyond ASCII are encoded by their UTF-8 bytes, so "č" becomes %C4%8D, while "+", "$" and
        // "@" may stay.
        QTest::newRow("hash, percent, question mark, czech")
            << RemoteProtocol::ftp << qint64(21) << false << u"#1/50%/why?/čaj+$@"_qs
            << u"ftp://u@h/#1/50%/why?/čaj+$@"_qs << u"ftp://h:21/%231/50%25/why%3F/%C4%8Daj+$@"_qs
            << u"ftp://h:21/%231/50%25/why%3F/%C4%8Daj+$@/"_qs;
        // Empty parts are dropped from curl's address, so "/a//b/" becomes "a/b". The shown
        // address keeps the path as given.
        QTest::newRow("doubled and outer slashes")
            << RemoteProtocol::ftp << qint64(21) << false << u"/a//b/"_qs << u"ftp://u@h//a//b/"_qs
            << u"ftp://h:21/a/b"_qs << u"ftp://h:21/a/b/"_qs;
    }
    void urls()
    {
        QFETCH(RemoteProtocol, proto);
        QFETCH(qint64, port);
        QFETCH(bool, anonymous);
        QFETCH(QString, path);
        QFETCH(QString, display);
        QFETCH(QString, fileURL);
        QFETCH(QString, folderURL);
        RemoteConfig c = config(proto, port);
        c.anonymous = anonymous;
        const RemoteSession session(c);
        QCOMPARE(session.displayURL(path), display);
        QCOMPARE(session.ftpURL(path, false), fileURL);
        QCOMPARE(session.ftpURL(path, true), folderURL);
    }

    // Two quotings of the same path: one for commands that take a plain name, one for commands
    // that take a pattern, where characters of the name must not act as wildcards.
    void batchQuoting_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("quoted");
        QTest::addColumn<QString>("pattern");
        QTest::newRow("plain") << u"a b"_qs << u"\"a b\""_qs << u"\"a b\""_qs;
        // Inside double quotes both the quote and the backslash get a backslash, so a"b\c is
        // written as "a\"b\\c".
        QTest::newRow("quote and backslash")
            << u"a\"b\\c"_qs << u"\"a\\\"b\\\\c\""_qs << u"\"a\\\"b\\\\c\""_qs;
        // The order of the escapes shows here: x\" must become x, two backslashes, then an escaped
        // quote. Escaping the quotes first and the backslashes after would double the backslash
        // just added.
        QTest::newRow("backslash before quote") << u"x\\\""_qs << u"\"x\\\\\\\"\""_qs << u"\"x\\\\\\\"\""_qs;
        // An empty path still has to be an argument; without the pair of quotes it would vanish
        // from the command.
        QTest::newRow("empty") << QString() << u"\"\""_qs << u"\"\""_qs;
        // sftp protects "*?[" inside quotes itself, braces only with a backslash.
        QTest::newRow("braces") << u"d/{..}"_qs << u"\"d/{..}\""_qs << u"\"d/\\{..\\}\""_qs;
        QTest::newRow("other glob characters") << u"[a]*?"_qs << u"\"[a]*?\""_qs << u"\"[a]*?\""_qs;
        // Quotes don't keep sftp from reading -r as an option, but "./" in front does, and it
        // names the same file. A dash further inside a path needs nothing.
        QTest::newRow("leading dash") << u"-r"_qs << u"\"./-r\""_qs << u"\"./-r\""_qs;
        QTest::newRow("dash inside") << u"d/-r"_qs << u"\"d/-r\""_qs << u"\"d/-r\""_qs;
    }
    void batchQuoting()
    {
        QFETCH(QString, path);
        QFETCH(QString, quoted);
        QFETCH(QString, pattern);
        QCOMPARE(RemoteSession::batchQuote(path), quoted);
        QCOMPARE(RemoteSession::batchPattern(path), pattern);
    }

    void curlCommandLine_data()
    {
        QTest::addColumn<RemoteConfig>("cfg");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QByteArray>("input");
        // "-K -" makes curl read more options from standard input. The login travels that way and
        // not as an argument, where other processes could see it.
        const QStringList base{u"-K"_qs,        u"-"_qs,
                               u"-s"_qs,        u"-S"_qs,
                               u"--globoff"_qs, u"--connect-timeout"_qs,
                               u"20"_qs,        u"--speed-limit"_qs,
                               u"1"_qs,         u"--speed-time"_qs,
                               u"60"_qs};
        RemoteConfig quoted = config(RemoteProtocol::ftp);
        quoted.user = u"jo\"e"_qs;
        quoted.password = u"pa\\ss"_qs;
        // In curl's config syntax a quote and a backslash inside a quoted value need a backslash,
        // or the value would end early or lose a character.
        QTest::newRow("quote in user, backslash in password")
            << quoted << base + QStringList{u"--ftp-pasv"_qs} << QByteArray("user = \"jo\\\"e:pa\\\\ss\"\n");
        // The copy keeps the user and password of the row above. They must not show up in the
        // input, since the anonymous flag goes before them.
        RemoteConfig anonymous = quoted;
        anonymous.anonymous = true;
        QTest::newRow("anonymous") << anonymous << base + QStringList{u"--ftp-pasv"_qs}
                                   << QByteArray("user = \"anonymous:guestuser@\"\n");
        RemoteConfig ftps = config(RemoteProtocol::ftps);
        ftps.ignoreCertificate = true;
        QTest::newRow("ftps ignoring the certificate")
            << ftps << base + QStringList{u"--ssl-reqd"_qs, u"-k"_qs, u"--ftp-pasv"_qs}
            << QByteArray("user = \"u:p\"\n");
        // A certificate the user trusted: its key is checked, not who issued it; a choice
        // not to verify wins over it.
        RemoteConfig pinned = config(RemoteProtocol::ftps);
        pinned.certificatePin = u"sha256//moL7RLvXU06fwElR7RD12XPfHlRZhllHi2PIU/yR9dc="_qs;
        // -k turns off the check of the issuer, which a self-signed certificate would fail, while
        // --pinnedpubkey still makes curl refuse a server with any other key. The two only work as
        // a pair.
        QTest::newRow("ftps with a trusted certificate")
            << pinned
            << base + QStringList{u"--ssl-reqd"_qs, u"-k"_qs, u"--pinnedpubkey"_qs, pinned.certificatePin,
                                  u"--ftp-pasv"_qs}
            << QByteArray("user = \"u:p\"\n");
        // Both settings are on now, and the pin has to drop out of the arguments: if it stayed,
        // curl would still refuse a server whose key has changed.
        pinned.ignoreCertificate = true;
        QTest::newRow("ftps not verified, a pin kept")
            << pinned << base + QStringList{u"--ssl-reqd"_qs, u"-k"_qs, u"--ftp-pasv"_qs}
            << QByteArray("user = \"u:p\"\n");
        // Without TLS there is nothing to verify, so the setting adds no argument. In active mode
        // "--ftp-port -" takes the place of --ftp-pasv; the two never stand together.
        RemoteConfig ftpIgnoring = config(RemoteProtocol::ftp);
        ftpIgnoring.ignoreCertificate = true;
        ftpIgnoring.activeMode = true;
        QTest::newRow("plain ftp never -k, active mode")
            << ftpIgnoring << base + QStringList{u"--ftp-port"_qs, u"-"_qs} << QByteArray("user = \"u:p\"\n");
    }
    void curlCommandLine()
    {
        QFETCH(RemoteConfig, cfg);
        QFETCH(QStringList, arguments);
        QFETCH(QByteArray, input);
        const RemoteSession session(cfg);
        // Compares the whole list, so an added option or a changed order shows up here too.
        QCOMPARE(session.curlArguments(), arguments);
        QCOMPARE(session.curlCredentials(), input);
    }

    void sftpCommandLine()
    {
        RemoteConfig c = config(RemoteProtocol::sftp, 2222);
        c.keyPath = u"~/.ssh/id_ed25519"_qs;
        c.password = u"se\"cret"_qs;
        const RemoteSession session(c, false);
        // The order matters. sftp's -b switches ssh to batch mode, which forbids password prompts,
        // and ssh keeps the first value it gets, so BatchMode=no has to come before -b. The "~" is
        // expanded here because no shell will do it, and "-b -" reads the commands from standard
        // input.
        QCOMPARE(session.sftpArguments(),
                 (QStringList{u"-o"_qs, u"BatchMode=no"_qs, u"-o"_qs, u"StrictHostKeyChecking=yes"_qs,
                              u"-o"_qs, u"ConnectTimeout=20"_qs, u"-o"_qs, u"ServerAliveInterval=10"_qs,
                              u"-o"_qs, u"ServerAliveCountMax=3"_qs, u"-o"_qs,
                              u"NumberOfPasswordPrompts=1"_qs, u"-P"_qs, u"2222"_qs, u"-i"_qs,
                              QDir::homePath() + u"/.ssh/id_ed25519"_qs, u"-b"_qs, u"-"_qs, u"u@h"_qs}));

        // The password goes to the script through the environment. The login goes with it, so that
        // the script can tell which server a prompt belongs to.
        const QProcessEnvironment env = session.sftpEnvironment();
        QCOMPARE(env.value(u"TANDRO_REMOTE_SECRET"_qs), c.password);
        QCOMPARE(env.value(u"TANDRO_REMOTE_LOGIN"_qs), u"u@h"_qs);
        // "force" makes ssh ask through the script even when it has a terminal. Older versions of
        // ssh also want DISPLAY to be set before they use askpass, so the check below expects some
        // value there.
        QCOMPARE(env.value(u"SSH_ASKPASS_REQUIRE"_qs), u"force"_qs);
        QVERIFY(!env.value(u"DISPLAY"_qs).isEmpty());
        const QString script = env.value(u"SSH_ASKPASS"_qs);
        QCOMPARE(QFileInfo(script).path(), TempFolder::path().path);
        struct stat st;
        // lstat looks at the name itself and doesn't follow it, so a symbolic link to a regular
        // file would fail the next check.
        QCOMPARE(::lstat(QFile::encodeName(script).constData(), &st), 0);
        QVERIFY(S_ISREG(st.st_mode));
        // The mask covers the special bits as well as the nine permission bits: exactly 0700, so
        // only the owner can read or run the script.
        QCOMPARE(st.st_mode & 07777, mode_t(0700));
        QFile file(script);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The secret never lands in the file; the script gives it back exactly, quote included.
        QVERIFY(!file.readAll().contains(c.password.toUtf8()));
        QProcess ask;
        ask.setProcessEnvironment(env);
        // Runs the script the way ssh does, with the prompt as its only argument. The prompt has
        // to name the login u@h for the password to be given.
        ask.start(script, {u"u@h's password: "_qs});
        QVERIFY(ask.waitForFinished());
        QCOMPARE(ask.readAllStandardOutput(), c.password.toUtf8() + '\n');

        // Without a password ssh still asks through askpass alone (never the terminal Tandro
        // was started from), which then has nothing to give.
        RemoteConfig keyOnly = c;
        // The key path is cleared along with the password, which the check for a missing -i below
        // depends on.
        keyOnly.password.clear();
        keyOnly.keyPath.clear();
        const RemoteSession noPassword(keyOnly, false);
        QVERIFY(noPassword.sftpEnvironment().contains(u"SSH_ASKPASS"_qs));
        QVERIFY(!noPassword.sftpEnvironment().contains(u"TANDRO_REMOTE_SECRET"_qs));
        QVERIFY(!noPassword.sftpArguments().contains(u"-i"_qs));
    }

    // A Host of ~/.ssh/config reaches ssh by its name; the port, user and key the dialog
    // filled in from ssh's configuration are not said again, only what the user changed.
    void sshConfigHostsKeepTheirConfiguration_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<qint64>("port");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QStringList>("target"); ///< the arguments after the common options
        QTest::addColumn<QString>("login");
        const QString home = QDir::homePath();
        // The account's name in the password database, which is ssh's default user when neither
        // the command line nor the configuration names one.
        const QString me = QString::fromLocal8Bit(::getpwuid(::getuid())->pw_name);
        // Port, user and key equal what the configuration gives for "work", so the host name alone
        // is passed. The login holds the real address, as that is what ssh writes in its prompt.
        QTest::newRow("as configured") << u"work"_qs << qint64(2200) << u"anna"_qs << u"~/.ssh/work_key"_qs
                                       << QStringList{u"work"_qs} << u"anna@127.0.0.1"_qs;
        // The configuration writes the key with "~" and this row with the full path. Both have to
        // be expanded before they are compared, or a needless -i would be passed.
        QTest::newRow("key given absolute")
            << u"work"_qs << qint64(2200) << u"anna"_qs << home + u"/.ssh/work_key"_qs
            << QStringList{u"work"_qs} << u"anna@127.0.0.1"_qs;
        // Only the value that differs is passed: 2201 instead of 2200 gives -P, while user and key
        // are still left to ssh.
        QTest::newRow("another port")
            << u"work"_qs << qint64(2201) << u"anna"_qs << u"~/.ssh/work_key"_qs
            << QStringList{u"-P"_qs, u"2201"_qs, u"work"_qs} << u"anna@127.0.0.1"_qs;
        // Another user is written in front of the host's configured name, not its address, so the
        // rest of the "work" section still applies. No key was chosen, so none is passed.
        QTest::newRow("another user") << u"work"_qs << qint64(2200) << u"bob"_qs << QString()
                                      << QStringList{u"bob@work"_qs} << u"bob@127.0.0.1"_qs;
        QTest::newRow("another key") << u"work"_qs << qint64(2200) << u"anna"_qs << u"~/.ssh/other_key"_qs
                                     << QStringList{u"-i"_qs, home + u"/.ssh/other_key"_qs, u"work"_qs}
                                     << u"anna@127.0.0.1"_qs;
        // With a HostKeyAlias ssh writes the alias in its password prompt. The login has to carry
        // it too, or the script would take the prompt for that of another host.
        QTest::newRow("host key alias") << u"aliased"_qs << qint64(22) << me << QString()
                                        << QStringList{u"aliased"_qs} << me + u"@keyname"_qs;
        QTest::newRow("plain host, ssh's defaults")
            << u"plain.example"_qs << qint64(22) << me << QString() << QStringList{u"plain.example"_qs}
            << me + u"@plain.example"_qs;
        // A default key chosen in the dialog is said outright: ssh would try it among others.
        QTest::newRow("plain host, a default key")
            << u"plain.example"_qs << qint64(22) << me << u"~/.ssh/id_ed25519"_qs
            << QStringList{u"-i"_qs, home + u"/.ssh/id_ed25519"_qs, u"plain.example"_qs}
            << me + u"@plain.example"_qs;
    }
    // Writes a real configuration into the home folder and lets the session find the host's
    // settings from it, then compares what is left of the arguments after the common ones.
    void sshConfigHostsKeepTheirConfiguration()
    {
        QFETCH(QString, host);
        QFETCH(qint64, port);
        QFETCH(QString, user);
        QFETCH(QString, key);
        QFETCH(QStringList, target);
        QFETCH(QString, login);
        const QString ssh = QDir::homePath() + u"/.ssh"_qs;
        QVERIFY(QDir().mkpath(ssh));
        // The key files are created empty: only their paths are compared, and no login is made
        // with them.
        for (const char* name : {"work_key", "other_key", "id_ed25519"}) {
            QFile keyFile(ssh + u'/' + QLatin1StringView(name));
            QVERIFY(keyFile.open(QIODevice::WriteOnly));
        }
        QFile configFile(ssh + u"/config"_qs);
        QVERIFY(configFile.open(QIODevice::WriteOnly | QIODevice::Truncate));
        configFile.write(
            "Host work\n  HostName 127.0.0.1\n  Port 2200\n  User anna\n  IdentityFile ~/.ssh/work_key\n"
            "Host aliased\n  HostName 127.0.0.1\n  HostKeyAlias keyname\n");
        // Closing writes the text out. It has to happen before the session is made, as the
        // configuration is read from the file.
        configFile.close();

        RemoteConfig c = config(RemoteProtocol::sftp, port);
        c.host = host;
        c.user = user;
        c.keyPath = key;
        c.password.clear();
        const RemoteSession session(c, false);
        const QStringList args = session.sftpArguments();
        const qsizetype batch = args.indexOf(u"-b"_qs);
        QVERIFY(batch > 0);
        // NumberOfPasswordPrompts=1 is the last of the common options, so what follows belongs to
        // this host. "-b" and its "-" are common too and are taken out before the comparison.
        QStringList given = args.mid(args.indexOf(u"NumberOfPasswordPrompts=1"_qs) + 1);
        given.removeAll(u"-b"_qs);
        given.removeAll(u"-"_qs);
        QCOMPARE(given, target);
        QCOMPARE(session.sftpEnvironment().value(u"TANDRO_REMOTE_LOGIN"_qs), login);
        // Removes the configuration again, so that later tests see hosts without settings.
        QFile::remove(ssh + u"/config"_qs);
    }

    // Each of ssh's questions gets only the answer the user gave for it, and what was asked
    // is noted ("+" answered, "-" not), so a login that lacked an answer can ask the user.
    void askpassAnswersOnlyWhatTheUserAnswered_data()
    {
        QTest::addColumn<QString>("prompt");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("passphrase");
        QTest::addColumn<QString>("answer"); ///< empty: none
        QTest::addColumn<QString>("noted");
        // The quote, the spaces and the "$" would be changed by a shell that expands or splits the
        // value, so these two answers show whether the script passes them on untouched.
        const QString password = u"se\"cret $x"_qs;
        const QString passphrase = u"key 'phrase'"_qs;
        const QString keyPrompt = u"Enter passphrase for key '/home/a/.ssh/id_ed25519': "_qs;
        QTest::newRow("password") << u"anna@127.0.0.1's password: "_qs << password << QString() << password
                                  << u"password+ anna@127.0.0.1's password: "_qs;
        // Keyboard-interactive prompts put the login in brackets in front. It is still the
        // server's password that is asked for, so the row expects it and not the passphrase.
        QTest::newRow("keyboard-interactive") << u"(anna@127.0.0.1) Password: "_qs << password << passphrase
                                              << password << u"password+ (anna@127.0.0.1) Password: "_qs;
        // A missing password is noted with "-" and isn't replaced by the passphrase, although one
        // was given.
        QTest::newRow("password, none given") << u"anna@127.0.0.1's password: "_qs << QString() << passphrase
                                              << QString() << u"password- anna@127.0.0.1's password: "_qs;
        // A jump host's login, or another user's, never gets the server's password.
        QTest::newRow("another host's password")
            << u"anna@jump.example's password: "_qs << password << QString() << QString()
            << u"other anna@jump.example's password: "_qs;
        QTest::newRow("another user's password") << u"root@127.0.0.1's password: "_qs << password << QString()
                                                 << QString() << u"other root@127.0.0.1's password: "_qs;
        // The login matches, but the question is not for the password. Sending it would spend an
        // attempt on an answer that can't be right, so the question is only noted as "other".
        QTest::newRow("one-time code") << u"(anna@127.0.0.1) Verification code: "_qs << password << QString()
                                       << QString() << u"other (anna@127.0.0.1) Verification code: "_qs;
        QTest::newRow("passphrase of the key")
            << keyPrompt << password << passphrase << passphrase << u"passphrase+ "_qs + keyPrompt;
        // The password is not tried as a passphrase. The "-" in the note tells that a passphrase
        // was asked for and not given.
        QTest::newRow("passphrase, only a password given")
            << keyPrompt << password << QString() << QString() << u"passphrase- "_qs + keyPrompt;
        // A passphrase belongs to the key named in passphraseKey; for any other path the question
        // stays unanswered.
        QTest::newRow("passphrase of another key")
            << u"Enter passphrase for key '/home/a/.ssh/other': "_qs << password << passphrase << QString()
            << u"passphrase- Enter passphrase for key '/home/a/.ssh/other': "_qs;
        // The question runs over three lines but is noted with spaces in place of the line breaks,
        // so each question takes one line in the note.
        QTest::newRow("host key question")
            << u"The authenticity of host '[127.0.0.1]:2222' can't be established.\nED25519 key fingerprint "
               u"is "
               u"SHA256:abc.\nAre you sure you want to continue connecting (yes/no/[fingerprint])? "_qs
            << password << passphrase << QString()
            << u"other The authenticity of host '[127.0.0.1]:2222' can't be established. ED25519 key "
               u"fingerprint is SHA256:abc. Are you sure you want to continue connecting (yes/no/[fingerprint])? "_qs;
        // The prompt ssh-keygen shows is answered only for the passphrase check.
        QTest::newRow("bare passphrase prompt") << u"Enter passphrase: "_qs << password << passphrase
                                                << QString() << u"other Enter passphrase: "_qs;
    }
    void askpassAnswersOnlyWhatTheUserAnswered()
    {
        QFETCH(QString, prompt);
        QFETCH(QString, password);
        QFETCH(QString, passphrase);
        QFETCH(QString, answer);
        QFETCH(QString, noted);
        RemoteConfig c = config(RemoteProtocol::sftp, 22);
        c.host = u"127.0.0.1"_qs;
        c.user = u"anna"_qs;
        c.password = password;
        c.passphrase = passphrase;
        c.passphraseKey = u"/home/a/.ssh/id_ed25519"_qs;
        const QString asked = TempFolder::path().path + u"/asked-test"_qs;
        // Clears a note left by an earlier row. The comparison below expects this row's line and
        // nothing else.
        QFile::remove(asked);
        QProcess run;
        run.setProcessEnvironment(RemoteSession(c, false).sftpEnvironment(asked));
        // The script's path is taken from the environment, as ssh finds it, and the prompt is its
        // only argument.
        run.start(run.processEnvironment().value(u"SSH_ASKPASS"_qs), {prompt});
        QVERIFY(run.waitForFinished());
        // The exit code must tell "no answer" from an answer: a script that ended with 0 and
        // printed nothing would hand ssh an empty password.
        QCOMPARE(run.exitCode() == 0, !answer.isEmpty());
        QCOMPARE(run.readAllStandardOutput(), answer.isEmpty() ? QByteArray() : answer.toUtf8() + '\n');
        QFile note(asked);
        QVERIFY(note.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(note.readAll()), noted + u'\n');
        note.remove();
    }

    // A passphrase is tried on the key locally, so a wrong one is told as such.
    void passphraseIsCheckedOnTheKey()
    {
        const QString key = TempFolder::path().path + u"/check_key"_qs;
        // ssh-keygen asks before it overwrites a key and would wait for an answer here, so both
        // files of an earlier run are removed.
        QFile::remove(key);
        QFile::remove(key + u".pub"_qs);
        QProcess keygen;
        keygen.start(u"ssh-keygen"_qs,
                     {u"-q"_qs, u"-t"_qs, u"ed25519"_qs, u"-N"_qs, u"right one"_qs, u"-f"_qs, key});
        QVERIFY(keygen.waitForFinished());
        QCOMPARE(keygen.exitCode(), 0);
        // The result has three states: the passphrase opens the key, it doesn't, or it can't be
        // told. A missing file gives the third, so that the user isn't told that the passphrase is
        // wrong.
        QCOMPARE(RemoteSession::passphraseOpens(key, u"right one"_qs), std::optional(true));
        QCOMPARE(RemoteSession::passphraseOpens(key, u"wrong"_qs), std::optional(false));
        QCOMPARE(RemoteSession::passphraseOpens(key + u".missing"_qs, u"right one"_qs), std::nullopt);
    }

    // What a failed run said decides whether it runs once more: only a lost connection, and
    // after a command started only when running it twice gives the same result.
    void lostConnectionsRunAgain_data()
    {
        QTest::addColumn<QString>("said");
        QTest::addColumn<bool>("ifUnsent");
        QTest::addColumn<bool>("always");
        // There is no line beginning with "sftp> ", so no command had been started yet and both
        // ways of retrying may run the batch again.
        QTest::newRow("shared connection gone before the batch")
            << u"mux_client_request_session: read from master failed: Broken pipe\nConnection closed"_qs
            << true << true;
        QTest::newRow("server down")
            << u"ssh: connect to host 127.0.0.1 port 2: Connection refused\nConnection closed"_qs << true
            << true;
        // The echoed command shows that the rename had begun and may already be done. A second run
        // could then fail for want of "a", so ifUnsent must not repeat it.
        QTest::newRow("lost during a command")
            << u"sftp> rename \"a\" \"b\"\nclient_loop: send disconnect: Broken pipe\nConnection closed"_qs
            << false << true;
        QTest::newRow("closed by the server during a command")
            << u"sftp> get \"a\" \"b\"\nConnection to 127.0.0.1 closed by remote host.\nConnection closed"_qs
            << false << true;
        // The text ends in "Connection closed" here too, but the cause is a refused login, which a
        // second run would only repeat. The closing line alone must not count as a lost
        // connection.
        QTest::newRow("refused login")
            << u"tandro@127.0.0.1: Permission denied (publickey,password).\r\nConnection closed"_qs << false
            << false;
        QTest::newRow("unknown server key")
            << u"Host key verification failed.\r\nConnection closed"_qs << false << false;
        QTest::newRow("unknown host name")
            << u"ssh: Could not resolve hostname nowhere: Name or service not known\r\nConnection closed"_qs
            << false << false;
        // The connection held and the command itself failed, so even a command that may be
        // repeated isn't.
        QTest::newRow("command failed") << u"sftp> ls \"x\"\nCan't ls: \"/x\" not found"_qs << false << false;
    }
    void lostConnectionsRunAgain()
    {
        QFETCH(QString, said);
        QFETCH(bool, ifUnsent);
        QFETCH(bool, always);
        QCOMPARE(RemoteSession::sftpMayRetry(said, RemoteSession::Retry::ifUnsent), ifUnsent);
        QCOMPARE(RemoteSession::sftpMayRetry(said, RemoteSession::Retry::always), always);
    }

    void lostFtpConnectionsRunAgain_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("ifUnsent");
        QTest::addColumn<bool>("always");
        // curl's code 7 means that no connection was made, so nothing can have reached the server
        // and even ifUnsent allows another run.
        QTest::newRow("could not connect") << 7 << true << true;
        // From here to the row with code 18 the connection existed before it broke. The server may
        // have carried out a command, so only Retry::always repeats the run.
        QTest::newRow("receiving failed") << 56 << false << true;
        QTest::newRow("sending failed") << 55 << false << true;
        QTest::newRow("empty reply") << 52 << false << true;
        QTest::newRow("transfer ended early") << 18 << false << true;
        QTest::newRow("login denied") << 67 << false << false;
        QTest::newRow("missing file") << 78 << false << false;
        QTest::newRow("refused command") << 21 << false << false;
        // A timeout isn't repeated, as another run could make the user wait through the same limit
        // again.
        QTest::newRow("timeout") << 28 << false << false;
        QTest::newRow("certificate") << 60 << false << false;
    }
    void lostFtpConnectionsRunAgain()
    {
        QFETCH(int, status);
        QFETCH(bool, ifUnsent);
        QFETCH(bool, always);
        QCOMPARE(RemoteSession::curlMayRetry(status, RemoteSession::Retry::ifUnsent), ifUnsent);
        QCOMPARE(RemoteSession::curlMayRetry(status, RemoteSession::Retry::always), always);
    }

    void askpassReplacesAPlantedLink()
    {
        const QString folder = TempFolder::path().path;
        const QString target = folder + u"/victim"_qs;
        QFile victim(target);
        QVERIFY(victim.open(QIODevice::WriteOnly));
        victim.write("keep");
        victim.close();
        const QString script = folder + u"/tandro-askpass.sh"_qs;
        // Takes away the script an earlier test may have left, since QFile::link doesn't replace
        // an existing file.
        QFile::remove(script);
        QVERIFY(QFile::link(target, script));
        // Must give back the same path with a regular file of its own there. Writing through the
        // link would overwrite the file it points to, and the checks below look for both.
        QCOMPARE(RemoteSession::askpassScript(), script);
        QVERIFY(!QFileInfo(script).isSymLink());
        QVERIFY(victim.open(QIODevice::ReadOnly));
        QCOMPARE(victim.readAll(), QByteArray("keep"));
    }

    void askpassRefusesAnUnsafeFolder()
    {
        const QString folder = TempFolder::path().path;
        // Read and search rights for others are added, which the private folder must not have.
        QVERIFY(QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                  QFileDevice::ExeOwner | QFileDevice::ReadOther |
                                                  QFileDevice::ExeOther));
        // Without the script the password stays out of the environment, and the login is not
        // tried at all: it would fail as if the password were wrong. The folder's error says why.
        RemoteConfig c = config(RemoteProtocol::sftp, 22);
        try {
            RemoteSession(c, false).sftpEnvironment();
            QFAIL("an environment was made without the private folder");
        } catch (const Error& e) {
            // TempFolder::path() is asked again while the rights are still too wide, as it reports
            // an error only then. The session must pass on that very message.
            QCOMPARE(e.message, TempFolder::path().error->message);
        }
        // Gives the folder its rights back for the tests that follow; askpassScript below has to
        // work again without a restart.
        QVERIFY(QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                  QFileDevice::ExeOwner));
        QCOMPARE(QFileInfo(RemoteSession::askpassScript()).path(), folder);
    }

    // The folder is fine but the script cannot take its name (a folder stands there): the
    // login is not tried with the password missing; the error names the file and the reason.
    void askpassThatCannotBeWrittenIsReported()
    {
        const QString folder = TempFolder::path().path;
        const QString script = folder + u"/tandro-askpass.sh"_qs;
        QFile::remove(script);
        // The folder inside makes sure that the name is held by a folder that isn't empty, which
        // neither a plain removal nor a rename of a file onto it can replace.
        QVERIFY(QDir().mkpath(script + u"/inside"_qs));
        RemoteConfig c = config(RemoteProtocol::sftp, 22);
        try {
            const QProcessEnvironment env = RemoteSession(c, false).sftpEnvironment();
            QFAIL(qPrintable(u"an environment was made without the script: "_qs +
                             env.value(u"SSH_ASKPASS"_qs, u"(none)"_qs)));
        } catch (const Error& e) {
            const QString expected = english()
                                         ? u"The password can’t be handed to ssh because the file “%1” "
                                           u"can’t be written: "_qs
                                         : u"Heslo nelze předat programu ssh, protože soubor „%1“ nelze "
                                           u"zapsat: "_qs;
            // Compares only the beginning, because the system's own reason follows and its wording
            // isn't fixed here.
            QVERIFY2(e.message.startsWith(expected.arg(script)), qPrintable(e.message));
        }
        // Nothing of the attempt is left beside it.
        QCOMPARE(QDir(folder).entryList({u".tandro-askpass-*"_qs}, QDir::Files | QDir::Hidden),
                 QStringList());
        // Frees the name again, and the next call has to write the script anew instead of
        // remembering the failure.
        QVERIFY(QDir(script).removeRecursively());
        QVERIFY(QFileInfo(RemoteSession::askpassScript()).isFile());
    }

    void runResults_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("output");
        QTest::addColumn<QString>("error");
        // The sentence used when a tool fails without saying anything; %1 takes its exit code.
        const QString failed = english() ? u"The server operation failed (code %1)."_qs
                                         : u"Operace na serveru selhala (kód %1)."_qs;
        QTest::newRow("input reaches the tool") << u"cat"_qs << u"a\nb\n"_qs << u"a\nb\n"_qs << QString();
        // The byte with octal value 377 can't occur in UTF-8. It becomes U+FFFD, and the text
        // around it is kept.
        QTest::newRow("invalid UTF-8 replaced")
            << u"printf 'a\\377b'"_qs << QString() << u"a\uFFFDb"_qs << QString();
        // Standard error holds a line end and nothing else. After trimming it is empty, so the
        // sentence with the code is expected and not a blank message.
        QTest::newRow("only a line end on stderr")
            << u"echo >&2; exit 1"_qs << QString() << QString() << failed.arg(1);
        QTest::newRow("silent failure") << u"exit 7"_qs << QString() << QString() << failed.arg(7);
        // A text the program has no words for (tst_remote_errors has those) is shown whole.
        QTest::newRow("whole error text, trimmed") << u"printf '  curl: (21) one\\ntwo \\n\\n' >&2; exit 21"_qs
                                                   << QString() << QString() << u"curl: (21) one\ntwo"_qs;
        // More than a pipe buffer on standard error while standard output is still open.
        QTest::newRow("flood on stderr") << u"head -c 1000000 /dev/zero | tr '\\0' x >&2; echo done"_qs
                                         << QString() << u"done\n"_qs << QString();
        // Both pipes get far more than they can hold, so they have to be read at the same time, or
        // the tool would block on one while the reader waits for the other. Output on standard
        // error alone doesn't make a run fail.
        QTest::newRow("flood on both")
            << u"head -c 500000 /dev/zero >&2 & head -c 500000 /dev/zero | tr '\\0' y; wait"_qs << QString()
            << QString(500000, u'y') << QString();
        // The tool ends without reading 300000 characters. Writing to its closed pipe must neither
        // stop the test program with SIGPIPE nor turn the run into a failure.
        QTest::newRow("tool ignores its input")
            << u"exit 0"_qs << QString(300000, u'z') << QString() << QString();
    }
    void runResults()
    {
        QFETCH(QString, script);
        QFETCH(QString, input);
        QFETCH(QString, output);
        QFETCH(QString, error);
        try {
            // The empty optional for the environment means that the tool inherits ours, which lets
            // the script find cat, head and tr.
            const QString out = RemoteSession::run(u"/bin/sh"_qs, {u"-c"_qs, script}, input, std::nullopt);
            QVERIFY2(error.isEmpty(), "the run should have failed");
            QCOMPARE(out, output);
        } catch (const RemoteError& e) {
            // A row that should succeed has an empty error column, so a run that fails
            // unexpectedly is caught here as well, with its text shown.
            QCOMPARE(e.localizedDescription(), error);
        }
    }

    void runReplacesTheEnvironment()
    {
        QProcessEnvironment env;
        env.insert(u"ONLY"_qs, u"this"_qs);
        // The output is exactly one line, so nothing is added to an environment that was given.
        // The tool is named by its full path because that environment holds no PATH.
        QCOMPARE(RemoteSession::run(u"/usr/bin/env"_qs, {}, QString(), env), u"ONLY=this\n"_qs);
        qputenv("TANDRO_INHERITED", "yes");
        QVERIFY(RemoteSession::run(u"/usr/bin/env"_qs, {}, QString(), std::nullopt)
                    .contains(u"TANDRO_INHERITED=yes"_qs));
    }

    // A tool kept running takes its input part by part: each exchange ends at the line it
    // waits for, with the tool's errors in order, and the tool still runs for the next part.
    // A line that only contains the mark, or a part of its text, does not end it.
    void conversationTakesOnePartAfterAnother()
    {
        // The script repeats each line it reads and, for the line "err", also writes to standard
        // error. It leaves its loop only when its input ends.
        RemoteProcess::Conversation run(
            u"/bin/sh"_qs,
            {u"-c"_qs,
             u"while read -r l; do echo \"$l\"; [ \"$l\" = err ] && echo oops >&2; done; exit 0"_qs},
            std::nullopt);
        QCOMPARE(run.exchange("a\n#end\n", "#end", 1), QByteArray("a\n#end\n"));
        QVERIFY(run.running());
        // The last argument is the number of marks to wait for. "x #end" and "#en" aren't the mark
        // itself, so the first one counted is the line after "oops" and the second is the last
        // line.
        QCOMPARE(run.exchange("x #end\n#en\nerr\n#end\nb\n#end\n", "#end", 2),
                 QByteArray("x #end\n#en\nerr\noops\n#end\nb\n#end\n"));
        // Exit code 0 comes from the script's final exit, which it reaches only once its input is
        // closed; finish therefore has to end the input and wait.
        QCOMPARE(run.finish(), 0);
        QVERIFY(!run.running());
        // After finish there is no tool to talk to, and an exchange gives back nothing instead of
        // waiting for the mark.
        QCOMPARE(run.exchange("c\n#end\n", "#end", 1), QByteArray());

        // A tool that ends early ends the exchange with what it said.
        RemoteProcess::Conversation early(u"/bin/sh"_qs, {u"-c"_qs, u"read -r l; echo bye; exit 3"_qs},
                                          std::nullopt);
        // The mark never comes, as the tool ends after "bye". The exchange has to notice the end
        // and return what was said, and finish still gives the exit code 3.
        QCOMPARE(early.exchange("a\n#end\n", "#end", 1), QByteArray("bye\n"));
        QVERIFY(!early.running());
        QCOMPARE(early.finish(), 3);
    }

    // Cancelling the job ends a tool that waits in an exchange at once.
    void conversationFollowsTheJob()
    {
        // Shared ownership: the thread below keeps a copy, so the control exists for as long as
        // either side uses it.
        auto control = std::make_shared<JobControl>();
        JobControl::Scope scope(control);
        // exec makes the sleep take the shell's place, so the process that gets killed is the one
        // that holds the pipes. A child left behind would keep them open for 30 seconds.
        RemoteProcess::Conversation run(u"/bin/sh"_qs, {u"-c"_qs, u"read -r l; exec sleep 30"_qs},
                                        std::nullopt);
        std::thread canceller([control] {
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            control->cancel();
        });
        QElapsedTimer clock;
        clock.start();
        const QByteArray said = run.exchange("go\n", "#end", 1);
        // Joined before the first check, since a failed check returns at once and destroying a
        // thread that hasn't been joined ends the program.
        canceller.join();
        QVERIFY(said.isEmpty());
        // Ten seconds is generous for a slow machine and still well under the 30 of the sleep, so
        // only a cancelled run can pass.
        QVERIFY(clock.elapsed() < 10000);
        QVERIFY(!run.running());
        // A tool ended by a signal is reported as 128 plus the signal's number, as shells do; for
        // SIGKILL, which is 9, that makes 137.
        QCOMPARE(run.finish(), 128 + SIGKILL);
    }

    void toolThatCannotStart_data()
    {
        QTest::addColumn<QString>("tool");
        QTest::addColumn<int>("code");
        QTest::addColumn<QFile::Permissions>("mode");
        const auto rw = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
        // Empty permissions mean that no file is made and the path is used as it stands.
        QTest::newRow("missing") << u"/nonexistent/curl"_qs << ENOENT << QFile::Permissions();
        QTest::newRow("not executable") << u"plain"_qs << EACCES << QFile::Permissions(rw);
        // The file may be executed, but it has neither a program header nor a "#!" line. The
        // failure then comes from the kernel and not from the rights.
        QTest::newRow("not a program")
            << u"text"_qs << ENOEXEC << QFile::Permissions(rw | QFileDevice::ExeOwner);
    }
    void toolThatCannotStart()
    {
        QFETCH(QString, tool);
        QFETCH(int, code);
        QFETCH(QFile::Permissions, mode);
        QTemporaryDir dir;
        // Rows with permissions name a file relative to a fresh temporary folder, so the bare name
        // becomes a full path here.
        if (mode) {
            tool = dir.filePath(tool);
            QFile file(tool);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("not a program\n");
            file.close();
            QVERIFY(file.setPermissions(mode));
        }
        try {
            RemoteSession::run(tool, {}, u"x"_qs, std::nullopt);
            QFAIL("started a tool that cannot start");
        } catch (const RemoteError&) {
            // A RemoteError would mean that the tool ran and failed. It is caught apart, ahead of
            // Error, so that this mix-up is reported as such.
            QFAIL("a start failure is the system's error, not the tool's");
        } catch (const Error& e) {
            // The errno value has to come through from the attempt to start the tool, and the
            // message must be the system's text for that code and path.
            QCOMPARE(e.code, code);
            QCOMPARE(e.message, Error::fromErrno(code, tool).message);
        }
    }

    // Both tools take their commands as lines of text, so a line break in a path would begin a
    // second command: "a\nRMD x" would send RMD x as well.
    void lineBreaksRefusedBeforeAnyTool_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("said");
        const QString lineBreak = english() ? u"line break"_qs : u"zalomení řádku"_qs;
        QTest::newRow("line feed") << u"a\nRMD x"_qs << lineBreak;
        QTest::newRow("carriage return") << u"a\rb"_qs << lineBreak;
        // "d/victim\0junk" would reach the server as "d/victim".
        QTest::newRow("NUL") << u"d/victim"_qs + QChar(0) + u"junk"_qs
                             << (english() ? u"victim␀junk” contains a NUL character"_qs
                                           : u"victim␀junk“ obsahuje znak NUL"_qs);
    }
    void lineBreaksRefusedBeforeAnyTool()
    {
        QFETCH(QString, path);
        QFETCH(QString, said);
        // Port 9 on loopback: were any tool run, it would fail differently (and slowly).
        for (RemoteProtocol proto : RemoteProtocols::all()) {
            RemoteConfig c = config(proto, 9);
            c.host = u"127.0.0.1"_qs;
            const RemoteSession session(c, false);
            const QString local = QDir::tempPath() + u"/x"_qs;
            // Covers each operation that takes a path. Where two are taken, the bad one is tried
            // in either place, and the local paths are checked too, since they stand in the same
            // command text.
            const std::function<void()> operations[] = {
                [&] { session.list(path); },
                [&] { session.deleteItem(path, false); },
                [&] { session.deleteItem(path, true); },
                [&] { session.download(path, local); },
                [&] { session.download(u"ok"_qs, local + path); },
                [&] { session.upload(local, path); },
                [&] { session.upload(local + path, u"ok"_qs); },
                [&] { session.makeDirectory(path); },
                [&] { session.rename(path, u"ok"_qs); },
                [&] { session.rename(u"ok"_qs, path); },
            };
            for (const auto& operation : operations) {
                QElapsedTimer clock;
                clock.start();
                try {
                    operation();
                    QFAIL("a path with a line break was accepted");
                } catch (const RemoteError& e) {
                    QVERIFY2(e.message.contains(said), qPrintable(e.message));
                }
                // Starting a tool and failing to connect takes longer than this, so the limit
                // shows that the path was refused beforehand.
                QVERIFY(clock.elapsed() < 50);
            }
        }
    }

    // A line break in a password became an FTP command of its own (PASS x, then DELE y); a
    // user name "-o…" an option of ssh. Refused with a clear message before any tool runs.
    void unusableCredentialsRefusedBeforeAnyTool_data()
    {
        QTest::addColumn<RemoteProtocol>("proto");
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("said");
        const QString host = u"127.0.0.1"_qs;
        const QString lineBreak = english() ? u"can’t contain a line break or a NUL character"_qs
                                            : u"nesmí obsahovat zalomení řádku ani znak NUL"_qs;
        const QString dash = english() ? u"can’t begin with “-”"_qs : u"nesmí začínat znakem „-“"_qs;
        for (RemoteProtocol proto : RemoteProtocols::all()) {
            // The protocol's raw value in front gives each row a name of its own, as the same
            // cases repeat for every protocol.
            const QByteArray p = RemoteProtocols::rawValue(proto).toLatin1();
            QTest::newRow(p + " LF in the password")
                << proto << host << u"u"_qs << u"pw\nDELE victim"_qs << lineBreak;
            QTest::newRow(p + " CR in the password")
                << proto << host << u"u"_qs << u"pw\rDELE victim"_qs << lineBreak;
            QTest::newRow(p + " NUL in the password")
                << proto << host << u"u"_qs << u"pw"_qs + QChar(0) + u"x"_qs << lineBreak;
            QTest::newRow(p + " LF in the user")
                << proto << host << u"u\nDELE victim"_qs << u"pw"_qs << lineBreak;
        }
        // No password is set, so the dash is the only thing left to refuse. In the argument list
        // such a name would be read as an option and not as a login.
        QTest::newRow("sftp user starting with -")
            << RemoteProtocol::sftp << host << u"-oProxyCommand=touch x"_qs << QString() << dash;
        // ssh gets the host alone when the user is the one its configuration gives.
        QTest::newRow("sftp host starting with -")
            << RemoteProtocol::sftp << u"-oProxyCommand=touch x"_qs << u"u"_qs << QString() << dash;
    }
    void unusableCredentialsRefusedBeforeAnyTool()
    {
        QFETCH(RemoteProtocol, proto);
        QFETCH(QString, host);
        QFETCH(QString, user);
        QFETCH(QString, password);
        QFETCH(QString, said);
        RemoteConfig c = config(proto, 9);
        c.host = host;
        c.user = user;
        c.password = password;
        QStringList launched;
        // Notes every tool that is started while the test runs. An error with the right text isn't
        // enough if a process was started before it.
        RemoteProcess::setLaunchObserver(
            [&](const QString& tool, const QStringList&) { launched.append(tool); });
        // Both values of the session's second argument are tried, because the refusal has to come
        // first on either way to the server.
        for (const bool shared : {true, false}) {
            const RemoteSession session(c, shared);
            const QString local = QDir::tempPath() + u"/x"_qs;
            const std::function<void()> operations[] = {
                [&] { session.list(u"d"_qs); },
                [&] { session.deleteItem(u"d"_qs, false); },
                [&] { session.download(u"d"_qs, local); },
                [&] { session.upload(local, u"d"_qs); },
                [&] { session.makeDirectory(u"d"_qs); },
                [&] { session.rename(u"d"_qs, u"e"_qs); },
            };
            for (const auto& operation : operations) {
                try {
                    operation();
                    QFAIL("unusable credentials were accepted");
                } catch (const RemoteError& e) {
                    QVERIFY2(e.message.contains(said), qPrintable(e.message));
                }
            }
        }
        // The observer refers to the local list, so it has to be taken off before that list goes
        // out of scope.
        RemoteProcess::setLaunchObserver(nullptr);
        // Checked after all the operations: the list must still be empty.
        QCOMPARE(launched, QStringList());
    }
};

// ssh reads its configuration from the password database's home: the test's own, there.
TANDRO_SERVER_TEST_MAIN(TestRemoteSession)
#include "tst_remote_session.moc"
