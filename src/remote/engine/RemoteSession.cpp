// SPDX-License-Identifier: GPL-3.0-or-later
#include "remote/engine/RemoteSession.h"

#include "core/LocalName.h"
#include "core/Localization.h"
#include "core/NetworkFailure.h"
#include "operations/JobControl.h"
#include "platform/TempFolder.h"
#include "remote/engine/HostKeys.h"
#include "remote/engine/RemoteErrors.h"
#include "remote/engine/SftpNames.h"

#include <QCryptographicHash>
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
#include <map>

namespace {

// Works with files on a server by running curl for FTP and FTPS and the sftp tool for SFTP. Each
// operation rejects paths with line breaks, builds a URL, FTP commands or batch lines, and runs
// the tool; a nonzero exit becomes a RemoteError, except in the two batch methods, which hand back
// the raw outcome. SFTP runs first try to have a background ssh master whose login they share; its
// socket path is kept in controlPath under connectionLock. A process-wide list of such masters
// lets those still open be closed at exit. Passwords travel by standard input or environment, not
// in arguments.
QString randomHex(int bytes)
{
    QByteArray raw(bytes, Qt::Uninitialized);
    // Fills whole 32-bit words, so `bytes` must be a multiple of 4: 8 bytes are 2 words and give
    // 16 hex digits.
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(raw.data()), bytes / 4);
    return QString::fromLatin1(raw.toHex());
}

// An empty folder is where the login starts, so its children get no leading slash: "" and "a.txt"
// give "a.txt", "pub" and "a.txt" give "pub/a.txt".
QString childPath(const QString& folder, const QString& name)
{
    return folder.isEmpty() ? name : folder + u'/' + name;
}

// The shared SSH connections still open, closed at exit if their sessions never were.
class OpenConnections
{
public:
    static OpenConnections& instance()
    {
        // Allocated once and never freed, so the list still exists when the exit handler runs,
        // whatever the order in which static objects are destroyed.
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
    // Asks the master behind the socket to quit. ssh wants a destination on its command line even
    // though the socket path selects the master. The exit status is ignored and a failed start is
    // swallowed, since the master may be gone already.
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
            // The list is taken out under the lock and worked through without it, so no ssh run
            // happens while the lock is held.
            std::lock_guard guard(lock);
            all.swap(open);
        }
        for (const auto& [path, destination] : all)
            close(path, destination);
    }
    std::mutex lock;
    std::map<QString, QString> open;
};

// A socket path must fit into sockaddr_un.
constexpr qsizetype maxSocketPath = 100;

// A master that died without cleaning up leaves its socket file behind: only a connection
// tells whether someone still listens there.
bool masterAnswers(const QString& socketPath)
{
    const QByteArray path = QFile::encodeName(socketPath);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The strict bound leaves room for the closing zero, which the zeroed address already
    // provides.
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

// Sharing is an ssh feature, so for FTP and FTPS the flag is dropped whatever the caller asked
// for.
RemoteSession::RemoteSession(const RemoteConfig& config, bool sharedConnection)
    : config(config), sharedConnection(sharedConnection && config.proto == RemoteProtocol::sftp)
{
}

// May block for the length of an ssh run, when a shared connection is still open.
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

QString RemoteSession::displayURL(const QString& path) const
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
    return RemoteErrors::worded(text);
}

// Output is returned only on exit status 0; otherwise it is dropped and the error text is thrown.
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
    }
    if (config.activeMode)
        args << QStringLiteral("--ftp-port") << QStringLiteral("-");
    else
        args << QStringLiteral("--ftp-pasv");
    return args;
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

QString RemoteSession::curl(const QString& url, const QStringList& extraArguments) const
{
    return run(curlPath(), curlArguments() + extraArguments + QStringList{url},
               QString::fromUtf8(curlCredentials()), std::nullopt);
}

namespace {

// curl waits for an FTP server's reply to a command without limit; a listing or a single
// command that takes this long has a server that stopped answering.
const QStringList commandTimeLimit{QStringLiteral("--max-time"), QStringLiteral("120")};

} // namespace

// Runs the commands in order on one connection, before the transfer. curl still needs something to
// transfer, so it lists the login folder, with "-l" for names only. A refused command makes curl
// exit with an error, which run() throws.
QString RemoteSession::ftpCommands(const QStringList& commands) const
{
    QStringList args = commandTimeLimit;
    args << QStringLiteral("-l");
    for (const QString& command : commands)
        args << QStringLiteral("-Q") << command;
    return curl(ftpURL(QString(), true), args);
}

// Does not look at the exit status; that is left to the caller. `configText` continues the
// configuration after the user line, so it must follow curl's configuration syntax.
RemoteProcess::Outcome RemoteSession::curlBatch(const QStringList& arguments, const QByteArray& configText,
                                                const RemoteProcess::Options& options) const
{
    return RemoteProcess::execute(curlPath(), curlArguments() + arguments, curlCredentials() + configText,
                                  std::nullopt, options);
}

// ---- sftp ------------------------------------------------------------------------------

std::optional<QString> RemoteSession::askpassScript()
{
    const TempFolder::Result folder = TempFolder::path();
    if (!folder.ok())
        return std::nullopt;
    const QString path = folder.path + QStringLiteral("/tandro-askpass.sh");
    // Written anew each time into a fresh file that then takes the name: whatever stood
    // there, even a link, is replaced and never written through.
    QTemporaryFile file(folder.path + QStringLiteral("/.tandro-askpass-XXXXXX"));
    if (!file.open())
        return std::nullopt;
    // ssh hands over the prompt: only a password prompt gets the password, never a key's
    // passphrase prompt or a question about the server's key.
    file.write("#!/bin/sh\ncase \"$1\" in\n*[Pp]assword:*) printf '%s\\n' \"$TANDRO_REMOTE_SECRET\" ;;\n*) exit 1 ;;\nesac\n");
    if (!file.flush() ||
        !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner))
        return std::nullopt;
    file.close();
    if (::rename(QFile::encodeName(file.fileName()).constData(), QFile::encodeName(path).constData()) != 0)
        return std::nullopt;
    file.setAutoRemove(false);
    return path;
}

QProcessEnvironment RemoteSession::sftpEnvironment() const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (!config.password.isEmpty()) {
        // Without the private folder there is no way to hand the password over, and the
        // login would fail as if the password were wrong: say what really is wrong.
        const TempFolder::Result folder = TempFolder::path();
        if (!folder.ok())
            throw *folder.error;
        if (const std::optional<QString> script = askpassScript()) {
            env.insert(QStringLiteral("SSH_ASKPASS"), *script);
            env.insert(QStringLiteral("SSH_ASKPASS_REQUIRE"), QStringLiteral("force"));
            env.insert(QStringLiteral("DISPLAY"), env.value(QStringLiteral("DISPLAY"), QStringLiteral(":0")));
            env.insert(QStringLiteral("TANDRO_REMOTE_SECRET"), config.password);
        }
    }
    return env;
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

// No shell is involved in starting the tools, so "~/.ssh/id" has to be expanded here.
QString expandedKeyPath(const QString& keyPath)
{
    return keyPath.startsWith(u'~') ? QDir::homePath() + keyPath.mid(1) : keyPath;
}

} // namespace

QStringList RemoteSession::sftpArguments() const
{
    requireUsableCredentials();
    QStringList args = sshOptions();
    args << QStringLiteral("-P") << QString::number(config.port);
    if (!config.keyPath.isEmpty())
        args << QStringLiteral("-i") << expandedKeyPath(config.keyPath);
    {
        std::lock_guard guard(connectionLock);
        if (!controlPath.isEmpty())
            args << QStringLiteral("-o") << QStringLiteral("ControlPath=") + controlPath
                 << QStringLiteral("-o") << QStringLiteral("ControlMaster=no");
    }
    args << QStringLiteral("-b") << QStringLiteral("-") << config.user + u'@' + config.host;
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
    const QProcessEnvironment environment = sftpEnvironment();
    QStringList args{QStringLiteral("-M"),
                     QStringLiteral("-N"),
                     QStringLiteral("-f"),
                     QStringLiteral("-o"),
                     QStringLiteral("ControlPath=") + socket,
                     QStringLiteral("-o"),
                     QStringLiteral("ControlPersist=300")};
    args << sshOptions() << QStringLiteral("-p") << QString::number(config.port);
    if (!config.keyPath.isEmpty())
        args << QStringLiteral("-i") << expandedKeyPath(config.keyPath);
    const QString destination = config.user + u'@' + config.host;
    args << destination;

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
        OpenConnections::instance().add(socket, destination);
        return;
    }
    // A refused login (password, host key) is the operation's error, as sftp would give it.
    if (!RemoteProcess::decode(outcome.errors).trimmed().isEmpty())
        throw failure(outcome);
}

void RemoteSession::closeConnection() const
{
    QString socket;
    {
        // Taking the path out under the lock means that only one caller closes the connection, and
        // ssh then runs without the lock. A later call finds an empty path and returns.
        std::lock_guard guard(connectionLock);
        socket.swap(controlPath);
    }
    if (socket.isEmpty())
        return;
    OpenConnections::instance().remove(socket);
    OpenConnections::close(socket, config.user + u'@' + config.host);
}

// Tells only that a master was started and not closed since; whether it still answers is checked
// by ensureConnection.
bool RemoteSession::hasSharedConnection() const
{
    std::lock_guard guard(connectionLock);
    return !controlPath.isEmpty();
}

QString RemoteSession::sftp(const QStringList& batchLines) const
{
    ensureConnection();
    const RemoteProcess::Outcome outcome = RemoteProcess::execute(
        sftpPath(), sftpArguments(), SftpNames::encode(batchLines.join(u'\n') + u'\n'), sftpEnvironment());
    if (outcome.status != 0)
        throw failure(outcome);
    const QString output = RemoteProcess::decode(outcome.output);
    QStringList kept;
    for (const QString& line : output.split(u'\n'))
        if (!line.startsWith(QStringLiteral("sftp>")))
            kept.append(line);
    return kept.join(u'\n');
}

RemoteProcess::Outcome RemoteSession::sftpBatch(const QStringList& batchLines,
                                                const RemoteProcess::Options& options) const
{
    ensureConnection();
    RemoteProcess::Options merged = options;
    merged.mergeErrors = true;
    return RemoteProcess::execute(sftpPath(), sftpArguments(),
                                  SftpNames::encode(batchLines.join(u'\n') + u'\n'), sftpEnvironment(),
                                  merged);
}

// ---- the six operations ------------------------------------------------------------------

void RemoteWalk::enter(const QString& path, const QList<RemoteEntry>& entries)
{
    if (chain.size() >= maxDepth)
        throw RemoteError(
            L(u"Složka „%@“ je vnořená příliš hluboko (víc než %@ úrovní); přeskočeno.", path, maxDepth));
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(path.section(u'/', -1).toUtf8());
    for (const RemoteEntry& e : entries) {
        const QString line = QStringLiteral("\n%1\t%2\t%3\t%4\t%5")
                                 .arg(e.name, e.permissions)
                                 .arg(e.size.value_or(-1))
                                 .arg(e.modified.toMSecsSinceEpoch())
                                 .arg(int(e.isDirectory) + 2 * int(e.isLink));
        hash.addData(line.toUtf8());
    }
    const QByteArray signature = hash.result();
    // A listing shows times to the minute only: a real "x/x/file" may list "x" the same way
    // at two levels. The same folder a third time on one chain is a loop.
    if (chain.count(signature) >= 2)
        throw RemoteError(L(u"Složka „%@“ obsahuje sama sebe; přeskočeno.", path));
    chain.append(signature);
}

void RemoteWalk::leave()
{
    if (!chain.isEmpty())
        chain.removeLast();
}

QList<RemoteEntry> RemoteSession::list(const QString& path) const
{
    requireSingleLine(path);
    if (config.proto != RemoteProtocol::sftp)
        return RemoteListingParser::parse(curl(ftpURL(path, true), commandTimeLimit));

    QList<RemoteEntry> entries = RemoteListingParser::parseSftp(
        sftp({QStringLiteral("ls -la ") + batchPattern(path.isEmpty() ? u"."_qs : path)}));

    // sftp prints a byte that is no UTF-8 as "\ooo", and a name that really holds "\377" the
    // same way: only asking for the name as printed tells the two apart.
    QList<qsizetype> escaped;
    QStringList lines;
    for (qsizetype i = 0; i < entries.size(); ++i) {
        if (SftpNames::hasEscapes(entries[i].name)) {
            escaped.append(i);
            lines.append(QStringLiteral("-ls -la ") + batchPattern(childPath(path, entries[i].name)));
        }
    }
    if (escaped.isEmpty())
        return entries;
    RemoteProcess::Options options;
    options.mergeErrors = true;
    const RemoteProcess::Outcome outcome = sftpBatch(lines, options);
    QStringList sections;
    for (const QString& line : RemoteProcess::decode(outcome.output).split(u'\n')) {
        if (line.startsWith(QStringLiteral("sftp> ")))
            sections.append(QString());
        else if (!sections.isEmpty())
            sections.last() += line + u'\n';
    }
    for (qsizetype k = 0; k < escaped.size(); ++k) {
        const bool printedNameExists =
            k < sections.size() && !sections[k].contains(QStringLiteral("Can't ls"));
        if (!printedNameExists)
            entries[escaped[k]].name = SftpNames::unescape(entries[escaped[k]].name);
    }
    return entries;
}

void RemoteSession::deleteItem(const QString& path, bool isDirectory) const
{
    // The whole tree is walked before anything goes: a loop or a refused name deletes nothing.
    RemoteWalk walk;
    QList<DeleteTarget> order;
    collectDeletion(path, isDirectory, walk, order);
    // One tool run for the whole tree, which ends at the first item the server refuses.
    const Deletion deletion = deleteInOrder(order, true, [](qint64) {});
    if (!deletion.refusals.isEmpty())
        throw deletion.refusals.first().second;
}

void RemoteSession::collectDeletion(const QString& path, bool isDirectory, RemoteWalk& walk,
                                    QList<DeleteTarget>& order) const
{
    requireSingleLine(path);
    if (isDirectory) {
        const QList<RemoteEntry> entries = list(path);
        walk.enter(path, entries);
        for (const RemoteEntry& entry : entries) {
            // A listed "../x" would point elsewhere on the server, outside the folder.
            if (const std::optional<Error> refused = LocalName::check(entry.name))
                throw RemoteError(refused->message);
        }
        for (const RemoteEntry& entry : entries)
            collectDeletion(childPath(path, entry.name), entry.isDirectory && !entry.isLink, walk, order);
        walk.leave();
    }
    order.append({path, isDirectory});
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
    const auto quoted = [](const QString& text) {
        QString escaped = text;
        escaped.replace(u'\\', QStringLiteral("\\\\"));
        escaped.replace(u'"', QStringLiteral("\\\""));
        return '"' + escaped.toUtf8() + '"';
    };
    QByteArray commands = "url = " + quoted(ftpURL(QString(), true)) + '\n';
    for (const DeleteTarget& t : order)
        commands += "quote = " + quoted((t.isDirectory ? QStringLiteral("RMD ") : QStringLiteral("DELE ")) + t.path) + '\n';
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
    QList<Error> errors;
    QList<DeleteTarget> order;
    QList<qsizetype> ends; ///< per walked target: where its tree ends in `order`
    QList<DeleteTarget> walked;
    for (const DeleteTarget& target : targets) {
        QList<DeleteTarget> one;
        try {
            RemoteWalk walk;
            collectDeletion(target.path, target.isDirectory, walk, one);
        } catch (const Error& e) {
            // Nothing of an item that cannot be walked whole is deleted.
            errors.append(e);
            continue;
        }
        order += one;
        ends.append(order.size());
        walked.append(target);
    }
    total(order.size());
    // sftp goes on past a refused item; curl stops there, and what came after it stays.
    const Deletion deletion = deleteInOrder(order, false, deleted);
    for (const auto& [at, error] : deletion.refusals)
        errors.append(error);
    if (!deletion.stoppedAt || JobControl::isCancelled())
        return errors;
    // Every other item whose tree reaches past the refused one stayed, at least its folder.
    const DeleteTarget& refused = order[*deletion.stoppedAt];
    for (qsizetype i = 0; i < walked.size(); ++i)
        if (ends[i] > *deletion.stoppedAt && walked[i].path != refused.path)
            errors.append(RemoteError(L(u"„%@“ nelze na serveru smazat.", walked[i].path)));
    return errors;
}

namespace {

// The hidden sibling a download is written into before it gets its name.
QString partFileFor(const QString& localPath)
{
    // The same folder as the target, so the final rename stays within one file system.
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
    // Replaces an existing file in one step, so the old content stays until the new file is
    // complete.
    if (::rename(QFile::encodeName(part).constData(), QFile::encodeName(localPath).constData()) != 0) {
        // Saved first because removing the part file may change errno.
        const int error = errno;
        QFile::remove(part);
        throw Error::fromErrno(error, localPath);
    }
}

} // namespace

void RemoteSession::download(const QString& path, const QString& localPath) const
{
    requireSingleLine(path);
    requireSingleLine(localPath);
    const QString part = partFileFor(localPath);
    // Made first, for the user alone: the tools keep the mode of a file that exists, and
    // what the server's mode is, is not known here.
    const int fd = ::open(QFile::encodeName(part).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        throw Error::fromErrno(errno, localPath);
    ::close(fd);
    try {
        if (config.proto == RemoteProtocol::sftp)
            sftp({QStringLiteral("get ") + batchPattern(path) + u' ' + batchQuote(part)});
        else
            curl(ftpURL(path, false), {QStringLiteral("-o"), part});
    } catch (...) {
        QFile::remove(part);
        throw;
    }
    putInPlace(part, localPath);
}

void RemoteSession::upload(const QString& localPath, const QString& path) const
{
    requireSingleLine(path);
    requireSingleLine(localPath);
    if (config.proto == RemoteProtocol::sftp)
        sftp({QStringLiteral("put ") + batchPattern(localPath) + u' ' + batchQuote(path)});
    else
        curl(ftpURL(path, false), {QStringLiteral("-T"), localPath, QStringLiteral("--ftp-create-dirs")});
}

// FTP commands take the rest of the line as the name, so there the path goes in without quotes;
// sftp splits its line at spaces and needs them.
void RemoteSession::makeDirectory(const QString& path) const
{
    requireSingleLine(path);
    if (config.proto == RemoteProtocol::sftp)
        sftp({QStringLiteral("mkdir ") + batchQuote(path)});
    else
        ftpCommands({QStringLiteral("MKD ") + path});
}

// RNFR only announces the old name and RNTO completes the rename, so both must go out in this
// order over one connection, hence a single ftpCommands call.
void RemoteSession::rename(const QString& path, const QString& to) const
{
    requireSingleLine(path);
    requireSingleLine(to);
    if (config.proto == RemoteProtocol::sftp)
        sftp({QStringLiteral("rename ") + batchQuote(path) + u' ' + batchQuote(to)});
    else
        ftpCommands({QStringLiteral("RNFR ") + path, QStringLiteral("RNTO ") + to});
}
