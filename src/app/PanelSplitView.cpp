// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/PanelSplitView.h"

#include <QApplication>
#include <QMouseEvent>

#include <algorithm>
#include <cmath>

// Splits the window between two panels and replaces QSplitter's own dragging with one that has
// limits. The handle turns mouse moves into a left panel width, passes it through the two
// constrain methods and calls setDividerPosition, which itself ignores those limits. Each such
// move emits subviewsResized and then, for a drag only, dividerDragged, so listeners can tell the
// user's moves from programmatic ones. Double-clicks arrive through a filter on the application,
// installed here and removed in the destructor.
PanelSplitView::PanelSplitView(QWidget* parent) : QSplitter(Qt::Horizontal, parent)
{
    setObjectName(u"splitView"_qs);
    setHandleWidth(1);
    setChildrenCollapsible(false);
    setOpaqueResize(true);
    // A double-click near the one-point divider mostly lands on a panel's edge; only an
    // application-wide filter sees it before the panel does.
    qApp->installEventFilter(this);
}

PanelSplitView::~PanelSplitView()
{
    qApp->removeEventFilter(this);
}

void PanelSplitView::setPanels(QWidget* left, QWidget* right)
{
    // Runs backwards because taking a widget out shifts the indexes after it. The removed widget
    // is not deleted; it is left without a parent, for the caller to own.
    for (int i = count() - 1; i >= 0; --i) {
        QWidget* old = widget(i);
        if (old != left && old != right)
            old->setParent(nullptr);
    }
    for (QWidget* panel : {left, right}) {
        // The drag limits keep panels usable; a window resize or a stored narrow ratio may
        // still make one narrower, so the widget's own hint must not veto that.
        panel->setMinimumWidth(1);
    }
    // insertWidget moves a widget that is already in the splitter, so passing the same two panels
    // in reverse order swaps them.
    insertWidget(0, left);
    insertWidget(1, right);
    setStretchFactor(0, 1);
    setStretchFactor(1, 1);
}

int PanelSplitView::dividerPosition() const
{
    return count() > 0 ? widget(0)->width() : 0;
}

void PanelSplitView::setDividerPosition(int position)
{
    if (count() < 2)
        return;
    const int available = availableWidth();
    // Keeps both sizes from going negative; the minimum panel width is deliberately not applied
    // here.
    position = std::clamp(position, 0, available);
    setSizes({position, available - position});
    Q_EMIT subviewsResized();
}

int PanelSplitView::constrainMinCoordinate(int proposed) const
{
    return std::max(proposed, minimumPanelWidth);
}

int PanelSplitView::constrainMaxCoordinate(int proposed) const
{
    // Measured against the available width, so the right panel keeps the full minimum too.
    return std::min(proposed, availableWidth() - minimumPanelWidth);
}

QSplitterHandle* PanelSplitView::createHandle()
{
    return new PanelSplitHandle(orientation(), this);
}

void PanelSplitView::resizeEvent(QResizeEvent* event)
{
    // The base class lays out the panels first, so listeners of the signal read the new widths.
    QSplitter::resizeEvent(event);
    Q_EMIT subviewsResized();
}

bool PanelSplitView::isNearDivider(int x) const
{
    if (count() < 2)
        return false;
    const double thickness = dividerThickness();
    // QRect::right() is the last column inside the panel, hence the + 1. For a left panel 400 wide
    // and a divider of 1, the centre is 400.5 and x from 395 to 406 counts as near.
    const double centre = widget(0)->geometry().right() + 1 + thickness * 0.5;
    return std::abs(x - centre) <= std::max(thickness, 1.0) * 0.5 + 5;
}

bool PanelSplitView::eventFilter(QObject* watched, QEvent* event)
{
    // Every event of the application passes through here, so the cheap type test comes first.
    if (event->type() != QEvent::MouseButtonDblClick || !watched->isWidgetType())
        return false;
    auto* target = static_cast<QWidget*>(watched);
    if (target != this && !isAncestorOf(target))
        return false;
    const auto* mouse = static_cast<QMouseEvent*>(event);
    if (mouse->button() != Qt::LeftButton)
        return false;
    // The event's own position is relative to whichever widget was hit; going through global
    // coordinates makes it comparable with the divider.
    const QPoint local = mapFromGlobal(mouse->globalPosition().toPoint());
    if (!rect().contains(local) || !isNearDivider(local.x()))
        return false;
    if (onDividerDoubleClick)
        onDividerDoubleClick();
    // Consumes the double-click, so the panel under the pointer does not act on it too.
    return true;
}

PanelSplitHandle::PanelSplitHandle(Qt::Orientation orientation, PanelSplitView* parent)
    : QSplitterHandle(orientation, parent), splitView(parent)
{
}

void PanelSplitHandle::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QSplitterHandle::mousePressEvent(event);
        return;
    }
    // The base class is not called for the left button, so QSplitterHandle's own drag never
    // competes with this one. Coordinates are taken in the split view because the handle itself
    // moves during the drag.
    const int x = splitView->mapFromGlobal(event->globalPosition().toPoint()).x();
    // Keeps the divider from jumping to the pointer: pressed at 402 with the divider at 400, the
    // offset is 2, and a move to 452 proposes 450.
    grabOffset = x - splitView->dividerPosition();
    dragging = true;
    event->accept();
}

void PanelSplitHandle::mouseMoveEvent(QMouseEvent* event)
{
    if (!dragging || !(event->buttons() & Qt::LeftButton)) {
        QSplitterHandle::mouseMoveEvent(event);
        return;
    }
    const int x = splitView->mapFromGlobal(event->globalPosition().toPoint()).x();
    const int proposed = x - grabOffset;
    // The maximum is applied last, so it wins when the window is too narrow for both minimums:
    // with 400 available, the result is 180, not 220.
    const int position = splitView->constrainMaxCoordinate(splitView->constrainMinCoordinate(proposed));
    if (position == splitView->dividerPosition())
        return;
    splitView->setDividerPosition(position);
    Q_EMIT splitView->dividerDragged();
}

void PanelSplitHandle::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        dragging = false;
    QSplitterHandle::mouseReleaseEvent(event);
}
