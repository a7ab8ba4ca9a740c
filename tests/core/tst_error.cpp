// SPDX-License-Identifier: GPL-3.0-or-later
// tandro-test: bilingual
#include "core/Error.h"
#include "support/TestMain.h"

#include <cerrno>
#include <cstring>

class TestError : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void systemErrorsInTheLanguageInForce()
    {
        const bool english = testsupport::testLanguage() == u"en";
        const Error denied = Error::fromErrno(EACCES, QStringLiteral("/home/jana/dopis.txt"));
        QCOMPARE(denied.code, EACCES);
        QCOMPARE(denied.message, english ? QStringLiteral("“dopis.txt”: You don’t have permission.")
                                         : QStringLiteral("„dopis.txt“: Nemáte potřebná oprávnění."));
        // The root folder has no name of its own: the path stands in.
        QCOMPARE(Error::fromErrno(ENOSPC, QStringLiteral("/")).message,
                 english ? QStringLiteral("“/”: There isn’t enough space on the disk.")
                         : QStringLiteral("„/“: Na disku není dost místa."));
        // A rare error still says what the system says.
        const Error rare = Error::fromErrno(EHOSTDOWN, QStringLiteral("/x"));
        QVERIFY(rare.message.endsWith(QString::fromLocal8Bit(std::strerror(EHOSTDOWN))));
    }
};

TANDRO_TEST_MAIN(TestError)
#include "tst_error.moc"
