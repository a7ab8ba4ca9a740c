// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QSplitter>
#include <QSplitterHandle>

#include <functional>

/// The side-by-side split of the main window: two panels and a thin divider that the
/// user drags (never closer than `minimumPanelWidth` to either edge) or double-clicks
/// to give both panels the same width.
class PanelSplitView : public QSplitter
{
    Q_OBJECT
public:
    static constexpr int minimumPanelWidth = 220;

    explicit PanelSplitView(QWidget* parent = nullptr);
    ~PanelSplitView() override;

    /// Called on a double-click on (or within a few points of) the divider.
    std::function<void()> onDividerDoubleClick;

    /// Puts `left` and `right` into the split, in that order, keeping nothing else.
    void setPanels(QWidget* left, QWidget* right);
    /// The divider's thickness in points.
    int dividerThickness() const { return handleWidth(); }
    /// The split view width minus the divider: what the two panels share.
    int availableWidth() const { return std::max(0, width() - dividerThickness()); }
    /// Width of the left panel, which is where the divider stands.
    int dividerPosition() const;
    /// Puts the divider at `position` (the left panel's width). Programmatic moves are not
    /// held to the drag limits, so a stored narrow ratio can be shown as stored.
    void setDividerPosition(int position);

    /// The drag limits of the divider for the current width.
    int constrainMinCoordinate(int proposed) const;
    int constrainMaxCoordinate(int proposed) const;

Q_SIGNALS:
    /// The user moved the divider (a drag), not a window resize or a programmatic move.
    void dividerDragged();
    /// The panels changed size for any reason: drag, window resize, programmatic move.
    void subviewsResized();

protected:
    QSplitterHandle* createHandle() override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend class PanelSplitHandle;
    bool isNearDivider(int x) const;
};

/// The divider: a one-point line with a wider grab area, dragged within the panel limits.
class PanelSplitHandle : public QSplitterHandle
{
    Q_OBJECT
public:
    PanelSplitHandle(Qt::Orientation orientation, PanelSplitView* parent);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    PanelSplitView* splitView;
    int grabOffset = 0;
    bool dragging = false;
};
