// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "remote/RemoteConfig.h"

#include <QByteArray>
#include <QString>

/// The keys SFTP servers prove themselves with, kept where OpenSSH keeps them (the user's
/// known_hosts file). A server whose key is not on record is never trusted silently: the
/// user sees its fingerprint and decides; a server whose key changed is refused. Every call
/// blocks (the check and the scan talk to the server): run them on a pool thread.
namespace HostKeys {

struct Key
{
    QString type;        ///< "ED25519", as OpenSSH names it
    QString fingerprint; ///< "SHA256:…", as OpenSSH prints it
    QByteArray record;   ///< the known_hosts line that trusts it
};

struct Check
{
    enum class State
    {
        known,     ///< ssh accepts the server's key
        unknown,   ///< no key on record: `key` is the one the server shows
        changed,   ///< another key on record: `message` says what to do
        unchecked, ///< the server could not be asked; the connection itself will say why
    };
    State state = State::unchecked;
    Key key;
    QString message;
};

/// Asks ssh itself (the user's configuration and known_hosts files) whether it would accept
/// the server, without logging in. Never throws: what cannot be asked is `unchecked`.
Check check(const RemoteConfig& config);
/// Puts the key on record, in the file and the form (hashed or not) ssh uses; throws Error.
void trust(const RemoteConfig& config, const Key& key);
/// Our words for ssh's refusal of a changed key, `sshText` being what ssh printed.
QString changedKeyMessage(const QString& sshText);

} // namespace HostKeys
