// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QString>
#include <QWidget>

class FilePanelDelegate;
class FilePanelView;
class QStackedWidget;
class QTabBar;

/// The tabs of one side of the window: a FilePanelView per tab, each with its own folder,
/// selection, sorting, grouping, columns, history and server session, and a tab bar above
/// them while there are two or more. Tabs that are not shown are dormant (they keep their
/// rows and list again only when shown and stale). The tabs, their order and the shown one
/// are kept in the preferences under the side's key and restored when the side is made.
class PanelTabs : public QWidget
{
    Q_OBJECT
public:
    /// Restores the tabs of `side` ("panelA" or "panelB"); each lists its folder at once.
    explicit PanelTabs(const QString& side, QWidget* parent = nullptr);
    ~PanelTabs() override;

    const QString& side() const { return sideKey; }
    /// The tab shown.
    FilePanelView* current() const { return shown; }
    int currentIndex() const;
    int count() const;
    /// The tab at `index` in the bar's order; null outside it.
    FilePanelView* panel(int index) const;
    /// Every tab, in the bar's order.
    QList<FilePanelView*> panels() const;
    /// -1 when `panel` is not a tab of this side.
    int indexOf(const FilePanelView* panel) const;
    /// `panel` is a tab of this side, or a closed one that waits for its jobs to end.
    bool holds(const FilePanelView* panel) const;
    QTabBar* tabBar() const { return bar; }
    /// What a tab is called: its folder's name, the computer view's, or its server's.
    static QString title(const FilePanelView* panel);

    /// Every tab's delegate, the tabs opened later included.
    void setDelegate(FilePanelDelegate* delegate);

    /// Opens a tab right after the shown one, on the same place with the same selection,
    /// sorting, grouping and columns, and shows it.
    FilePanelView* openTab();
    /// Closes a tab; the last one stays (false). Closing the shown tab shows the one after
    /// it, else the one before. A tab whose jobs still run goes from the bar at once and
    /// stays, unseen, until they end, so that they still report their errors.
    bool closeTab(int index);
    /// Shows the tab at `index`; the keyboard focus goes with it when it was on this side.
    void setCurrentIndex(int index);
    /// Shows the tab `step` places on, round the ends.
    void cycle(int step);

Q_SIGNALS:
    /// Another tab is shown now.
    void currentChanged(FilePanelView* now);
    /// Tabs were opened, closed or moved.
    void tabsChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    /// Adds a made panel as the tab at `index`.
    void insert(int index, FilePanelView* panel);
    /// Shows `panel`; `focus` gives its table the keyboard focus.
    void show(FilePanelView* panel, bool focus);
    void updateTitle(FilePanelView* panel);
    void storeTabs() const;
    /// The first key of the form "panelA-2" no tab of this side has.
    QString freeKey() const;
    /// The keyboard focus is in this side.
    bool hasFocusInside() const;
    /// Deletes the closed tabs whose jobs have ended, and forgets their preferences.
    void releaseClosed();

    QString sideKey;
    QTabBar* bar = nullptr;
    QStackedWidget* stack = nullptr;
    FilePanelView* shown = nullptr;
    FilePanelDelegate* panelDelegate = nullptr;
    QList<FilePanelView*> closed; ///< out of the bar, waiting for their jobs
    bool syncing = false;         ///< the bar is being changed from here: its signals are ours
};
