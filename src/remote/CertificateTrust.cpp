// SPDX-License-Identifier: GPL-3.0-or-later
#include "remote/CertificateTrust.h"

#include "core/Error.h"
#include "core/Preferences.h"
#include "remote/RemoteProcess.h"
#include "remote/RemoteSession.h"

#include <QCryptographicHash>
#include <QVariantMap>

namespace CertificateTrust {

namespace {

// The preferences key of one server. The host is lowercased, so "FTP.Example.com" with port 21
// gives "ftp.example.com:21" and another spelling finds the same entry; reads and writes must both
// use this key.
QString serverKey(const QString& host, qint64 port)
{
    return host.toLower() + u':' + QString::number(port);
}

// An unknown server gives an empty map, which remembered() reads as no pin, no fingerprint and
// verification on.
QVariantMap entry(const QString& host, qint64 port)
{
    return Preferences::remoteServers().value(serverKey(host, port)).toMap();
}

// Replaces the server's whole entry. Callers therefore start from entry() and change only their
// own keys; otherwise storing a pin would wipe the ignoreCert choice, or the other way round.
void store(const QString& host, qint64 port, const QVariantMap& values)
{
    QVariantMap all = Preferences::remoteServers();
    all.insert(serverKey(host, port), values);
    Preferences::setRemoteServers(all);
}

/// One DER element inside [from, limit): its tag, and where its contents begin and end.
bool element(const QByteArray& der, qsizetype from, qsizetype limit, uchar& tag, qsizetype& body,
             qsizetype& end)
{
    // `limit` is the end of the enclosing element; at least the tag and one length byte must fit
    // before it.
    if (from < 0 || from + 2 > limit)
        return false;
    tag = uchar(der[from]);
    if ((tag & 0x1f) == 0x1f)
        return false; // multi-byte tags never occur in these parts of a certificate
    qsizetype at = from + 1;
    qsizetype length = uchar(der[at++]);
    // Long form: the low seven bits count the big-endian length bytes that follow, so 82 01 0A
    // means 0x010A = 266 bytes of contents. A count of zero, the indefinite length, is not DER and
    // is refused.
    if (length & 0x80) {
        const int bytes = int(length & 0x7f);
        if (bytes == 0 || bytes > 4 || at + bytes > limit)
            return false;
        length = 0;
        for (int i = 0; i < bytes; ++i)
            length = (length << 8) | uchar(der[at++]);
    }
    // Contents that would run past the enclosing element fail here, so callers can use `body` and
    // `end` as offsets into `der` without checking again.
    if (length > limit - at)
        return false;
    body = at;
    end = at + length;
    return true;
}

constexpr uchar sequence = 0x30;
constexpr uchar explicitVersion = 0xa0;

// curl's codes for a certificate nobody vouches for (self-signed, unknown issuer, another
// name), and for a server that could not be reached or speaks no TLS.
bool unvouched(int code)
{
    return code == 60 || code == 51;
}
bool unreached(int code)
{
    return code == 6 || code == 7 || code == 28 || code == 35 || code == 56 || code == 64;
}

} // namespace

std::optional<QByteArray> subjectPublicKeyInfo(const QByteArray& der)
{
    // Certificate ::= SEQUENCE { tbsCertificate SEQUENCE { [0] version OPTIONAL, serial,
    // signature, issuer, validity, subject, subjectPublicKeyInfo, … }, … }
    uchar tag = 0;
    qsizetype body = 0, end = 0;
    if (!element(der, 0, der.size(), tag, body, end) || tag != sequence)
        return std::nullopt;
    qsizetype tbsEnd = 0;
    // `body` goes in by value as the start and comes back as the start of the contents of
    // tbsCertificate; `tbsEnd` bounds every read after this one.
    if (!element(der, body, end, tag, body, tbsEnd) || tag != sequence)
        return std::nullopt;
    qsizetype at = body;
    if (!element(der, at, tbsEnd, tag, body, end))
        return std::nullopt;
    // Without a version `at` stays put, and the element just read, the serial number, is read
    // again as the first of the five skipped below.
    if (tag == explicitVersion)
        at = end;
    for (int skipped = 0; skipped < 5; ++skipped) {
        if (!element(der, at, tbsEnd, tag, body, end))
            return std::nullopt;
        at = end;
    }
    if (!element(der, at, tbsEnd, tag, body, end) || tag != sequence)
        return std::nullopt;
    // Tag and length bytes belong to the result, because the pin is a hash of the whole encoded
    // element and not just of its contents.
    return der.mid(at, end - at);
}

std::optional<Certificate> fromPem(const QByteArray& pem)
{
    static const QByteArray begin = "-----BEGIN CERTIFICATE-----";
    static const QByteArray finish = "-----END CERTIFICATE-----";
    const qsizetype from = pem.indexOf(begin);
    const qsizetype to = from < 0 ? -1 : pem.indexOf(finish, from);
    if (to < 0)
        return std::nullopt;
    // fromBase64() passes over the line breaks inside the PEM text.
    const QByteArray der = QByteArray::fromBase64(pem.mid(from + begin.size(), to - from - begin.size()));
    const std::optional<QByteArray> key = subjectPublicKeyInfo(der);
    if (!key)
        return std::nullopt;
    Certificate certificate;
    certificate.fingerprint =
        QString::fromLatin1(QCryptographicHash::hash(der, QCryptographicHash::Sha256).toHex(':').toUpper());
    // Hashed from the key alone: a certificate renewed with the same key keeps its pin although
    // its fingerprint changes.
    certificate.pin =
        QStringLiteral("sha256//") +
        QString::fromLatin1(QCryptographicHash::hash(*key, QCryptographicHash::Sha256).toBase64());
    // curl lists each certificate's fields before its PEM text.
    for (const QByteArray& line : pem.left(from).split('\n')) {
        if (line.startsWith("Subject:")) {
            certificate.subject = RemoteProcess::decode(line.mid(8)).trimmed();
            break;
        }
    }
    return certificate;
}

Check check(const RemoteConfig& config)
{
    Check result;
    // Other protocols show no certificate, so the state stays at its default, unchecked.
    if (config.proto != RemoteProtocol::ftps)
        return result;
    if (config.ignoreCertificate) {
        result.state = Check::State::trusted;
        return result;
    }
    // No name and password: curl tries an anonymous login, after the handshake that showed
    // the certificate. "-I" asks for no listing should the server let it in.
    const QString url = RemoteSession(config, false).ftpURL(QString(), true);
    // Discarding the output leaves only the text of -w to read. A server without TLS fails instead
    // of going on in plain text, and each probe ends after 60 seconds, so two of them can block
    // for about two minutes.
    const QStringList common{u"-s"_qs, u"--ssl-reqd"_qs, u"--globoff"_qs, u"--connect-timeout"_qs,
                             u"20"_qs, u"--max-time"_qs, u"60"_qs,        u"-I"_qs,
                             u"-o"_qs, u"/dev/null"_qs};
    const auto probe = [&](const QStringList& extra) -> std::optional<QByteArray> {
        try {
            return RemoteProcess::execute(RemoteSession::curlPath(), common + extra + QStringList{url},
                                          QByteArray(), std::nullopt)
                .output;
        } catch (const Error&) {
            return std::nullopt; // no curl: the connection itself says so
        }
    };
    const Remembered stored = remembered(config.host, config.port);
    // The system's authorities are asked only while nothing is pinned. Once a pin is stored, the
    // comparison below decides alone.
    if (stored.pin.isEmpty()) {
        const std::optional<QByteArray> verified = probe({u"-w"_qs, u"%{exitcode}"_qs});
        if (!verified)
            return result;
        const int code = verified->trimmed().toInt();
        if (unreached(code))
            return result;
        if (!unvouched(code)) {
            result.state = Check::State::trusted; // an authority of the system vouches for it
            return result;
        }
    }
    // With -k the handshake completes whoever signed the certificate. This probe only fetches it;
    // the verdict comes from comparing pins.
    const std::optional<QByteArray> shown = probe({u"-k"_qs, u"-w"_qs, u"%{certs}"_qs});
    const std::optional<Certificate> presented = shown ? fromPem(*shown) : std::nullopt;
    if (!presented)
        return result;
    result.presented = *presented;
    if (stored.pin.isEmpty()) {
        result.state = Check::State::unknown;
    } else if (presented->pin == stored.pin) {
        result.state = Check::State::trusted;
        result.pin = stored.pin;
    } else {
        result.state = Check::State::changed;
        result.storedFingerprint = stored.fingerprint;
    }
    return result;
}

Remembered remembered(const QString& host, qint64 port)
{
    const QVariantMap values = entry(host, port);
    Remembered r;
    r.ignoreCertificate = values.value(u"ignoreCert"_qs).toBool();
    r.fingerprint = values.value(u"certFingerprint"_qs).toString();
    r.pin = values.value(u"certPin"_qs).toString();
    // Only a pin curl can check counts: a stored value of another kind asks again.
    if (!r.pin.startsWith(u"sha256//"))
        r.pin.clear();
    return r;
}

bool isRemembered(const QString& host, qint64 port)
{
    return Preferences::remoteServers().contains(serverKey(host, port));
}

void setIgnoreCertificate(const QString& host, qint64 port, bool ignore)
{
    QVariantMap values = entry(host, port);
    values.insert(u"ignoreCert"_qs, ignore);
    store(host, port, values);
}

void trust(const QString& host, qint64 port, const Certificate& certificate)
{
    QVariantMap values = entry(host, port);
    values.insert(u"certFingerprint"_qs, certificate.fingerprint);
    values.insert(u"certPin"_qs, certificate.pin);
    store(host, port, values);
}

// The entry itself stays, along with its ignoreCert choice, so isRemembered() still answers true
// afterwards.
void forget(const QString& host, qint64 port)
{
    QVariantMap values = entry(host, port);
    values.remove(u"certFingerprint"_qs);
    values.remove(u"certPin"_qs);
    store(host, port, values);
}

} // namespace CertificateTrust
