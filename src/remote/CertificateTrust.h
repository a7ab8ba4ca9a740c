// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "remote/RemoteConfig.h"

#include <QByteArray>
#include <QString>

#include <optional>

/// The certificates FTPS servers prove themselves with. One that no authority of the system
/// vouches for is never trusted silently: the user sees its SHA-256 fingerprint and decides,
/// and a trusted one is then pinned by its public key for that server, so a server that
/// later shows another is refused. "Don't verify the server certificate" is remembered per
/// server too. All of it lives in the preferences ("remoteServers"), by host and port.
/// check() talks to the server and blocks: run it on a pool thread.
namespace CertificateTrust {

struct Certificate
{
    QString subject;     ///< "CN = ftp.example.com", as curl shows it
    QString fingerprint; ///< SHA-256 of the certificate, "A1:81:…" as `openssl x509 -fingerprint -sha256`
                         ///< prints it
    QString pin;         ///< "sha256//" and the base64 of its public key's SHA-256, for curl's --pinnedpubkey
};

/// The first certificate of PEM text (the server's own, as curl lists a chain); nothing
/// when there is none or it cannot be read.
std::optional<Certificate> fromPem(const QByteArray& pem);
/// The DER of the certificate's SubjectPublicKeyInfo, what a pin is the hash of.
std::optional<QByteArray> subjectPublicKeyInfo(const QByteArray& der);

struct Check
{
    enum class State
    {
        trusted,   ///< an authority vouches for it, or it is the pinned one; `pin` to check
        unknown,   ///< nobody vouches for it and none is pinned: `presented` is asked about
        changed,   ///< another one is pinned for the server: `storedFingerprint` was trusted
        unchecked, ///< the server could not be asked; the connection itself will say why
    };
    State state = State::unchecked;
    Certificate presented;
    QString pin; ///< trusted: what the connection checks ("" when an authority vouches)
    QString storedFingerprint;
};

/// Asks the server for its certificate without logging in: the user's name and password
/// never go to a server before its certificate is trusted. Never throws.
Check check(const RemoteConfig& config);

/// What is remembered of one server.
struct Remembered
{
    bool ignoreCertificate = false;
    QString fingerprint;
    QString pin;
};
Remembered remembered(const QString& host, qint64 port);
/// Whether the server was ever connected to as FTPS (so the connect dialog shows its choice).
bool isRemembered(const QString& host, qint64 port);
void setIgnoreCertificate(const QString& host, qint64 port, bool ignore);
/// Pins the certificate for the server.
void trust(const QString& host, qint64 port, const Certificate& certificate);
/// Drops the pinned certificate: the next connection asks again.
void forget(const QString& host, qint64 port);

} // namespace CertificateTrust
