// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/Localization.h"
#include "support/TestMain.h"

class TestBuild : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void czechByDefault()
    {
        QCOMPARE(L(u"%@ z %@", 3, 10), QStringLiteral("3 z 10"));
    }
};

TANDRO_TEST_MAIN(TestBuild)
#include "tst_placeholder_build.moc"
