// SPDX-License-Identifier: GPL-3.0-or-later
#include "remote/HostKeys.h"

#include "core/Error.h"
#include "core/Localization.h"
#include "platform/TempFolder.h"
#include "remote/RemoteProcess.h"
#include "remote/RemoteSession.h"
#include "remote/SshConfig.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace HostKeys {

namespace {

QString tool(const char* name)
{
    return QFileInfo(RemoteSession::sshPath()).dir().filePath(QString::fromLatin1(name));
}

/// ssh's arguments for the server, as the session gives them: a Host of ~/.ssh/config
/// reaches its server as the session's runs do (ProxyJump, HostKeyAlias).
QStringList target(const RemoteConfig& config)
{
    const RemoteSession session(config, false);
    const RemoteSession::SshTarget& t = session.sshTarget();
    QStringList args;
    if (t.port)
        args << u"-p"_qs << QString::number(*t.port);
    return args << u"--"_qs << t.destination;
}

// Every way to log in switched off: ssh checks the server's key, then gives up.
const QStringList noLogin{u"-o"_qs, u"BatchMode=yes"_qs,
                          u"-o"_qs, u"ConnectTimeout=20"_qs,
                          u"-o"_qs, u"ControlPath=none"_qs,
                          u"-o"_qs, u"PubkeyAuthentication=no"_qs,
                          u"-o"_qs, u"PasswordAuthentication=no"_qs,
                          u"-o"_qs, u"KbdInteractiveAuthentication=no"_qs,
                          u"-o"_qs, u"GSSAPIAuthentication=no"_qs,
                          u"-o"_qs, u"HostbasedAuthentication=no"_qs,
                          u"-T"_qs};

// The key the server shows, as ssh itself would store it: ssh connects the way it always
// does (through a jump host too) and writes the key into a file of its own, from which the
// fingerprint is read.
std::optional<Key> scan(const RemoteConfig& config)
{
    const TempFolder::Result privateFolder = TempFolder::path();
    if (!privateFolder.ok())
        return std::nullopt;
    QTemporaryDir folder(privateFolder.path + u"/keyscan-XXXXXX"_qs);
    if (!folder.isValid())
        return std::nullopt;
    const QString file = folder.filePath(u"known_hosts"_qs);
    QStringList args{
        u"-o"_qs, u"StrictHostKeyChecking=accept-new"_qs, u"-o"_qs, u"UserKnownHostsFile="_qs + file,
        u"-o"_qs, u"GlobalKnownHostsFile=/dev/null"_qs,   u"-o"_qs, u"UpdateHostKeys=no"_qs};
    RemoteProcess::execute(RemoteSession::sshPath(),
                           args + noLogin + target(config) + QStringList{u"true"_qs}, QByteArray(),
                           std::nullopt);
    QFile written(file);
    if (!written.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray record = written.readAll();
    const RemoteProcess::Outcome printed =
        RemoteProcess::execute(tool("ssh-keygen"), {u"-l"_qs, u"-f"_qs, file}, QByteArray(), std::nullopt);
    // "256 SHA256:… [host]:port (ED25519)"
    const QStringList fields =
        RemoteProcess::decode(printed.output).section(u'\n', 0, 0).trimmed().split(u' ');
    if (printed.status != 0 || fields.size() < 3 || !fields[1].startsWith(u"SHA256:"))
        return std::nullopt;
    Key key;
    key.fingerprint = fields[1];
    key.type = fields.last();
    key.type.remove(u'(').remove(u')');
    key.record = record.trimmed();
    return key;
}

// What `ssh -G` says for the server: the first known_hosts file.
QString recordFile(const RemoteConfig& config)
{
    const RemoteSession session(config, false);
    const RemoteSession::SshTarget& t = session.sshTarget();
    const std::optional<SshConfig::Effective> effective = SshConfig::resolve(
        t.destination, t.port ? QStringList{u"-p"_qs, QString::number(*t.port)} : QStringList());
    return effective && !effective->knownHostsFiles.isEmpty() ? effective->knownHostsFiles.first()
                                                              : QString();
}

} // namespace

Check check(const RemoteConfig& config)
{
    const QStringList args = QStringList{u"-o"_qs, u"StrictHostKeyChecking=yes"_qs} + noLogin +
                             target(config) + QStringList{u"true"_qs};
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
            // No ssh-keygen: left unchecked, so the connection refuses the server in our words.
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
    const QString where = recordFile(config);
    if (where.isEmpty())
        throw RemoteError(L(u"Klíč serveru není známý a nebyl potvrzen, proto se Tandro nepřipojí."));
    // The record is the one ssh wrote: the name it checks, hashed if ssh hashes names.
    QByteArray line = key.record;
    QDir().mkpath(QFileInfo(where).path());
    const QByteArray path = QFile::encodeName(where);
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        throw Error::fromErrno(errno, where);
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
        throw Error::fromErrno(error, where);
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
