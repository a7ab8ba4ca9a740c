// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/Preferences.h"
#include "support/TestMain.h"

namespace {

// Checks that preferences reach the configuration file and can be read back from it, not just from
// memory. Each test sets a value and syncs it, then either reads the file's lines itself or
// changes the file from outside before asking again. The path comes from XDG_CONFIG_HOME, which
// must point to the test's own folder by then.
QString configPath()
{
    return qEnvironmentVariable("XDG_CONFIG_HOME") + u"/Tandro/Tandro.conf"_qs;
}

// Changes the file behind the process's back (as another process would), so the next
// read parses it again instead of answering from the in-process cache.
void touchFileFromOutside()
{
    QFile file(configPath());
    QVERIFY(file.open(QIODevice::Append));
    file.write("\n");
}

} // namespace

class TestPreferences : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void storesInTheLinuxConfigFile()
    {
        Preferences::setDateTimeStyle(u"iso"_qs);
        Preferences::sync();
        QFile file(configPath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(file.readAll().split('\n').contains("dateTimeStyle=iso"));
    }

    void hiddenColumnsSurviveTheFile_data()
    {
        QTest::addColumn<QStringList>("ids");
        // An empty list must come back as a stored empty list, not as the missing value that
        // panelB gives.
        QTest::newRow("none hidden") << QStringList{};
        QTest::newRow("one") << QStringList{u"size"_qs};
        QTest::newRow("two") << QStringList{u"created"_qs, u"kind"_qs};
    }
    void hiddenColumnsSurviveTheFile()
    {
        QFETCH(QStringList, ids);
        QVERIFY(!Preferences::panelHiddenColumns(u"panelB"_qs).has_value());
        Preferences::setPanelHiddenColumns(u"panelA"_qs, ids);
        // Must come before the outside change, so that the file already holds the list when it is
        // parsed again.
        Preferences::sync();
        touchFileFromOutside();
        QCOMPARE(Preferences::panelHiddenColumns(u"panelA"_qs), std::optional<QStringList>(ids));
    }
};

TANDRO_TEST_MAIN(TestPreferences)
#include "tst_preferences.moc"
