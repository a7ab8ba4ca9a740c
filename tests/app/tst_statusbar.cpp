// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/StatusBarView.h"
#include "support/TestMain.h"

#include <QClipboard>

// Checks how the status bar fits its two rows of labels into two columns, and what is left of a
// text that does not fit. Tests set the column positions and texts on a shown bar 600 pixels wide,
// then compare the label geometry and displayedText() with the full text(). init() makes a new bar
// before each test and data row, so no text or column position carries over.
class TestStatusBar : public QObject
{
    Q_OBJECT

    std::unique_ptr<StatusBarView> bar;

    static QString longPath()
    {
        return u"/home/user/Documents/projects/2024/quarterly reports/final versions/approved/summary"_qs;
    }

private Q_SLOTS:
    void init()
    {
        bar = std::make_unique<StatusBarView>();
        bar->resize(600, StatusBarView::barHeight);
        bar->show();
        QVERIFY(QTest::qWaitForWindowExposed(bar.get()));
    }

    void cleanup() { bar.reset(); }

    void leftColumnEndsBeforeTheRightColumn_data()
    {
        QTest::addColumn<int>("rightColumn");
        QTest::newRow("wide left panel") << 400;
        QTest::newRow("narrow left panel") << 60;
        // 12 - 16 is negative, so the limit below becomes 10: the left labels start there and must
        // have width 0.
        QTest::newRow("no room at all") << 12;
    }

    void leftColumnEndsBeforeTheRightColumn()
    {
        QFETCH(int, rightColumn);
        bar->leftLabel->setText(u"12 složek, 345 souborů (1,2 GB) · vybráno: 3"_qs);
        bar->leftPathLabel->setText(longPath());
        bar->setRightLeading(rightColumn);
        bar->setRightPathLeading(rightColumn);
        // No event loop turn comes between the setters and these checks, so the labels must
        // already be in place when the setters return.
        QCOMPARE(bar->rightLabel->x(), rightColumn);
        QCOMPARE(bar->rightPathLabel->x(), rightColumn);
        for (QWidget* left :
             {static_cast<QWidget*>(bar->leftLabel), static_cast<QWidget*>(bar->leftPathLabel)}) {
            QCOMPARE(left->x(), 10);
            // Without room for any text, the label is squeezed to nothing.
            QVERIFY2(left->x() + left->width() <= std::max(10, rightColumn - 16),
                     qPrintable(QString::number(left->geometry().right())));
        }
        // The displayed text is measured in the label's own font: it must be shortened to fit, not
        // clipped at the edge.
        const QFontMetrics metrics(bar->leftLabel->font());
        QVERIFY(metrics.horizontalAdvance(bar->leftLabel->displayedText()) <= bar->leftLabel->width());
        // Both rows lie inside the bar, the status row above the path row.
        QVERIFY(bar->rightLabel->geometry().bottom() < 23 + 1);
        // QRect::bottom() is y + height - 1, so the status row may reach pixel row 23 and the path
        // row starts at 24 or lower.
        QVERIFY(bar->rightPathLabel->y() > 23);
        QVERIFY(bar->rightPathLabel->geometry().bottom() < StatusBarView::barHeight);
    }

    void longTextsAreShortenedOnTheirSide()
    {
        const QString status = u"1 234 složek, 56 789 souborů (123,4 GB) · vybráno: 1 000"_qs;
        bar->setRightLeading(450);
        bar->setRightPathLeading(450);
        bar->rightLabel->setText(status);
        bar->rightPathLabel->setText(longPath());

        const QString shownStatus = bar->rightLabel->displayedText();
        QVERIFY2(shownStatus.endsWith(QChar(0x2026)), qPrintable(shownStatus));
        // Without the ellipsis, what remains must be an unchanged beginning of the status. A path
        // is the reverse: its end is kept, with the ellipsis in front.
        QVERIFY(status.startsWith(shownStatus.chopped(1)));
        QCOMPARE(bar->rightLabel->text(), status);

        const QString shownPath = bar->rightPathLabel->displayedText();
        QVERIFY2(shownPath.startsWith(QChar(0x2026)), qPrintable(shownPath));
        QVERIFY(shownPath.size() > 5);
        QVERIFY(longPath().endsWith(shownPath.mid(1)));
    }

    void aShortenedPathIsCopiedWhole()
    {
        bar->setRightPathLeading(450);
        bar->rightPathLabel->setText(longPath());
        // Makes sure the path really is shortened; otherwise the copy below would prove nothing.
        QVERIFY(bar->rightPathLabel->displayedText() != longPath());
        QTest::mouseClick(bar->rightPathLabel, Qt::LeftButton);
        QTRY_VERIFY(bar->rightPathLabel->hasFocus());
        // The selection stays in place after the copy, so in an editable field the typed letters
        // further down would replace the whole path.
        QTest::keyClick(bar->rightPathLabel, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(bar->rightPathLabel, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QGuiApplication::clipboard()->text(), longPath());
        // Typing does not change a path.
        QTest::keyClicks(bar->rightPathLabel, u"xyz"_qs);
        QCOMPARE(bar->rightPathLabel->text(), longPath());
    }
};

TANDRO_TEST_MAIN(TestStatusBar)
#include "tst_statusbar.moc"
