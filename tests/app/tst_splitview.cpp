// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/PanelSplitView.h"
#include "support/TestMain.h"

#include <QSignalSpy>

// Puts a real PanelSplitView into a shown window, works it with synthetic mouse events and direct
// calls, and checks where the divider ends up. init() builds a new window before each test and
// each data row and leaves the divider at 400 of 1000 usable pixels; cleanup() destroys it. The
// tests start from that position, so their expected numbers depend on the 1001 pixel width set in
// init().
class TestSplitView : public QObject
{
    Q_OBJECT

    std::unique_ptr<QWidget> window;
    PanelSplitView* split = nullptr;

    PanelSplitHandle* handle() const { return static_cast<PanelSplitHandle*>(split->handle(1)); }

private Q_SLOTS:
    void init()
    {
        window = std::make_unique<QWidget>();
        // The window owns the splitter as its parent, so split dangles from cleanup() until the
        // next init().
        split = new PanelSplitView(window.get());
        split->setPanels(new QWidget, new QWidget);
        // 1001 pixels less a divider of 1 leave 1000 for the panels. No layout is set on the
        // window, so the splitter needs its own size.
        split->setGeometry(0, 0, 1001, 300);
        window->resize(1001, 300);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        split->setDividerPosition(400);
        QCOMPARE(split->dividerPosition(), 400);
    }

    void cleanup() { window.reset(); }

    void doubleClickNearDividerEqualises_data()
    {
        QTest::addColumn<int>("offset");
        QTest::addColumn<bool>("equalises");
        // Divider centre at 400.5, tolerance max(1, 1) / 2 + 5 = 5.5 points either side.
        QTest::newRow("on the line") << 0 << true;
        // Pixel 395 is 5.5 from the centre at 400.5, and so is 406 in the next row; both are just
        // within. 394 and 407 are 6.5 away.
        QTest::newRow("5 left, over the left panel") << -5 << true;
        QTest::newRow("6 right, over the right panel") << 6 << true;
        QTest::newRow("6 left") << -6 << false;
        QTest::newRow("7 right") << 7 << false;
        QTest::newRow("far away") << -200 << false;
    }

    void doubleClickNearDividerEqualises()
    {
        QFETCH(int, offset);
        QFETCH(bool, equalises);
        int calls = 0;
        // The callback does the move itself: 1000 / 2 gives the 500 expected below. It refers to
        // the local counter, so it must not be called after this function ends.
        split->onDividerDoubleClick = [&] {
            ++calls;
            split->setDividerPosition(split->availableWidth() / 2);
        };
        // Deliver to whatever widget really lies under the point, as a real click would.
        const QPoint point(400 + offset, 150);
        QWidget* target = window->childAt(point);
        QVERIFY(target);
        QTest::mouseDClick(target, Qt::LeftButton, {}, target->mapFrom(window.get(), point));
        QCOMPARE(calls, equalises ? 1 : 0);
        QCOMPARE(split->dividerPosition(), equalises ? 500 : 400);
    }

    void dragStopsAtTheMinimumPanelWidth_data()
    {
        QTest::addColumn<int>("dragTo");
        QTest::addColumn<int>("expected");
        QTest::newRow("free") << 600 << 600;
        QTest::newRow("too far left") << 30 << 220;
        QTest::newRow("too far right") << 990 << 1000 - 220;
    }

    void dragStopsAtTheMinimumPanelWidth()
    {
        QFETCH(int, dragTo);
        QFETCH(int, expected);
        QSignalSpy dragged(split, &PanelSplitView::dividerDragged);
        const QPoint grab = handle()->mapFrom(split, QPoint(400, 100));
        QTest::mousePress(handle(), Qt::LeftButton, {}, grab);
        QTest::mouseMove(handle(), handle()->mapFrom(split, QPoint(dragTo, 100)));
        // The move has shifted the handle, so its local coordinates for the same point are worked
        // out anew.
        QTest::mouseRelease(handle(), Qt::LeftButton, {}, handle()->mapFrom(split, QPoint(dragTo, 100)));
        QCOMPARE(split->dividerPosition(), expected);
        // With the divider stopped at 780, the right panel is 1001 - 1 - 780 = 220 wide.
        QCOMPARE(split->width() - split->dividerThickness() - split->dividerPosition(),
                 split->widget(1)->width());
        QVERIFY(split->widget(1)->width() >= PanelSplitView::minimumPanelWidth);
        QCOMPARE(dragged.count(), 1);
    }

    void programmaticMovesAreNotHeldToTheDragLimits()
    {
        // A stored narrow ratio is shown as stored; only the user's drag is limited.
        QSignalSpy dragged(split, &PanelSplitView::dividerDragged);
        QSignalSpy resized(split, &PanelSplitView::subviewsResized);
        split->setDividerPosition(100);
        QCOMPARE(split->dividerPosition(), 100);
        split->resize(1201, 300);
        QVERIFY(resized.count() >= 2);
        QCOMPARE(dragged.count(), 0);
    }

    void windowResizeKeepsTheProportion()
    {
        split->setDividerPosition(250); // a quarter of 1000
        split->resize(2001, 300);
        // A quarter of the 2000 pixels now usable; after the next resize, a quarter of 800 is 200.
        QCOMPARE(split->dividerPosition(), 500);
        split->resize(801, 300);
        QCOMPARE(split->dividerPosition(), 200);
    }
};

TANDRO_TEST_MAIN(TestSplitView)
#include "tst_splitview.moc"
