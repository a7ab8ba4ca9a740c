// SPDX-License-Identifier: GPL-3.0-or-later
// FTPS certificates: the fingerprint shown and the pin checked are the ones openssl gives
// for the same certificate, whatever its key and version; what is remembered is remembered
// per server.
#include "core/Preferences.h"
#include "remote/CertificateTrust.h"
#include "support/TestMain.h"

#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>

namespace {

QByteArray openssl(const QStringList& arguments, const QByteArray& input = QByteArray())
{
    QProcess tool;
    tool.start(u"openssl"_qs, arguments);
    tool.write(input);
    tool.closeWriteChannel();
    if (!tool.waitForFinished(30000) || tool.exitCode() != 0)
        qFatal("openssl %s failed: %s", qPrintable(arguments.join(u' ')),
               tool.readAllStandardError().constData());
    return tool.readAllStandardOutput();
}

} // namespace

class TestCertificateTrust : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void fingerprintAndPinAsOpensslGivesThem_data()
    {
        QTest::addColumn<QStringList>("make");
        QTest::addColumn<bool>("version1");
        QTest::newRow("RSA, version 3") << QStringList{u"req"_qs,      u"-x509"_qs, u"-newkey"_qs,
                                                       u"rsa:2048"_qs, u"-subj"_qs, u"/CN=rsa.test"_qs}
                                        << false;
        QTest::newRow("EC P-256, two names") << QStringList{u"req"_qs,      u"-x509"_qs,
                                                            u"-newkey"_qs,  u"ec"_qs,
                                                            u"-pkeyopt"_qs, u"ec_paramgen_curve:P-256"_qs,
                                                            u"-subj"_qs,    u"/CN=ec.test/O=Tandro Tests"_qs}
                                             << false;
        // Version 1 has no version field: the parts of the certificate start one earlier.
        QTest::newRow("RSA, version 1") << QStringList() << true;
    }
    void fingerprintAndPinAsOpensslGivesThem()
    {
        QFETCH(QStringList, make);
        QFETCH(bool, version1);
        QTemporaryDir dir;
        const QString key = dir.filePath(u"key.pem"_qs);
        const QString cert = dir.filePath(u"cert.pem"_qs);
        if (version1) {
            openssl({u"genpkey"_qs, u"-algorithm"_qs, u"RSA"_qs, u"-out"_qs, key});
            const QString request = dir.filePath(u"req.pem"_qs);
            openssl({u"req"_qs, u"-new"_qs, u"-key"_qs, key, u"-subj"_qs, u"/CN=v1.test"_qs, u"-out"_qs,
                     request});
            openssl({u"x509"_qs, u"-req"_qs, u"-in"_qs, request, u"-signkey"_qs, key, u"-days"_qs, u"2"_qs,
                     u"-out"_qs, cert});
            QVERIFY(openssl({u"x509"_qs, u"-in"_qs, cert, u"-noout"_qs, u"-text"_qs}).contains("Version: 1"));
        } else {
            openssl(make +
                    QStringList{u"-nodes"_qs, u"-days"_qs, u"2"_qs, u"-keyout"_qs, key, u"-out"_qs, cert});
        }
        // "sha256 Fingerprint=A1:81:…"
        const QString fingerprint = QString::fromLatin1(openssl({u"x509"_qs, u"-in"_qs, cert, u"-noout"_qs,
                                                                 u"-fingerprint"_qs, u"-sha256"_qs})
                                                            .trimmed())
                                        .section(u'=', 1);
        const QByteArray publicKey = openssl({u"x509"_qs, u"-in"_qs, cert, u"-noout"_qs, u"-pubkey"_qs});
        const QByteArray der = openssl({u"pkey"_qs, u"-pubin"_qs, u"-outform"_qs, u"der"_qs}, publicKey);
        const QByteArray hash = openssl({u"dgst"_qs, u"-sha256"_qs, u"-binary"_qs}, der);

        QFile file(cert);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // As curl lists a certificate: its fields, then its PEM text.
        const QByteArray listed =
            "Subject:CN = listed.test\nIssuer:CN = listed.test\nCert:\n" + file.readAll();
        const std::optional<CertificateTrust::Certificate> read = CertificateTrust::fromPem(listed);
        QVERIFY(read);
        QCOMPARE(read->fingerprint, fingerprint);
        QCOMPARE(read->pin, u"sha256//"_qs + QString::fromLatin1(hash.toBase64()));
        QCOMPARE(read->subject, u"CN = listed.test"_qs);
    }

    // A certificate cut short, or no certificate at all, gives nothing to trust.
    void unreadableCertificates_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("no certificate") << QByteArray("Subject:CN = x\n");
        QTest::newRow("not base64 of a certificate")
            << QByteArray("-----BEGIN CERTIFICATE-----\naGVsbG8gd29ybGQ=\n-----END CERTIFICATE-----\n");
        QTest::newRow("no end") << QByteArray("-----BEGIN CERTIFICATE-----\nMIIDCTCCAfGgAwIBAgIUB4DZ\n");
        // A SEQUENCE claiming far more bytes than there are.
        QTest::newRow("length beyond the end") << QByteArray(
            "-----BEGIN CERTIFICATE-----\n" + QByteArray("\x30\x84\x7f\xff\xff\xff\x30\x03", 8).toBase64() +
            "\n-----END CERTIFICATE-----\n");
    }
    void unreadableCertificates()
    {
        QFETCH(QByteArray, text);
        QVERIFY(!CertificateTrust::fromPem(text));
    }

    // Each server keeps its own choice and its own certificate; forgetting the certificate
    // keeps the choice. Host names count without case.
    void rememberedPerServer()
    {
        CertificateTrust::setIgnoreCertificate(u"a.test"_qs, 21, true);
        CertificateTrust::setIgnoreCertificate(u"b.test"_qs, 21, false);
        CertificateTrust::trust(u"B.test"_qs, 21, {u"CN = b"_qs, u"AB:CD"_qs, u"sha256//bbbb"_qs});
        QVERIFY(CertificateTrust::remembered(u"A.TEST"_qs, 21).ignoreCertificate);
        QVERIFY(!CertificateTrust::remembered(u"a.test"_qs, 2121).ignoreCertificate);
        QVERIFY(!CertificateTrust::isRemembered(u"a.test"_qs, 2121));
        const CertificateTrust::Remembered b = CertificateTrust::remembered(u"b.test"_qs, 21);
        QVERIFY(!b.ignoreCertificate);
        QCOMPARE(b.fingerprint, u"AB:CD"_qs);
        QCOMPARE(b.pin, u"sha256//bbbb"_qs);
        QVERIFY(CertificateTrust::remembered(u"a.test"_qs, 21).pin.isEmpty());

        CertificateTrust::forget(u"b.test"_qs, 21);
        QVERIFY(CertificateTrust::remembered(u"b.test"_qs, 21).pin.isEmpty());
        QVERIFY(CertificateTrust::isRemembered(u"b.test"_qs, 21));

        // Kept in the preferences file, as another start of the program reads it.
        Preferences::sync();
        const QVariantMap onDisk = QSettings().value(u"remoteServers"_qs).toMap();
        QCOMPARE(onDisk.value(u"a.test:21"_qs).toMap().value(u"ignoreCert"_qs), QVariant(true));

        // A stored pin curl could not check is no pin: the server is asked about again.
        QVariantMap all = Preferences::remoteServers();
        all.insert(u"c.test:21"_qs, QVariantMap{{u"certPin"_qs, u"--insecure"_qs}});
        Preferences::setRemoteServers(all);
        QVERIFY(CertificateTrust::remembered(u"c.test"_qs, 21).pin.isEmpty());
    }
};

TANDRO_TEST_MAIN(TestCertificateTrust)
#include "tst_certificate_trust.moc"
