// SPDX-License-Identifier: GPL-3.0-or-later
#include "remote/RemoteSession.h"

#include "core/LocalName.h"
#include "core/Localization.h"
#include "core/NetworkFailure.h"
#include "core/SaturatingMath.h"
#include "operations/JobControl.h"
#include "platform/FileIdentity.h"
#include "platform/TempFolder.h"
#include "remote/HostKeys.h"
#include "remote/RemoteErrors.h"
#include "remote/RemoteTreeWalk.h"
#include "remote/SftpNames.h"
#include "remote/SshConfig.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRandomGenerator>
#include <QSet>
#include <QTemporaryFile>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <future>
#include <map>
#include <thread>

namespace {

QString randomHex(int bytes)
{
    QByteArray raw(bytes, Qt::Uninitialized);
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(raw.data()), bytes / 4);
    return QString::fromLatin1(raw.toHex());
}

// The shared SSH connections still open, closed at exit if their sessions never were.
class OpenConnections
{
public:
    static OpenConnections& instance()
    {
        static OpenConnections* connections = [] {
            auto* c = new OpenConnections;
            std::atexit([] { OpenConnections::instance().closeAll(); });
            return c;
        }();
        return *connections;
    }
    void add(const QString& controlPath, const QString& destination)
    {
        std::lock_guard guard(lock);
        open[controlPath] = destination;
    }
    void remove(const QString& controlPath)
    {
        std::lock_guard guard(lock);
        open.erase(controlPath);
    }
    /// Closes the connection on a thread of its own: whoever lets a session go (the GUI
    /// thread leaving a server) does not wait for it. Until it is closed, the program's
    /// end closes it too.
    void closeLater(const QString& controlPath, const QString& destination)
    {
        std::thread([this, controlPath, destination] {
            close(controlPath, destination);
            remove(controlPath);
        }).detach();
    }
    static void close(const QString& controlPath, const QString& destination)
    {
        try {
            RemoteProcess::execute(RemoteSession::sshPath(),
                                   {QStringLiteral("-o"), QStringLiteral("ControlPath=") + controlPath,
                                    QStringLiteral("-O"), QStringLiteral("exit"), destination},
                                   QByteArray(), std::nullopt);
        } catch (const Error&) {
        }
    }

private:
    void closeAll()
    {
        std::map<QString, QString> all;
        {
            std::lock_guard guard(lock);
            all.swap(open);
        }
        for (const auto& [path, destination] : all)
            close(path, destination);
    }
    std::mutex lock;
    std::map<QString, QString> open;
};

// curl's code for a server whose public key is not the pinned one.
constexpr int pinMismatch = 90;

// A socket path must fit into sockaddr_un.
constexpr qsizetype maxSocketPath = 100;

// A master that died without cleaning up leaves its socket file behind: only a connection
// tells whether someone still listens there.
bool masterAnswers(const QString& socketPath)
{
    const QByteArray path = QFile::encodeName(socketPath);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (size_t(path.size()) >= sizeof address.sun_path)
        return false;
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    const bool answered = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return answered;
}

} // namespace

QString RemoteSession::childPath(const QString& folder, const QString& name)
{
    return folder.isEmpty() ? name : folder + u'/' + name;
}

RemoteSession::RemoteSession(const RemoteConfig& config, bool sharedConnection)
    : config(config), sharedConnection(sharedConnection && config.proto == RemoteProtocol::sftp)
{
}

RemoteSession::~RemoteSession()
{
    closeConnection();
}

QString RemoteSession::curlPath()
{
    return QStringLiteral("/usr/bin/curl");
}

QString RemoteSession::sftpPath()
{
    return QStringLiteral("/usr/bin/sftp");
}

QString RemoteSession::sshPath()
{
    return QStringLiteral("/usr/bin/ssh");
}

QString RemoteSession::displayURL(const RemoteConfig& config, const QString& path)
{
    QString url = RemoteProtocols::rawValue(config.proto) + QStringLiteral("://");
    if (!config.anonymous && !config.user.isEmpty())
        url += config.user + u'@';
    url += config.host;
    if (config.port != RemoteProtocols::defaultPort(config.proto))
        url += u':' + QString::number(config.port);
    return url + u'/' + path;
}

QString RemoteSession::ftpURL(const QString& path, bool directory) const
{
    QString url = QStringLiteral("ftp://") + config.host + u':' + QString::number(config.port) + u'/';
    QStringList encoded;
    for (const QString& component : path.split(u'/', Qt::SkipEmptyParts))
        encoded.append(QString::fromLatin1(QUrl::toPercentEncoding(component, "!$&'()*+,=:@")));
    url += encoded.join(u'/');
    if (directory && !encoded.isEmpty())
        url += u'/';
    return url;
}

QString RemoteSession::batchQuote(const QString& path)
{
    QString escaped = path;
    escaped.replace(u'\\', QStringLiteral("\\\\"));
    escaped.replace(u'"', QStringLiteral("\\\""));
    // sftp reads a word that starts with "-" as a flag, quoted or not.
    if (escaped.startsWith(u'-'))
        escaped.prepend(QStringLiteral("./"));
    return u'"' + escaped + u'"';
}

QString RemoteSession::batchPattern(const QString& path)
{
    // Inside quotes sftp protects "*", "?" and "[" from its glob itself, but not braces:
    // "{..}" would expand to the parent folder. A backslash protects them; the commands that
    // take no pattern (mkdir, rename, the target of get and put) would keep it, so only
    // pattern arguments get it.
    QString quoted = batchQuote(path);
    quoted.replace(u'{', QStringLiteral("\\{"));
    quoted.replace(u'}', QStringLiteral("\\}"));
    return quoted;
}

void RemoteSession::requireSingleLine(const QString& path)
{
    if (path.contains(u'\n') || path.contains(u'\r')) {
        QString shown = path;
        shown.replace(u'\n', u' ').replace(u'\r', u' ');
        throw RemoteError(L(u"Název „%@“ obsahuje zalomení řádku a na serveru ho nelze použít.", shown));
    }
    // A NUL ends the text where a tool reads it: "d/victim\0junk" would name "d/victim".
    if (path.contains(QChar(0))) {
        QString shown = path;
        shown.replace(QChar(0), QChar(0x2400));
        throw RemoteError(L(u"Název „%@“ obsahuje znak NUL a na serveru ho nelze použít.", shown));
    }
}

void RemoteSession::requireUsableCredentials() const
{
    // curl turns an escaped line break of its configuration text back into one, which then
    // ends the FTP command (PASS x, then whatever follows); a NUL cuts the text short.
    const auto unusable = [](const QString& text) {
        return text.contains(u'\n') || text.contains(u'\r') || text.contains(QChar(0));
    };
    if (unusable(config.user) || unusable(config.password))
        throw RemoteError(L(u"Uživatelské jméno ani heslo nesmí obsahovat zalomení řádku ani znak NUL."));
    // ssh would take "-oProxyCommand=…@host" for an option.
    if (config.proto == RemoteProtocol::sftp && config.user.startsWith(u'-'))
        throw RemoteError(L(u"Uživatelské jméno nesmí začínat znakem „-“."));
    if (config.proto == RemoteProtocol::sftp && config.host.startsWith(u'-'))
        throw RemoteError(L(u"Adresa serveru nesmí začínat znakem „-“."));
}

RemoteError RemoteSession::failure(const RemoteProcess::Outcome& outcome)
{
    RemoteError error = describedFailure(outcome);
    // The tool was ended by the job's cancel: what it said then is no news to the user.
    if (JobControl::isCancelled())
        error.code = ECANCELED;
    return error;
}

RemoteError RemoteSession::describedFailure(const RemoteProcess::Outcome& outcome)
{
    // ssh ends some of its lines with CR LF.
    const QString text = RemoteProcess::decode(outcome.errors).replace(u"\r\n"_qs, u"\n"_qs).trimmed();
    if (text.isEmpty())
        return RemoteError(L(u"Operace na serveru selhala (kód %@).", outcome.status));
    if (text.contains(u"REMOTE HOST IDENTIFICATION HAS CHANGED"))
        return RemoteError(HostKeys::changedKeyMessage(text));
    if (text.contains(u"Host key verification failed"))
        return RemoteError(L(u"Klíč serveru není známý a nebyl potvrzen, proto se Tandro nepřipojí."));
    if (text.contains(u"does not match pinned public key"))
        return RemoteError(changedCertificateText());
    // sftp adds its own "Connection closed" to what ssh said about why.
    if (const QString tail = u"\nConnection closed"_qs; text.endsWith(tail))
        return RemoteErrors::worded(text.chopped(tail.size()).trimmed());
    return RemoteErrors::worded(text);
}

QString RemoteSession::changedCertificateText()
{
    return L(
        u"Server se prokazuje jiným certifikátem, než jakému jste pro něj důvěřovali. Může jít o podvržený "
        u"server, proto se Tandro nepřipojí.");
}

RemoteError RemoteSession::curlFailure(int code, const QString& message)
{
    if (code == pinMismatch)
        return RemoteError(changedCertificateText());
    // The same words curl itself prints for a failed transfer.
    return message.isEmpty() ? RemoteError(L(u"Operace na serveru selhala (kód %@).", code))
                             : RemoteErrors::worded(QStringLiteral("curl: (%1) %2").arg(code).arg(message));
}

QString RemoteSession::sectionEnd()
{
    return QStringLiteral("#tandro-") + randomHex(16);
}

QStringList RemoteSession::batchSections(const QByteArray& output, const QString& end)
{
    const QString endEcho = QStringLiteral("sftp> ") + end;
    QStringList sections;
    QStringList current;
    bool echoed = false;
    for (const QString& raw : RemoteProcess::decode(output).split(u'\n')) {
        // ssh ends some of its lines with CR LF.
        const QString line = raw.endsWith(u'\r') ? raw.chopped(1) : raw;
        if (line == endEcho) {
            sections.append(current.join(u'\n'));
            current.clear();
            echoed = false;
        } else if (!echoed) {
            // What comes before the echo of the line (ssh's warnings) is not the line's.
            echoed = line.startsWith(QStringLiteral("sftp> "));
        } else {
            current.append(line);
        }
    }
    return sections;
}

QString RemoteSession::run(const QString& executable, const QStringList& arguments, const QString& input,
                           const std::optional<QProcessEnvironment>& environment,
                           const RemoteProcess::Options& options)
{
    const RemoteProcess::Outcome outcome =
        RemoteProcess::execute(executable, arguments, input.toUtf8(), environment, options);
    if (outcome.status != 0)
        throw failure(outcome);
    return RemoteProcess::decode(outcome.output);
}

// ---- curl ------------------------------------------------------------------------------

QStringList RemoteSession::curlArguments() const
{
    // --globoff: "{a,b}" and "[a-z]" in a name are that name, never a set of files to send.
    QStringList args{QStringLiteral("-K"), QStringLiteral("-"), QStringLiteral("-s"), QStringLiteral("-S"),
                     QStringLiteral("--globoff"), QStringLiteral("--connect-timeout"), QStringLiteral("20"),
                     // A transfer that stops moving (a server that stopped answering) ends
                     // with an error after a minute instead of holding its job forever.
                     QStringLiteral("--speed-limit"), QStringLiteral("1"), QStringLiteral("--speed-time"),
                     QStringLiteral("60")};
    if (config.proto == RemoteProtocol::ftps) {
        args << QStringLiteral("--ssl-reqd");
        if (config.ignoreCertificate)
            args << QStringLiteral("-k");
        // A certificate the user trusted: its key is what counts, not who issued it.
        else if (!config.certificatePin.isEmpty())
            args << QStringLiteral("-k") << QStringLiteral("--pinnedpubkey") << config.certificatePin;
    }
    if (config.activeMode)
        args << QStringLiteral("--ftp-port") << QStringLiteral("-");
    else
        args << QStringLiteral("--ftp-pasv");
    return args;
}

QByteArray RemoteSession::configQuote(const QString& text)
{
    QString escaped = text;
    escaped.replace(u'\\', QStringLiteral("\\\\"));
    escaped.replace(u'"', QStringLiteral("\\\""));
    return '"' + escaped.toUtf8() + '"';
}

QByteArray RemoteSession::curlCredentials() const
{
    requireUsableCredentials();
    QString credentials =
        config.anonymous ? QStringLiteral("anonymous:guestuser@") : config.user + u':' + config.password;
    credentials.replace(u'\\', QStringLiteral("\\\\"));
    credentials.replace(u'"', QStringLiteral("\\\""));
    return "user = \"" + credentials.toUtf8() + "\"\n";
}

bool RemoteSession::curlMayRetry(int status, Retry retry)
{
    switch (status) {
    case 7: // could not connect: nothing reached the server
        return true;
    case 18: // the transfer ended early
    case 52: // the server closed the connection without a word
    case 55: // sending failed
    case 56: // receiving failed
        return retry == Retry::always;
    default: // a wrong password, a missing file, a refused command, a timeout
        return false;
    }
}

RemoteProcess::Outcome RemoteSession::runCurl(const QStringList& arguments, const QByteArray& input,
                                              const RemoteProcess::Options& options, Retry retry) const
{
    for (int attempt = 0;; ++attempt) {
        const RemoteProcess::Outcome outcome =
            RemoteProcess::execute(curlPath(), arguments, input, std::nullopt, options);
        if (outcome.status == 0 || attempt > 0 || JobControl::isCancelled() ||
            !curlMayRetry(outcome.status, retry))
            return outcome;
    }
}

QString RemoteSession::curl(const QString& url, const QStringList& extraArguments, Retry retry) const
{
    const RemoteProcess::Outcome outcome =
        runCurl(curlArguments() + extraArguments + QStringList{url}, curlCredentials(), {}, retry);
    if (outcome.status != 0)
        throw failure(outcome);
    return RemoteProcess::decode(outcome.output);
}

namespace {

// curl waits for an FTP server's reply to a command without limit; a listing or a single
// command that takes this long has a server that stopped answering.
const QStringList commandTimeLimit{QStringLiteral("--max-time"), QStringLiteral("120")};

} // namespace

QString RemoteSession::ftpCommands(const QStringList& commands) const
{
    QStringList args = commandTimeLimit;
    args << QStringLiteral("-l");
    for (const QString& command : commands)
        args << QStringLiteral("-Q") << command;
    return curl(ftpURL(QString(), true), args, Retry::ifUnsent);
}

RemoteProcess::Outcome RemoteSession::curlBatch(const QStringList& arguments, const QByteArray& configText,
                                                const RemoteProcess::Options& options, Retry retry) const
{
    const QStringList args = curlArguments() + arguments;
    const QByteArray input = curlCredentials() + configText;
    for (int attempt = 0;; ++attempt) {
        const RemoteProcess::Outcome outcome =
            RemoteProcess::execute(curlPath(), args, input, std::nullopt, options);
        if (outcome.status == 0 || attempt > 0 || JobControl::isCancelled())
            return outcome;
        // Each transfer reports its own exit code first on its line ("-w"); the run goes
        // again only when every one of them lost its connection.
        bool allLost = true;
        bool any = false;
        for (const QByteArray& line : outcome.output.split('\n')) {
            bool number = false;
            const int code = line.left(line.indexOf('\t')).toInt(&number);
            if (!number || line.indexOf('\t') < 0)
                continue;
            any = true;
            allLost = allLost && code != 0 && curlMayRetry(code, retry);
        }
        if (!(any ? allLost : curlMayRetry(outcome.status, retry)))
            return outcome;
    }
}

// ---- sftp ------------------------------------------------------------------------------

QString RemoteSession::askpassScript()
{
    const TempFolder::Result folder = TempFolder::path();
    if (!folder.ok())
        throw *folder.error;
    const QString path = folder.path + QStringLiteral("/tandro-askpass.sh");
    // Without the script the login would fail as if the password were wrong: say why instead.
    const auto unwritable = [&](int err) {
        return RemoteError(L(u"Heslo nelze předat programu ssh, protože soubor „%@“ nelze zapsat: %@", path,
                             Error::reason(err)));
    };
    // Written anew each time into a fresh file that then takes the name: whatever stood
    // there, even a link, is replaced and never written through.
    QTemporaryFile file(folder.path + QStringLiteral("/.tandro-askpass-XXXXXX"));
    if (!file.open())
        throw unwritable(errno ? errno : EIO);
    // ssh hands over its question. The password goes only to the password prompt of the
    // server's own login (never to a jump host's), a passphrase only to the question about
    // the key it was given for, and nothing to a question about the server's key. What was
    // asked is noted, one line each, so a login that lacked an answer can ask the user.
    const QByteArray text = R"sh(#!/bin/sh
note() {
  [ -n "$TANDRO_REMOTE_ASKED" ] && printf '%s %s\n' "$1" "$(printf '%s' "$2" | tr '\r\n' '  ')" >>"$TANDRO_REMOTE_ASKED"
}
case "$1" in
"$TANDRO_REMOTE_LOGIN's password: "|"($TANDRO_REMOTE_LOGIN) "*[Pp]assword:*)
  if [ -n "$TANDRO_REMOTE_LOGIN" ] && [ -n "$TANDRO_REMOTE_SECRET" ]; then
    note password+ "$1"; printf '%s\n' "$TANDRO_REMOTE_SECRET"; exit 0
  fi
  note password- "$1" ;;
"Enter passphrase for key '$TANDRO_REMOTE_KEY'"*)
  if [ -n "$TANDRO_REMOTE_KEY" ] && [ -n "$TANDRO_REMOTE_PASSPHRASE" ]; then
    note passphrase+ "$1"; printf '%s\n' "$TANDRO_REMOTE_PASSPHRASE"; exit 0
  fi
  note passphrase- "$1" ;;
"Enter passphrase for key '"*)
  note passphrase- "$1" ;;
"Enter passphrase: ")
  # ssh-keygen trying the passphrase the user typed for the key it was started on.
  if [ "$TANDRO_REMOTE_KEY_CHECK" = 1 ] && [ -n "$TANDRO_REMOTE_PASSPHRASE" ]; then
    printf '%s\n' "$TANDRO_REMOTE_PASSPHRASE"; exit 0
  fi
  note other "$1" ;;
*)
  note other "$1" ;;
esac
exit 1
)sh";
    if (file.write(text) != text.size() || !file.flush() ||
        !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner))
        throw unwritable(errno ? errno : EIO);
    file.close();
    if (::rename(QFile::encodeName(file.fileName()).constData(), QFile::encodeName(path).constData()) != 0)
        throw unwritable(errno);
    file.setAutoRemove(false);
    return path;
}

namespace {

const QStringList askpassVariables{u"SSH_ASKPASS"_qs,          u"SSH_ASKPASS_REQUIRE"_qs,
                                   u"TANDRO_REMOTE_SECRET"_qs, u"TANDRO_REMOTE_LOGIN"_qs,
                                   u"TANDRO_REMOTE_KEY"_qs,    u"TANDRO_REMOTE_PASSPHRASE"_qs,
                                   u"TANDRO_REMOTE_ASKED"_qs,  u"TANDRO_REMOTE_KEY_CHECK"_qs};

/// The questions ssh put to the askpass program during one run, as the program noted them
/// in a private file made for that run.
class AskedQuestions
{
public:
    struct Asked
    {
        QString kind; ///< "password", "passphrase" or "other"
        bool answered = false;
        QString prompt;
    };

    AskedQuestions()
    {
        const TempFolder::Result folder = TempFolder::path();
        if (!folder.ok())
            return;
        const QString candidate = folder.path + QStringLiteral("/asked-") + randomHex(8);
        const int fd = ::open(QFile::encodeName(candidate).constData(),
                              O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0)
            return;
        ::close(fd);
        path = candidate;
    }
    ~AskedQuestions()
    {
        if (!path.isEmpty())
            QFile::remove(path);
    }
    AskedQuestions(const AskedQuestions&) = delete;
    AskedQuestions& operator=(const AskedQuestions&) = delete;

    QList<Asked> read() const
    {
        QList<Asked> asked;
        QFile file(path);
        if (path.isEmpty() || !file.open(QIODevice::ReadOnly))
            return asked;
        for (const QByteArray& raw : file.readAll().split('\n')) {
            const QString line = QString::fromUtf8(raw);
            const qsizetype space = line.indexOf(u' ');
            if (space < 1)
                continue;
            QString kind = line.left(space);
            const bool answered = kind.endsWith(u'+');
            if (answered || kind.endsWith(u'-'))
                kind.chop(1);
            asked.append({kind, answered, line.mid(space + 1)});
        }
        return asked;
    }

    QString path;
};

/// The key a passphrase prompt names: "Enter passphrase for key '/home/a/.ssh/k': ".
QString promptedKey(const QString& prompt)
{
    const qsizetype start = prompt.indexOf(u'\'');
    const qsizetype end = prompt.lastIndexOf(u'\'');
    return start >= 0 && end > start ? prompt.mid(start + 1, end - start - 1) : QString();
}

bool containsAny(const QString& text, std::initializer_list<const char16_t*> needles)
{
    for (const char16_t* needle : needles)
        if (text.contains(QStringView(needle)))
            return true;
    return false;
}

// What ssh says when it gave up on the login itself, after every method it could try.
bool loginRefused(const QString& said)
{
    return containsAny(said, {u"Permission denied", u"Too many authentication failures",
                              u"No more authentication methods", u"No supported authentication methods"});
}

// sftp echoes a batch line when it starts it: without an echo nothing reached the server.
bool batchStarted(const RemoteProcess::Outcome& outcome)
{
    return outcome.output.contains("sftp> ");
}

/// The login that lacked an answer ssh asked for, if that is why the run failed.
std::optional<RemoteLoginNeeded> missingAnswer(const QList<AskedQuestions::Asked>& asked, const QString& said)
{
    if (!loginRefused(said))
        return std::nullopt;
    for (const AskedQuestions::Asked& a : asked)
        if (a.kind == u"passphrase" && !a.answered) {
            const QString key = promptedKey(a.prompt);
            return RemoteLoginNeeded(RemoteLoginNeeded::Kind::passphrase, key,
                                     L(u"Klíč „%@“ je chráněný heslem a heslo ke klíči nebylo zadáno.",
                                       SshConfig::homeAbbreviated(key)));
        }
    for (const AskedQuestions::Asked& a : asked)
        if (a.kind == u"password" && !a.answered)
            return RemoteLoginNeeded(RemoteLoginNeeded::Kind::password, QString(), said);
    return std::nullopt;
}

QString saidBy(const RemoteProcess::Outcome& outcome, bool merged)
{
    return RemoteProcess::decode(merged ? outcome.output : outcome.errors);
}

} // namespace

bool RemoteSession::sftpMayRetry(const QString& said, Retry retry)
{
    // A refused login or server key is the user's to see at once; so is a name ssh cannot
    // resolve (waiting for the resolver twice helps nobody).
    if (loginRefused(said) ||
        containsAny(said, {u"Host key verification failed", u"REMOTE HOST IDENTIFICATION HAS CHANGED",
                           u"Could not resolve hostname", u"Bad configuration option", u"terminating, ",
                           u"Load key "}))
        return false;
    const bool unsent = !said.contains(u"sftp> ");
    const bool lost =
        containsAny(said, {u"Connection closed", u"Connection reset", u"Broken pipe",
                           u"closed by remote host", u"Couldn't read packet", u"Couldn't send packet",
                           u"Connection refused", u"Network is unreachable", u"No route to host",
                           u"mux_client", u"Control socket", u"kex_exchange_identification"});
    return lost && (unsent || retry == Retry::always);
}

QProcessEnvironment RemoteSession::sftpEnvironment(const QString& askedFile) const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const QString& name : askpassVariables)
        env.remove(name);
    const bool secrets = !config.password.isEmpty() || !config.passphrase.isEmpty();
    // Always askpass, never the terminal Tandro may have been started from: ssh asks only
    // through it, and it answers only what the user answered.
    QString script;
    try {
        script = askpassScript();
    } catch (const Error&) {
        // Without it a secret cannot be handed over, and the login would fail as if it were
        // wrong: the error says what really is wrong. Without secrets there is nothing to hand.
        if (secrets)
            throw;
        return env;
    }
    env.insert(QStringLiteral("SSH_ASKPASS"), script);
    env.insert(QStringLiteral("SSH_ASKPASS_REQUIRE"), QStringLiteral("force"));
    env.insert(QStringLiteral("DISPLAY"), env.value(QStringLiteral("DISPLAY"), QStringLiteral(":0")));
    env.insert(QStringLiteral("TANDRO_REMOTE_LOGIN"), sshTarget().login);
    if (!config.password.isEmpty())
        env.insert(QStringLiteral("TANDRO_REMOTE_SECRET"), config.password);
    if (!config.passphrase.isEmpty() && !config.passphraseKey.isEmpty()) {
        env.insert(QStringLiteral("TANDRO_REMOTE_PASSPHRASE"), config.passphrase);
        env.insert(QStringLiteral("TANDRO_REMOTE_KEY"), config.passphraseKey);
    }
    if (!askedFile.isEmpty())
        env.insert(QStringLiteral("TANDRO_REMOTE_ASKED"), askedFile);
    return env;
}

std::optional<bool> RemoteSession::passphraseOpens(const QString& key, const QString& passphrase)
{
    QString script;
    try {
        script = askpassScript();
    } catch (const Error&) {
        return std::nullopt;
    }
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const QString& name : askpassVariables)
        env.remove(name);
    env.insert(QStringLiteral("SSH_ASKPASS"), script);
    env.insert(QStringLiteral("SSH_ASKPASS_REQUIRE"), QStringLiteral("force"));
    env.insert(QStringLiteral("DISPLAY"), env.value(QStringLiteral("DISPLAY"), QStringLiteral(":0")));
    env.insert(QStringLiteral("TANDRO_REMOTE_KEY_CHECK"), QStringLiteral("1"));
    env.insert(QStringLiteral("TANDRO_REMOTE_PASSPHRASE"), passphrase);
    RemoteProcess::Outcome outcome;
    try {
        outcome =
            RemoteProcess::execute(QFileInfo(sshPath()).dir().filePath(QStringLiteral("ssh-keygen")),
                                   {QStringLiteral("-y"), QStringLiteral("-f"), key}, QByteArray(), env);
    } catch (const Error&) {
        return std::nullopt;
    }
    if (outcome.status == 0)
        return true;
    if (RemoteProcess::decode(outcome.errors).contains(u"incorrect passphrase"))
        return false;
    return std::nullopt;
}

QStringList RemoteSession::sshOptions() const
{
    return {QStringLiteral("-o"), QStringLiteral("BatchMode=no"), QStringLiteral("-o"),
            QStringLiteral("StrictHostKeyChecking=yes"), QStringLiteral("-o"),
            QStringLiteral("ConnectTimeout=20"),
            // A server that stops answering is given up after 30 s; the shared connection
            // would otherwise hold every later run of the session forever.
            QStringLiteral("-o"), QStringLiteral("ServerAliveInterval=10"), QStringLiteral("-o"),
            QStringLiteral("ServerAliveCountMax=3"), QStringLiteral("-o"),
            QStringLiteral("NumberOfPasswordPrompts=1")};
}

namespace {

QString expandedKeyPath(const QString& keyPath)
{
    return keyPath.startsWith(u'~') ? QDir::homePath() + keyPath.mid(1) : keyPath;
}

bool sameFile(const QString& a, const QString& b)
{
    if (a == b)
        return true;
    struct stat first;
    struct stat second;
    return ::stat(QFile::encodeName(a).constData(), &first) == 0 &&
           ::stat(QFile::encodeName(b).constData(), &second) == 0 && first.st_dev == second.st_dev &&
           first.st_ino == second.st_ino;
}

} // namespace

const RemoteSession::SshTarget& RemoteSession::sshTarget() const
{
    std::lock_guard guard(targetLock);
    if (target)
        return *target;
    SshTarget t;
    const QString key = config.keyPath.isEmpty() ? QString() : expandedKeyPath(config.keyPath);
    // What ssh makes of our own port and user is asked alongside: when they differ from the
    // configuration's, that answer names the login, and asking one after the other would
    // cost a run of ssh on every new connection.
    std::future<std::optional<SshConfig::Effective>> withOwn = std::async(
        std::launch::async, [destination = config.user.isEmpty() ? config.host : config.user + u'@' + config.host,
                             port = config.port] {
            return SshConfig::resolve(destination, {u"-p"_qs, QString::number(port)});
        });
    const std::optional<SshConfig::Effective> configured = SshConfig::resolve(config.host);
    if (!configured) {
        // ssh cannot be asked: everything is said outright.
        t.port = config.port;
        t.key = key;
        t.destination = config.user + u'@' + config.host;
        t.login = t.destination;
        target = t;
        return *target;
    }
    if (config.port != configured->port)
        t.port = config.port;
    const bool ownUser = !config.user.isEmpty() && config.user != configured->user;
    t.destination = ownUser ? config.user + u'@' + config.host : config.host;
    bool keyConfigured = false;
    if (!configured->defaultIdentities)
        for (const QString& identity : configured->identityFiles)
            keyConfigured = keyConfigured || sameFile(SshConfig::expandedIdentity(identity), key);
    if (!key.isEmpty() && !keyConfigured)
        t.key = key;
    // The prompt names the user and host of the final configuration: Match may change them.
    std::optional<SshConfig::Effective> effective = configured;
    if (t.port || ownUser)
        effective = withOwn.get();
    const SshConfig::Effective& e = effective ? *effective : *configured;
    t.login = e.user + u'@' + (e.hostKeyAlias.isEmpty() ? e.hostName : e.hostKeyAlias);
    target = t;
    return *target;
}

QStringList RemoteSession::sftpArguments() const
{
    requireUsableCredentials();
    const SshTarget& t = sshTarget();
    QStringList args = sshOptions();
    if (t.port)
        args << QStringLiteral("-P") << QString::number(*t.port);
    if (!t.key.isEmpty())
        args << QStringLiteral("-i") << t.key;
    {
        std::lock_guard guard(connectionLock);
        if (!controlPath.isEmpty())
            args << QStringLiteral("-o") << QStringLiteral("ControlPath=") + controlPath
                 << QStringLiteral("-o") << QStringLiteral("ControlMaster=no");
    }
    args << QStringLiteral("-b") << QStringLiteral("-") << t.destination;
    return args;
}

void RemoteSession::ensureConnection() const
{
    requireUsableCredentials();
    if (!sharedConnection)
        return;
    std::lock_guard guard(connectionLock);
    if (!controlPath.isEmpty()) {
        if (masterAnswers(controlPath))
            return;
        // The master went away (idle timeout, network, killed): start a new one.
        OpenConnections::instance().remove(controlPath);
        QFile::remove(controlPath);
        controlPath.clear();
    }
    const TempFolder::Result folder = TempFolder::path();
    if (!folder.ok())
        return;
    const QString name = QStringLiteral("/ssh-") + randomHex(8);
    const QString socket = folder.path + name;
    if (socket.size() > maxSocketPath)
        return;
    // The master stays in the background holding its standard error: that must be a file,
    // never one of our pipes, or the run would not end until the master does.
    const QString log = socket + QStringLiteral(".log");
    const AskedQuestions asked;
    const QProcessEnvironment environment = sftpEnvironment(asked.path);
    QStringList args{QStringLiteral("-M"),
                     QStringLiteral("-N"),
                     QStringLiteral("-f"),
                     QStringLiteral("-o"),
                     QStringLiteral("ControlPath=") + socket,
                     QStringLiteral("-o"),
                     QStringLiteral("ControlPersist=300")};
    const SshTarget& t = sshTarget();
    args << sshOptions();
    if (t.port)
        args << QStringLiteral("-p") << QString::number(*t.port);
    if (!t.key.isEmpty())
        args << QStringLiteral("-i") << t.key;
    args << t.destination;

    RemoteProcess::Options options;
    options.outputFile = log;
    RemoteProcess::Outcome outcome;
    try {
        outcome = RemoteProcess::execute(sshPath(), args, QByteArray(), environment, options);
    } catch (const Error&) {
        QFile::remove(log);
        return; // no ssh to share: every run logs in on its own
    }
    // The master may keep writing warnings; it holds the file open, the name can go.
    QFile::remove(log);
    if (outcome.status == 0) {
        controlPath = socket;
        OpenConnections::instance().add(socket, t.destination);
        return;
    }
    const QString said = RemoteProcess::decode(outcome.errors);
    if (std::optional<RemoteLoginNeeded> need = missingAnswer(asked.read(), said))
        throw *need;
    // A refused login (password, host key) is the operation's error, as sftp would give it.
    if (!said.trimmed().isEmpty())
        throw failure(outcome);
}

void RemoteSession::closeConnection() const
{
    QString socket;
    {
        std::lock_guard guard(connectionLock);
        socket.swap(controlPath);
    }
    if (socket.isEmpty())
        return;
    OpenConnections::instance().closeLater(socket, sshTarget().destination);
}

bool RemoteSession::hasSharedConnection() const
{
    std::lock_guard guard(connectionLock);
    return !controlPath.isEmpty();
}

void RemoteSession::signIn() const
{
    if (config.proto == RemoteProtocol::sftp)
        ensureConnection();
}

RemoteProcess::Outcome RemoteSession::runSftp(const QStringList& batchLines,
                                              const RemoteProcess::Options& options, Retry retry) const
{
    const QByteArray input = SftpNames::encode(batchLines.join(u'\n') + u'\n');
    for (int attempt = 0;; ++attempt) {
        ensureConnection();
        const AskedQuestions asked;
        const RemoteProcess::Outcome outcome =
            RemoteProcess::execute(sftpPath(), sftpArguments(), input, sftpEnvironment(asked.path), options);
        if (outcome.status == 0)
            return outcome;
        // Everything sftp said, the echo of the lines it started included.
        const QString said = options.mergeErrors ? saidBy(outcome, true)
                                                 : saidBy(outcome, false) + u'\n' + saidBy(outcome, true);
        if (!batchStarted(outcome))
            if (std::optional<RemoteLoginNeeded> need = missingAnswer(asked.read(), said))
                throw *need;
        if (attempt > 0 || JobControl::isCancelled() || !sftpMayRetry(said, retry))
            return outcome;
        // The shared connection may be the one that is lost: the next attempt opens a new one.
        closeConnection();
    }
}

QString RemoteSession::sftp(const QStringList& batchLines, Retry retry) const
{
    const RemoteProcess::Outcome outcome = runSftp(batchLines, {}, retry);
    if (outcome.status != 0)
        throw failure(outcome);
    const QString output = RemoteProcess::decode(outcome.output);
    QStringList kept;
    for (const QString& line : output.split(u'\n'))
        if (!line.startsWith(QStringLiteral("sftp>")))
            kept.append(line);
    return kept.join(u'\n');
}

std::unique_ptr<RemoteProcess::Conversation> RemoteSession::openSftp() const
{
    ensureConnection();
    return std::make_unique<RemoteProcess::Conversation>(sftpPath(), sftpArguments(), sftpEnvironment());
}

RemoteProcess::Outcome RemoteSession::sftpBatch(const QStringList& batchLines, const QString& end, int ends,
                                                RemoteProcess::Conversation* sftpRun, Retry retry,
                                                const std::function<void(const QByteArray&)>& tick) const
{
    RemoteProcess::Options alone;
    alone.tick = tick;
    if (!sftpRun || !sftpRun->running())
        return sftpBatch(batchLines, alone, retry);
    const QByteArray endEcho = (u"sftp> "_qs + end).toUtf8();
    RemoteProcess::Outcome outcome;
    outcome.output =
        sftpRun->exchange(SftpNames::encode(batchLines.join(u'\n') + u'\n'), endEcho, ends, tick);
    if (sftpRun->running())
        return outcome;
    outcome.status = sftpRun->finish();
    int seen = 0;
    for (const QByteArray& line : outcome.output.split('\n'))
        seen += line.endsWith('\r') ? line.chopped(1) == endEcho : line == endEcho;
    // The kept run lost its connection: the lines go again in a run of their own, which
    // opens a new one.
    if (seen < ends && !JobControl::isCancelled() &&
        sftpMayRetry(RemoteProcess::decode(outcome.output), retry))
        return sftpBatch(batchLines, alone, retry);
    return outcome;
}

RemoteProcess::Outcome RemoteSession::sftpBatch(const QStringList& batchLines,
                                                const RemoteProcess::Options& options, Retry retry) const
{
    RemoteProcess::Options merged = options;
    merged.mergeErrors = true;
    return runSftp(batchLines, merged, retry);
}

// ---- the six operations ------------------------------------------------------------------

QList<RemoteEntry> RemoteSession::list(const QString& path) const
{
    requireSingleLine(path);
    if (config.proto != RemoteProtocol::sftp)
        return RemoteListingParser::parse(curl(ftpURL(path, true), commandTimeLimit, Retry::always));

    const RemoteProcess::Outcome outcome = runSftp(
        {QStringLiteral("ls -laf ") + batchPattern(path.isEmpty() ? u"."_qs : path)}, {}, Retry::always);
    if (outcome.status != 0)
        throw failure(outcome);
    // Unsorted ("-f"): the panel sorts anyway. The echo of the line is no listing line: the
    // parser passes over it.
    QList<RemoteEntry> entries = RemoteListingParser::parseSftp(RemoteProcess::decode(outcome.output));
    resolveEscapedNames({path}, {&entries});
    return entries;
}

void RemoteSession::resolveEscapedNames(const QStringList& folders, QList<QList<RemoteEntry>*> listings,
                                        RemoteProcess::Conversation* sftpRun) const
{
    struct Escaped
    {
        QList<RemoteEntry>* listing;
        qsizetype index;
    };
    QList<Escaped> escaped;
    QStringList lines;
    const QString end = sectionEnd();
    for (qsizetype f = 0; f < folders.size(); ++f) {
        QList<RemoteEntry>& entries = *listings[f];
        for (qsizetype i = 0; i < entries.size(); ++i) {
            if (SftpNames::hasEscapes(entries[i].name)) {
                escaped.append({&entries, i});
                lines << QStringLiteral("-ls -la ") + batchPattern(childPath(folders[f], entries[i].name))
                      << end;
            }
        }
    }
    if (escaped.isEmpty())
        return;
    const QStringList sections =
        batchSections(sftpBatch(lines, end, int(escaped.size()), sftpRun, Retry::always).output, end);
    for (qsizetype k = 0; k < escaped.size(); ++k) {
        const bool printedNameExists =
            k < sections.size() && !RemoteListingParser::parse(sections[k]).isEmpty();
        RemoteEntry& entry = (*escaped[k].listing)[escaped[k].index];
        if (!printedNameExists)
            entry.name = SftpNames::unescape(entry.name);
    }
}

QList<RemoteSession::FolderListing> RemoteSession::listFolders(const QStringList& paths) const
{
    return listFolders(paths, nullptr);
}

QList<RemoteSession::FolderListing> RemoteSession::listFolders(const QStringList& paths,
                                                               RemoteProcess::Conversation* sftpRun) const
{
    QList<FolderListing> results(paths.size());
    QStringList usable;
    QList<qsizetype> at;
    for (qsizetype i = 0; i < paths.size(); ++i) {
        try {
            requireSingleLine(paths[i]);
            usable.append(paths[i]);
            at.append(i);
        } catch (const Error& e) {
            results[i].error = e;
        }
    }
    if (usable.isEmpty())
        return results;
    const QList<FolderListing> listed =
        config.proto == RemoteProtocol::sftp ? listSftpFolders(usable, sftpRun) : listFtpFolders(usable);
    for (qsizetype k = 0; k < at.size(); ++k)
        results[at[k]] = listed[k];
    return results;
}

QList<RemoteSession::FolderListing> RemoteSession::listFtpFolders(const QStringList& paths) const
{
    // The URLs run one after another over the same login; after each listing curl writes a
    // line that begins with a random mark, which no listing can hold.
    const QByteArray mark = randomHex(16).toLatin1();
    QByteArray urls;
    for (const QString& path : paths)
        urls += "url = " + configQuote(ftpURL(path, true)) + '\n';
    QStringList args = commandTimeLimit;
    args << QStringLiteral("-w")
         << u'\n' + QString::fromLatin1(mark) + QStringLiteral("\t%{exitcode}\t%{errormsg}\n");
    const RemoteProcess::Outcome outcome = curlBatch(args, urls, {}, Retry::always);

    QList<FolderListing> results;
    const QByteArray separator = '\n' + mark + '\t';
    qsizetype from = 0;
    while (results.size() < paths.size()) {
        const qsizetype found = outcome.output.indexOf(separator, from);
        if (found < 0)
            break;
        const qsizetype fields = found + separator.size();
        qsizetype lineEnd = outcome.output.indexOf('\n', fields);
        if (lineEnd < 0)
            lineEnd = outcome.output.size();
        const QByteArray result = outcome.output.mid(fields, lineEnd - fields);
        const qsizetype tab = result.indexOf('\t');
        const int code = result.left(tab).toInt();
        FolderListing listing;
        if (code == 0) {
            listing.entries =
                RemoteListingParser::parse(RemoteProcess::decode(outcome.output.mid(from, found - from)));
        } else {
            const QString message =
                tab < 0 ? QString() : RemoteProcess::decode(result.mid(tab + 1)).trimmed();
            listing.error = curlFailure(code, message);
        }
        results.append(std::move(listing));
        from = lineEnd + 1;
    }
    // A run that ended early (killed, or no curl) says why for the rest.
    while (results.size() < paths.size())
        results.append(FolderListing{
            {}, failure(outcome.status == 0 ? RemoteProcess::Outcome{1, {}, outcome.errors} : outcome)});
    return results;
}

QList<RemoteSession::FolderListing> RemoteSession::listSftpFolders(const QStringList& paths,
                                                                   RemoteProcess::Conversation* sftpRun) const
{
    const QString end = sectionEnd();
    QStringList lines;
    for (const QString& path : paths)
        lines << QStringLiteral("-ls -la ") + batchPattern(path.isEmpty() ? u"."_qs : path) << end;
    const RemoteProcess::Outcome outcome = sftpBatch(lines, end, int(paths.size()), sftpRun, Retry::always);
    const QStringList sections = batchSections(outcome.output, end);

    QList<FolderListing> results;
    QStringList listedPaths;
    QList<QList<RemoteEntry>*> listings;
    results.reserve(paths.size());
    for (qsizetype i = 0; i < paths.size(); ++i) {
        FolderListing listing;
        if (i >= sections.size()) {
            RemoteProcess::Outcome shown{outcome.status == 0 ? 1 : outcome.status, {}, outcome.output};
            listing.error = failure(shown);
        } else {
            // sftp lists a folder's own "." and ".." too: a part without a single listed
            // line is sftp's message that it could not list the folder ("Can't ls: …",
            // "remote readdir(…): Permission denied"). Every listed line begins with the
            // entry's mode, so no listed name passes for such a message. Only a folder
            // that shows nothing is read a second time, for its "." and "..".
            listing.entries = RemoteListingParser::parseSftp(sections[i]);
            const QString said = listing.entries.isEmpty() ? sections[i].trimmed() : QString();
            if (!said.isEmpty() && RemoteListingParser::parse(sections[i]).isEmpty())
                listing.error = RemoteErrors::worded(said);
        }
        results.append(std::move(listing));
    }
    for (qsizetype i = 0; i < results.size(); ++i) {
        if (!results[i].error) {
            listedPaths.append(paths[i]);
            listings.append(&results[i].entries);
        }
    }
    resolveEscapedNames(listedPaths, listings, sftpRun);
    return results;
}

RemoteSession::DeletionPlan RemoteSession::planDeletion(const QList<DeleteTarget>& targets) const
{
    // Every tree is walked whole before anything goes: a loop or a refused name in it
    // deletes nothing of that target.
    struct Node
    {
        qsizetype target = 0;
        /// The folder's items in listed order: a path, or the walk number of a subfolder.
        QList<std::pair<QString, qsizetype>> children;
    };
    RemoteTreeWalk walk(*this);
    QHash<qsizetype, Node> nodes;       ///< by walk number
    QHash<qsizetype, qsizetype> rootOf; ///< target index → walk number of its folder
    QList<std::optional<Error>> failed(targets.size());
    for (qsizetype t = 0; t < targets.size(); ++t) {
        try {
            requireSingleLine(targets[t].path);
        } catch (const Error& e) {
            failed[t] = e;
            continue;
        }
        if (targets[t].isDirectory) {
            const qsizetype folder = walk.add(targets[t].path);
            nodes[folder].target = t;
            rootOf.insert(t, folder);
        }
    }
    QList<RemoteTreeWalk::Listed> level;
    const auto nextLevel = [&] {
        try {
            level = walk.next();
        } catch (const Error& e) {
            // No tool could run: whatever is still being walked fails with that.
            for (qsizetype t = 0; t < targets.size(); ++t)
                if (targets[t].isDirectory && !failed[t])
                    failed[t] = e;
            level.clear();
        }
        return !level.isEmpty();
    };
    while (nextLevel()) {
        for (const RemoteTreeWalk::Listed& listed : level) {
            const qsizetype target = nodes.value(listed.folder).target;
            if (failed[target])
                continue;
            if (listed.error) {
                failed[target] = listed.error;
                continue;
            }
            std::optional<Error> refused;
            for (const RemoteEntry& entry : listed.entries) {
                // A listed "../x" would point elsewhere on the server, outside the folder; a
                // line break would split the tool's command in two.
                if ((refused = LocalName::check(entry.name)))
                    break;
                try {
                    requireSingleLine(entry.name);
                } catch (const Error& e) {
                    refused = e;
                    break;
                }
            }
            if (refused) {
                failed[target] = RemoteError(refused->message);
                continue;
            }
            QList<std::pair<QString, qsizetype>> children;
            for (const RemoteEntry& entry : listed.entries) {
                const QString path = childPath(walk.path(listed.folder), entry.name);
                if (entry.isDirectory && !entry.isLink) {
                    const qsizetype sub = walk.add(path, listed.folder);
                    nodes[sub].target = target;
                    children.append({QString(), sub});
                } else {
                    children.append({path, -1});
                }
            }
            nodes[listed.folder].children = std::move(children);
        }
    }

    // Children before their folder, in the order the folders listed them.
    const std::function<void(qsizetype, QList<DeleteTarget>&)> collect = [&](qsizetype folder,
                                                                             QList<DeleteTarget>& order) {
        for (const auto& [path, sub] : nodes.value(folder).children) {
            if (sub < 0)
                order.append({path, false});
            else
                collect(sub, order);
        }
        order.append({walk.path(folder), true});
    };
    DeletionPlan plan;
    for (qsizetype t = 0; t < targets.size(); ++t) {
        if (failed[t]) {
            plan.errors.append(*failed[t]);
            continue;
        }
        if (targets[t].isDirectory)
            collect(rootOf.value(t), plan.order);
        else
            plan.order.append(targets[t]);
        plan.walked.append(targets[t]);
        plan.ends.append(plan.order.size());
    }
    return plan;
}

void RemoteSession::deleteItem(const QString& path, bool isDirectory) const
{
    const DeletionPlan plan = planDeletion({{path, isDirectory}});
    if (!plan.errors.isEmpty()) {
        // The walk's errors are all the server's or the names'.
        if (plan.errors.first().code == 0)
            throw RemoteError(plan.errors.first().message, plan.errors.first().detail);
        throw plan.errors.first();
    }
    // One tool run for the whole tree, which ends at the first item the server refuses.
    const Deletion deletion = deleteInOrder(plan.order, true, [](qint64) {});
    if (!deletion.refusals.isEmpty())
        throw deletion.refusals.first().second;
}

namespace {

// An item the server would not delete, in our words where there are any, what the tool or
// the server said behind them.
RemoteError deletionError(const QString& path, const QString& said)
{
    if (const std::optional<NetworkFailure> kind = RemoteErrors::classify(said))
        return RemoteError(L(u"„%@“ nelze smazat: %@", path, NetworkFailures::text(*kind)), said);
    return RemoteError(L(u"„%@“ nelze na serveru smazat.", path), said);
}

/// What the server answered to the DELE and RMD commands of a curl run, from its verbose
/// output: how many it carried out, in order, and the reply that refused the next one.
struct QuoteReplies
{
    qint64 done = 0;
    std::optional<QString> refusal;
};

QuoteReplies quoteReplies(const QByteArray& output)
{
    QuoteReplies replies;
    bool asked = false;
    bool begun = false;
    for (QByteArray line : output.split('\n')) {
        if (line.endsWith('\r'))
            line.chop(1);
        if (line.startsWith("> ")) {
            const bool quote = line.startsWith("> DELE ") || line.startsWith("> RMD ");
            // The commands are over: what follows (a listing) is none of their answers.
            if (!quote && begun)
                break;
            asked = quote;
            begun = begun || quote;
            continue;
        }
        // "< 250-…" lines go on until the reply's last line, "< 250 …".
        if (!asked || !line.startsWith("< ") || line.size() < 6 || line.at(5) == '-')
            continue;
        asked = false;
        if (line.at(2) != '2') {
            replies.refusal = QString::fromUtf8(line.mid(2));
            break;
        }
        ++replies.done;
    }
    return replies;
}

} // namespace

RemoteSession::Deletion RemoteSession::deleteInOrder(const QList<DeleteTarget>& order, bool stopAtFirst,
                                                     const std::function<void(qint64)>& deleted) const
{
    Deletion result;
    if (order.isEmpty())
        return result;
    if (config.proto == RemoteProtocol::sftp) {
        // "-": sftp goes on after a line that fails; without it the batch ends there.
        const QString go = stopAtFirst ? QString() : u"-"_qs;
        QStringList lines;
        for (const DeleteTarget& t : order)
            lines.append(t.isDirectory ? go + QStringLiteral("rmdir ") + batchQuote(t.path)
                                       : go + QStringLiteral("rm ") + batchPattern(t.path));
        RemoteProcess::Options options;
        // The echo of a line appears when sftp starts it: the lines before it are done.
        options.tick = [&](const QByteArray& output) {
            deleted(std::max<qint64>(0, output.count("sftp> ") - 1));
        };
        RemoteProcess::Outcome outcome;
        try {
            outcome = sftpBatch(lines, options);
        } catch (const Error& e) {
            result.refusals.append({0, RemoteError(e.message, e.detail)});
            return result;
        }
        // What sftp said after each echoed line belongs to that line.
        QStringList said;
        bool started = false;
        QStringList current;
        for (const QString& line : RemoteProcess::decode(outcome.output).split(u'\n')) {
            if (line.startsWith(QStringLiteral("sftp> "))) {
                if (started)
                    said.append(current.join(u'\n').trimmed());
                started = true;
                current.clear();
            } else if (started) {
                current.append(line);
            }
        }
        if (started)
            said.append(current.join(u'\n').trimmed());
        if (said.isEmpty() && outcome.status != 0) {
            // Nothing was begun: the login or the connection failed.
            RemoteProcess::Outcome shown = outcome;
            shown.errors = outcome.output;
            result.refusals.append({0, failure(shown)});
            return result;
        }
        for (qsizetype i = 0; i < said.size() && i < order.size(); ++i) {
            if (said[i].isEmpty())
                ++result.gone;
            else
                result.refusals.append({i, deletionError(order[i].path, said[i])});
        }
        // sftp ended before the last line (the connection broke): the rest stayed.
        if (said.size() < order.size() && result.refusals.isEmpty() && outcome.status != 0) {
            RemoteProcess::Outcome shown = outcome;
            shown.errors = outcome.output;
            result.refusals.append({said.size(), failure(shown)});
        }
        deleted(result.gone);
        return result;
    }

    // One curl run; the server's replies, in its verbose output, count the items as they go.
    // That output also holds the password: nothing of it but the replies is used. The
    // commands go in curl's configuration text, where their number meets no limit.
    QByteArray commands = "url = " + configQuote(ftpURL(QString(), true)) + '\n';
    for (const DeleteTarget& t : order)
        commands += "quote = " +
                    configQuote((t.isDirectory ? QStringLiteral("RMD ") : QStringLiteral("DELE ")) + t.path) + '\n';
    RemoteProcess::Options options;
    options.mergeErrors = true;
    options.tick = [&](const QByteArray& output) { deleted(quoteReplies(output).done); };
    RemoteProcess::Outcome outcome;
    try {
        outcome = curlBatch({QStringLiteral("-v"), QStringLiteral("-I")}, commands, options);
    } catch (const Error& e) {
        result.refusals.append({0, RemoteError(e.message, e.detail)});
        return result;
    }
    const QuoteReplies replies = quoteReplies(outcome.output);
    result.gone = std::min<qint64>(replies.done, order.size());
    deleted(result.gone);
    if (outcome.status == 0)
        return result;
    if (replies.refusal && result.gone < order.size()) {
        RemoteError refused = deletionError(order[result.gone].path, *replies.refusal);
        if (JobControl::isCancelled())
            refused.code = ECANCELED;
        result.refusals.append({result.gone, refused});
        result.stoppedAt = result.gone;
        return result;
    }
    // The run ended otherwise (login, connection): only curl's own line says why.
    RemoteProcess::Outcome shown;
    shown.status = outcome.status;
    for (const QByteArray& line : outcome.output.split('\n'))
        if (line.startsWith("curl: ("))
            shown.errors += line + '\n';
    result.refusals.append({result.gone, failure(shown)});
    return result;
}

QList<Error> RemoteSession::deleteItems(const QList<DeleteTarget>& targets,
                                        const std::function<void(qint64)>& total,
                                        const std::function<void(qint64)>& deleted) const
{
    const DeletionPlan plan = planDeletion(targets);
    QList<Error> errors = plan.errors;
    const QList<DeleteTarget>& order = plan.order;
    total(order.size());
    // sftp goes on past a refused item; curl stops there, and what came after it stays.
    const Deletion deletion = deleteInOrder(order, false, deleted);
    for (const auto& [at, error] : deletion.refusals)
        errors.append(error);
    if (!deletion.stoppedAt || JobControl::isCancelled())
        return errors;
    // Every other item whose tree reaches past the refused one stayed, at least its folder.
    const DeleteTarget& refused = order[*deletion.stoppedAt];
    for (qsizetype i = 0; i < plan.walked.size(); ++i)
        if (plan.ends[i] > *deletion.stoppedAt && plan.walked[i].path != refused.path)
            errors.append(RemoteError(L(u"„%@“ nelze na serveru smazat.", plan.walked[i].path)));
    return errors;
}

namespace {

// The hidden sibling a download is written into before it gets its name.
QString partFileFor(const QString& localPath)
{
    const QFileInfo info(localPath);
    return info.path() + QStringLiteral("/.tandro-part-") + randomHex(8);
}

void putInPlace(const QString& part, const QString& localPath)
{
    // An empty file may have been fetched without curl ever creating it.
    if (!QFileInfo::exists(part)) {
        QFile empty(part);
        if (!empty.open(QIODevice::WriteOnly))
            throw Error::fromErrno(errno, localPath);
    }
    // Never over an item that took the name meanwhile: the same rule as every local copy.
    // A server name's bytes that are no UTF-8 are held in the text (SftpNames) and come back.
    if (const int error =
            FileIdentity::renameNoReplace(SftpNames::encode(part), SftpNames::encode(localPath))) {
        QFile::remove(part);
        throw Error::fromErrno(error, localPath);
    }
}

} // namespace

void RemoteSession::download(const QString& path, const QString& localPath, std::optional<qint64> size) const
{
    requireSingleLine(path);
    requireSingleLine(localPath);
    const QString part = partFileFor(localPath);
    // Made first, for the user alone: the tools keep the mode of a file that exists, and
    // what the server's mode is, is not known here.
    const int fd = ::open(SftpNames::encode(part).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        throw Error::fromErrno(errno, localPath);
    ::close(fd);
    try {
        if (config.proto == RemoteProtocol::sftp)
            sftp({QStringLiteral("get ") + batchPattern(path) + u' ' + batchQuote(part)}, Retry::always);
        else
            curl(ftpURL(path, false), {QStringLiteral("-o"), part}, Retry::always);
    } catch (...) {
        QFile::remove(part);
        throw;
    }
    // A server may end the transfer early and still report it done.
    struct stat st;
    if (size && (::stat(SftpNames::encode(part).constData(), &st) != 0 || st.st_size != *size)) {
        QFile::remove(part);
        throw RemoteError(L(u"Soubor „%@“ se nepodařilo stáhnout celý.", path));
    }
    putInPlace(part, localPath);
}

void RemoteSession::upload(const QString& localPath, const QString& path) const
{
    requireSingleLine(path);
    requireSingleLine(localPath);
    // Sending the whole file again leaves the same file.
    if (config.proto == RemoteProtocol::sftp)
        sftp({QStringLiteral("put ") + batchPattern(localPath) + u' ' + batchQuote(path)}, Retry::always);
    else
        curl(ftpURL(path, false), {QStringLiteral("-T"), localPath, QStringLiteral("--ftp-create-dirs")},
             Retry::always);
}

void RemoteSession::makeDirectory(const QString& path) const
{
    requireSingleLine(path);
    if (config.proto == RemoteProtocol::sftp)
        sftp({QStringLiteral("mkdir ") + batchQuote(path)});
    else
        ftpCommands({QStringLiteral("MKD ") + path});
}

void RemoteSession::rename(const QString& path, const QString& to) const
{
    requireSingleLine(path);
    requireSingleLine(to);
    if (config.proto == RemoteProtocol::sftp)
        sftp({QStringLiteral("rename ") + batchQuote(path) + u' ' + batchQuote(to)});
    else
        ftpCommands({QStringLiteral("RNFR ") + path, QStringLiteral("RNTO ") + to});
}
