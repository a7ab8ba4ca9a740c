// SPDX-License-Identifier: GPL-3.0-or-later
#include "remote/HostKeys.h"

#include "core/Error.h"
#include "core/Localization.h"
#include "remote/RemoteProcess.h"
#include "remote/RemoteSession.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageAuthenticationCode>
#include <QRandomGenerator>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace HostKeys {

namespace {

QString tool(const char* name)
{
    return QFileInfo(RemoteSession::sshPath()).dir().filePath(QString::fromLatin1(name));
}

QString destination(const RemoteConfig& config)
{
    return config.user + u'@' + config.host;
}

// ssh's own order of preference for an unknown server's key.
int preference(const QByteArray& type)
{
    static const QList<QByteArray> order{"ssh-ed25519", "ecdsa-sha2-nistp256", "ecdsa-sha2-nistp384",
                                         "ecdsa-sha2-nistp521", "rsa-sha2-512", "rsa-sha2-256", "ssh-rsa"};
    const qsizetype at = order.indexOf(type);
    return at < 0 ? int(order.size()) : int(at);
}

// The key the server shows, read with ssh-keyscan and fingerprinted by ssh-keygen.
std::optional<Key> scan(const RemoteConfig& config)
{
    const RemoteProcess::Outcome scanned =
        RemoteProcess::execute(tool("ssh-keyscan"),
                               {u"-p"_qs, QString::number(config.port), u"-T"_qs, u"20"_qs, u"--"_qs, config.host},
                               QByteArray(), std::nullopt);
    QByteArray best;
    for (const QByteArray& line : scanned.output.split('\n')) {
        const QList<QByteArray> fields = line.trimmed().split(' ');
        if (line.startsWith('#') || fields.size() < 3)
            continue;
        if (best.isEmpty() || preference(fields[1]) < preference(best.split(' ')[1]))
            best = line.trimmed();
    }
    if (best.isEmpty())
        return std::nullopt;
    const RemoteProcess::Outcome printed =
        RemoteProcess::execute(tool("ssh-keygen"), {u"-l"_qs, u"-f"_qs, u"-"_qs}, best + '\n', std::nullopt);
    // "256 SHA256:… [host]:port (ED25519)"
    const QStringList fields = RemoteProcess::decode(printed.output).trimmed().split(u' ');
    if (printed.status != 0 || fields.size() < 3 || !fields[1].startsWith(u"SHA256:"))
        return std::nullopt;
    Key key;
    key.fingerprint = fields[1];
    key.type = fields.last();
    key.type.remove(u'(').remove(u')');
    key.record = best;
    return key;
}

// What `ssh -G` says for the server: the first known_hosts file and whether it hashes names.
struct Record
{
    QString file;
    bool hashed = false;
};

Record recordFor(const RemoteConfig& config)
{
    Record record;
    const RemoteProcess::Outcome outcome = RemoteProcess::execute(
        RemoteSession::sshPath(), {u"-G"_qs, u"-p"_qs, QString::number(config.port), u"--"_qs, destination(config)},
        QByteArray(), std::nullopt);
    for (const QString& line : RemoteProcess::decode(outcome.output).split(u'\n')) {
        const QString value = line.section(u' ', 1, 1);
        if (line.startsWith(u"userknownhostsfile "))
            record.file = value; // ssh prints it with "~" expanded
        else if (line.startsWith(u"hashknownhosts "))
            record.hashed = value == u"yes";
    }
    return record;
}

// "|1|salt|hmac" in place of the host, as `ssh-keygen -H` writes it.
QByteArray hashedHost(const QByteArray& host)
{
    QByteArray salt(20, '\0');
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(salt.data()), 5);
    const QByteArray mac = QMessageAuthenticationCode::hash(host, salt, QCryptographicHash::Sha1);
    return "|1|" + salt.toBase64() + '|' + mac.toBase64();
}

} // namespace

Check check(const RemoteConfig& config)
{
    // Every way to log in switched off: ssh checks the key, then gives up before any login.
    const QStringList args{u"-o"_qs, u"BatchMode=yes"_qs,
                           u"-o"_qs, u"StrictHostKeyChecking=yes"_qs,
                           u"-o"_qs, u"ConnectTimeout=20"_qs,
                           u"-o"_qs, u"ControlPath=none"_qs,
                           u"-o"_qs, u"PubkeyAuthentication=no"_qs,
                           u"-o"_qs, u"PasswordAuthentication=no"_qs,
                           u"-o"_qs, u"KbdInteractiveAuthentication=no"_qs,
                           u"-o"_qs, u"GSSAPIAuthentication=no"_qs,
                           u"-o"_qs, u"HostbasedAuthentication=no"_qs,
                           u"-p"_qs, QString::number(config.port),
                           u"-T"_qs, u"--"_qs, destination(config), u"true"_qs};
    Check result;
    RemoteProcess::Outcome outcome;
    try {
        outcome = RemoteProcess::execute(RemoteSession::sshPath(), args, QByteArray(), std::nullopt);
    } catch (const Error&) {
        return result; // no ssh to ask: the connection itself will say so
    }
    const QString text = RemoteProcess::decode(outcome.errors).replace(u"\r\n"_qs, u"\n"_qs);
    if (text.contains(u"REMOTE HOST IDENTIFICATION HAS CHANGED")) {
        result.state = Check::State::changed;
        result.message = changedKeyMessage(text);
    } else if (text.contains(u"Host key verification failed")) {
        std::optional<Key> key;
        try {
            key = scan(config);
        } catch (const Error&) {
            // No ssh-keyscan: left unchecked, so the connection refuses the server in our words.
        }
        if (key) {
            result.state = Check::State::unknown;
            result.key = *key;
        }
    } else if (outcome.status == 0 || text.contains(u"Permission denied")) {
        result.state = Check::State::known;
    }
    return result;
}

void trust(const RemoteConfig& config, const Key& key)
{
    const Record where = recordFor(config);
    if (where.file.isEmpty())
        throw RemoteError(L(u"Klíč serveru není známý a nebyl potvrzen, proto se Tandro nepřipojí."));
    QByteArray line = key.record;
    if (where.hashed) {
        const qsizetype space = line.indexOf(' ');
        line = hashedHost(line.left(space)) + line.mid(space);
    }
    QDir().mkpath(QFileInfo(where.file).path());
    const QByteArray path = QFile::encodeName(where.file);
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        throw Error::fromErrno(errno, where.file);
    // A last line without its line end would run into ours.
    struct stat info{};
    char last = '\n';
    if (::fstat(fd, &info) == 0 && info.st_size > 0 && ::pread(fd, &last, 1, info.st_size - 1) == 1 && last != '\n')
        line.prepend('\n');
    line.append('\n');
    const bool written = ::write(fd, line.constData(), size_t(line.size())) == line.size();
    const int error = errno;
    ::close(fd);
    if (!written)
        throw Error::fromErrno(error, where.file);
}

QString changedKeyMessage(const QString& sshText)
{
    QString stored = u"~/.ssh/known_hosts"_qs;
    QString removal = u"ssh-keygen -R"_qs;
    for (const QString& raw : sshText.split(u'\n')) {
        const QString line = raw.trimmed();
        // "Offending ED25519 key in /home/u/.ssh/known_hosts:3"
        if (const qsizetype in = line.indexOf(u" key in "); line.startsWith(u"Offending ") && in > 0)
            stored = line.mid(in + 8);
        else if (line.startsWith(u"ssh-keygen ") && line.contains(u" -R "))
            removal = line;
    }
    return L(u"Server se prokazuje jiným klíčem, než jaký je pro něj uložen (%@). Může jít o podvržený server, "
             u"proto se Tandro nepřipojí. Pokud víte, že klíč serveru byl změněn, odstraňte starý klíč příkazem "
             u"%@ a připojte se znovu.",
             stored, quotedName(removal));
}

} // namespace HostKeys
