// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

#include <optional>

/// The user's OpenSSH client configuration, as far as Tandro needs it: the hosts it names,
/// and what ssh itself makes of a destination. Its meaning is ssh's alone (`ssh -G`), so
/// Match blocks, defaults and tokens are never interpreted here.
namespace SshConfig {

/// The home folder ssh uses for "~" and ~/.ssh: the password database's, not $HOME.
QString sshHome();

/// The `Host` names of `file` and of the files it includes, in order, each once. Patterns
/// with "*", "?" or "!" name no single host and are left out. A relative Include is taken
/// inside `sshFolder`, as ssh takes it for the user's configuration; "~" is `home`.
QStringList hosts(const QString& file, const QString& sshFolder, const QString& home);
/// The hosts of the user's ~/.ssh/config.
QStringList userHosts();

/// What ssh would use for a destination.
struct Effective
{
    QString hostName;
    qint64 port = 22;
    QString user;
    QString hostKeyAlias;           ///< empty when none
    QStringList identityFiles;      ///< as the configuration writes them ("~/.ssh/work")
    bool defaultIdentities = false; ///< no IdentityFile configured: ssh's own list
    QStringList knownHostsFiles;    ///< UserKnownHostsFile, "~" expanded
};

/// Asks `ssh -G` about `destination` ("alias", "user@host") with extra options (-p 2222) in
/// front; nothing when ssh cannot be run or refuses the configuration. Blocks briefly: ssh
/// reads its files and talks to no server (unless the user's Match exec does).
std::optional<Effective> resolve(const QString& destination, const QStringList& options = {});

/// An identity path as ssh expands it ("~/" is the ssh home).
QString expandedIdentity(const QString& path);
/// A path inside the ssh home written with "~", as the user knows it.
QString homeAbbreviated(const QString& path);

} // namespace SshConfig
