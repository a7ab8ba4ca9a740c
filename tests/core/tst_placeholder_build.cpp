// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/Localization.h"
// tandro-test: bilingual
#include "support/TestMain.h"

// Checks that a text with two values comes out in the language of the test run: "3 z 10" or "3 of
// 10".
class TestBuild : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void czechByDefault()
    {
        QCOMPARE(L(u"%@ z %@", 3, 10), testsupport::testLanguage() == u"en" ? QStringLiteral("3 of 10") : QStringLiteral("3 z 10"));
    }
};

TANDRO_TEST_MAIN(TestBuild)
#include "tst_placeholder_build.moc"
