// SPDX-License-Identifier: GPL-3.0-or-later
#include "panel/PanelTabs.h"

#include "core/Localization.h"
#include "core/Preferences.h"
#include "operations/Job.h"
#include "panel/FilePanelView.h"
#include "panel/JobStrip.h"
#include "panel/PanelTableView.h"
#include "platform/NativePath.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QStackedWidget>
#include <QTabBar>
#include <QVBoxLayout>

namespace {

// Before its first listing a tab goes by the place it was left at.
QString storedTitle(const QString& key)
{
    // With no path stored for the key, the place is restored from an empty string, so the tab
    // still gets a title.
    return Location::restored(Preferences::panelPath(key).value_or(QString()))->shortTitle();
}

} // namespace

// The bar holds the order of the tabs and, as tab data, the pointer to each panel; the stack only
// displays the pages, so its own order never matters.
PanelTabs::PanelTabs(const QString& side, QWidget* parent) : QWidget(parent), sideKey(side)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    bar = new QTabBar(this);
    bar->setObjectName(u"tabBar"_qs);
    bar->setDocumentMode(true);
    bar->setExpanding(false);
    bar->setMovable(true);
    bar->setTabsClosable(true);
    bar->setUsesScrollButtons(true);
    bar->setElideMode(Qt::ElideMiddle);
    bar->setFocusPolicy(Qt::NoFocus);
    bar->installEventFilter(this);
    layout->addWidget(bar);
    stack = new QStackedWidget(this);
    layout->addWidget(stack, 1);

    // Keys read from the preferences are the side's own or numbered after it, each once.
    const QRegularExpression numbered(u"^"_qs + QRegularExpression::escape(side) + u"-[0-9]{1,4}$"_qs);
    QStringList keys;
    for (const QString& key : Preferences::panelTabs(side))
        if ((key == side || numbered.match(key).hasMatch()) && !keys.contains(key))
            keys.append(key);
    // Without a usable stored key the side still gets one tab, under its bare key, so the bar is
    // never empty from here on.
    if (keys.isEmpty())
        keys.append(side);
    for (const QString& key : keys)
        insert(count(), new FilePanelView(key));
    // A stored index that no longer fits, such as 3 when two keys were accepted, falls back to the
    // first tab.
    const int stored = Preferences::panelCurrentTab(side);
    FilePanelView* first = panel(stored >= 0 && stored < count() ? stored : 0);
    for (FilePanelView* each : panels())
        each->setDormant(each != first);
    show(first, false);

    // Only changes made by the user get through: code that changes the bar itself raises syncing
    // around the call, since the signal is emitted during it.
    connect(bar, &QTabBar::currentChanged, this, [this](int index) {
        // A click on a tab takes the keyboard there too.
        if (!syncing && panel(index))
            show(panel(index), true);
    });
    // Tab data moves along with its tab, so panels() already gives the new order when it is stored
    // here.
    connect(bar, &QTabBar::tabMoved, this, [this] {
        storeTabs();
        Q_EMIT tabsChanged();
    });
    connect(bar, &QTabBar::tabCloseRequested, this, [this](int index) { closeTab(index); });
}

PanelTabs::~PanelTabs()
{
    // The window goes: tabs that waited for their jobs go with it, keeping nothing stored.
    for (FilePanelView* panel : std::exchange(closed, {}))
        Preferences::removePanelKeys(panel->key());
}

int PanelTabs::currentIndex() const
{
    return indexOf(shown);
}

int PanelTabs::count() const
{
    return bar->count();
}

FilePanelView* PanelTabs::panel(int index) const
{
    if (index < 0 || index >= bar->count())
        return nullptr;
    // Gives null for a tab whose data is not set yet, as between the two bar calls in insert().
    return qobject_cast<FilePanelView*>(bar->tabData(index).value<QObject*>());
}

QList<FilePanelView*> PanelTabs::panels() const
{
    QList<FilePanelView*> list;
    for (int i = 0; i < bar->count(); ++i)
        list.append(panel(i));
    return list;
}

int PanelTabs::indexOf(const FilePanelView* panel) const
{
    for (int i = 0; i < bar->count(); ++i)
        if (this->panel(i) == panel)
            return i;
    return -1;
}

// A closed tab still waiting for its jobs counts as held, until releaseClosed() takes it off the
// list to delete it.
bool PanelTabs::holds(const FilePanelView* panel) const
{
    return panel && (indexOf(panel) >= 0 || closed.contains(panel));
}

QString PanelTabs::title(const FilePanelView* panel)
{
    return panel->location()->shortTitle();
}

void PanelTabs::setDelegate(FilePanelDelegate* delegate)
{
    panelDelegate = delegate;
    for (FilePanelView* each : panels())
        each->setDelegate(delegate);
}

void PanelTabs::insert(int index, FilePanelView* panel)
{
    panel->setDelegate(panelDelegate);
    stack->addWidget(panel);
    // The first tab put into an empty bar becomes current at once, before its panel is attached as
    // data, so the signal must be ignored.
    syncing = true;
    bar->insertTab(index, storedTitle(panel->key()));
    bar->setTabData(index, QVariant::fromValue<QObject*>(panel));
    syncing = false;
    bar->setVisible(bar->count() > 1);
    connect(panel, &FilePanelView::listed, this, [this, panel] { updateTitle(panel); });
}

FilePanelView* PanelTabs::openTab()
{
    const QString key = freeKey();
    // The new tab sorts, groups and shows its columns as the one it was opened from.
    Preferences::copyPanelKeys(shown->key(), key);
    auto* panel = new FilePanelView(key, shown->currentPlace());
    panel->setShowHidden(shown->showHidden());
    // With tabs A and B and A shown at 0, the new one goes to 1 and B moves to 2.
    insert(currentIndex() + 1, panel);
    storeTabs();
    show(panel, hasFocusInside());
    Q_EMIT tabsChanged();
    return panel;
}

bool PanelTabs::closeTab(int index)
{
    // An index outside the bar and the last remaining tab are both refused, so a panel is left to
    // show.
    FilePanelView* closing = panel(index);
    if (!closing || count() < 2)
        return false;
    // The right neighbour takes over, or the left one at the end: of three tabs, closing 0 or 2
    // shows 1. This happens before the removal, so the panel being closed is no longer the shown
    // one when it goes.
    if (closing == shown)
        show(panel(index + 1 < count() ? index + 1 : index - 1), hasFocusInside());
    syncing = true;
    bar->removeTab(index);
    syncing = false;
    bar->setVisible(bar->count() > 1);
    closing->setDormant(true);
    if (closing->jobStripView()->jobCount() > 0) {
        // Unseen until its jobs end: they still report their errors and note their Undo.
        // Queued: a job's strip row goes after the queue has reported its end.
        if (closed.isEmpty())
            connect(&JobQueue::shared(), &JobQueue::changed, this, &PanelTabs::releaseClosed,
                    Qt::QueuedConnection);
        closed.append(closing);
    } else {
        // Copied because the panel is gone by the time its preferences are removed.
        const QString key = closing->key();
        closing->setDelegate(nullptr);
        delete closing;
        Preferences::removePanelKeys(key);
    }
    // Needed even after show() stored an index: closing tab 0 stored 1 for its neighbour, which is
    // at 0 once the tab is removed.
    storeTabs();
    Q_EMIT tabsChanged();
    return true;
}

void PanelTabs::releaseClosed()
{
    // Runs backwards so that removing an entry does not shift those still to be visited.
    for (qsizetype i = closed.size() - 1; i >= 0; --i) {
        FilePanelView* panel = closed[i];
        if (panel->jobStripView()->jobCount() > 0)
            continue;
        closed.removeAt(i);
        // Taken now, since destroyed is emitted when the FilePanelView part of the object no
        // longer exists.
        const QString key = panel->key();
        // Later: the job's own end may still be on its way to it.
        connect(panel, &QObject::destroyed, this, [key] { Preferences::removePanelKeys(key); });
        panel->deleteLater();
    }
    // Pairs with the connect in closeTab(), made only when the list goes from empty to filled, so
    // at most one connection exists.
    if (closed.isEmpty())
        disconnect(&JobQueue::shared(), &JobQueue::changed, this, &PanelTabs::releaseClosed);
}

void PanelTabs::setCurrentIndex(int index)
{
    if (FilePanelView* target = panel(index))
        show(target, hasFocusInside());
}

void PanelTabs::cycle(int step)
{
    // The remainder keeps the sign of a negative step, hence the added n: from tab 0 of 3, a step
    // of -1 gives (-1 + 3) % 3 = 2.
    const int n = count();
    if (n > 1)
        setCurrentIndex(((currentIndex() + step) % n + n) % n);
}

void PanelTabs::show(FilePanelView* panel, bool focus)
{
    // The panel already shown is not switched to again; at most it takes the keyboard.
    if (!panel || panel == shown) {
        if (panel && focus)
            panel->tableView()->setFocus(Qt::OtherFocusReason);
        return;
    }
    FilePanelView* previous = shown;
    shown = panel;
    // Lists only when something changed while it was away.
    panel->setDormant(false);
    // Without the flag the bar's signal would call show() again with focus wanted, and the table
    // would take the keyboard even when `focus` is false.
    syncing = true;
    bar->setCurrentIndex(indexOf(panel));
    syncing = false;
    stack->setCurrentWidget(panel);
    if (focus)
        panel->tableView()->setFocus(Qt::OtherFocusReason);
    if (previous)
        previous->setDormant(true);
    Preferences::setPanelCurrentTab(sideKey, indexOf(panel));
    Q_EMIT currentChanged(panel);
}

void PanelTabs::updateTitle(FilePanelView* panel)
{
    // A closed panel that waits for its jobs has no tab any more, yet its listed signal is still
    // connected.
    const int index = indexOf(panel);
    if (index < 0)
        return;
    bar->setTabText(index, title(panel));
    bar->setTabToolTip(index, panel->posixPath());
}

void PanelTabs::storeTabs() const
{
    // Keys are stored in bar order, which the stored current index refers to. Closed panels are
    // left out, so they do not come back as tabs.
    QStringList keys;
    for (const FilePanelView* each : panels())
        keys.append(each->key());
    Preferences::setPanelTabs(sideKey, keys);
    Preferences::setPanelCurrentTab(sideKey, currentIndex());
}

QString PanelTabs::freeKey() const
{
    // Every panel not deleted yet keeps its key, the closed ones too.
    QStringList used;
    for (const FilePanelView* each : stack->findChildren<FilePanelView*>(Qt::FindDirectChildrenOnly))
        used.append(each->key());
    // Numbers start at 2 beside the bare side key, and gaps are filled: with -2 and -4 in use the
    // result ends in -3.
    for (int n = 2;; ++n) {
        const QString key = sideKey + u'-' + QString::number(n);
        if (!used.contains(key))
            return key;
    }
}

bool PanelTabs::hasFocusInside() const
{
    // Callers ask before show() switches pages, because hiding the old page can take the focus
    // away from it.
    const QWidget* focus = QApplication::focusWidget();
    return focus && isAncestorOf(focus);
}

bool PanelTabs::eventFilter(QObject* watched, QEvent* event)
{
    // A middle click closes the tab under the pointer.
    if (watched == bar && event->type() == QEvent::MouseButtonRelease) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::MiddleButton) {
            // A middle release beside the tabs closes nothing but is consumed all the same.
            if (const int index = bar->tabAt(mouse->position().toPoint()); index >= 0)
                closeTab(index);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}
