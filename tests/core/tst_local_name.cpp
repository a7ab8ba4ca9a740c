// SPDX-License-Identifier: GPL-3.0-or-later
// tandro-test: bilingual
// The gate between names from elsewhere (servers, archives) and local paths.
#include "core/LocalName.h"
#include "support/TestMain.h"

// Sends one table of names through isPlain(), check() and child() and requires the three to agree.
// A plain name is joined to the folder, while a refused one gives an error from check() and the
// same message in an exception from child().
class TestLocalName : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void names_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("plain");
        QTest::newRow("plain") << u"a.txt"_qs << true;
        QTest::newRow("dots inside") << u"..a..b"_qs << true;
        QTest::newRow("three dots") << u"..."_qs << true;
        // A backslash is an ordinary character in a Linux file name, so this name climbs nowhere.
        // Only a slash separates folders.
        QTest::newRow("backslash") << u"..\\..\\x"_qs << true;
        QTest::newRow("leading space") << u" .."_qs << true;
        QTest::newRow("empty") << QString() << false;
        QTest::newRow("dot") << u"."_qs << false;
        QTest::newRow("dot dot") << u".."_qs << false;
        QTest::newRow("climbing") << u"../../.bashrc"_qs << false;
        QTest::newRow("absolute") << u"/etc/passwd"_qs << false;
        QTest::newRow("trailing slash") << u"a/"_qs << false;
        // A C path ends at the NUL, so the system would see only "a".
        QTest::newRow("NUL") << u"a"_qs + QChar(0) + u"b"_qs << false;
    }
    void names()
    {
        QFETCH(QString, name);
        QFETCH(bool, plain);
        QCOMPARE(LocalName::isPlain(name), plain);
        QCOMPARE(!LocalName::check(name).has_value(), plain);
        if (plain) {
            QCOMPARE(LocalName::child(u"/d"_qs, name), u"/d/"_qs + name);
            return;
        }
        try {
            LocalName::child(u"/d"_qs, name);
            // Reached only if child() returned, which would mean a refused name had become a path.
            QFAIL("a name that is not plain made a path");
        } catch (const Error& e) {
            QCOMPARE(e.message, LocalName::check(name)->message);
            QVERIFY(!e.message.contains(QChar(0)));
            QVERIFY(e.message.contains(testsupport::testLanguage() == u"en" ? u"can’t be used"_qs
                                                                            : u"nelze použít"_qs));
        }
    }
};

TANDRO_TEST_MAIN(TestLocalName)
#include "tst_local_name.moc"
