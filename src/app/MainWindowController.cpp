// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/MainWindowController.h"

#include "app/JobsWindow.h"
#include "app/PanelSplitView.h"
#include "app/StatusBarView.h"
#include "core/Localization.h"
#include "core/Preferences.h"
#include "core/SettingsNotifier.h"
#include "operations/Job.h"
#include "operations/UndoHistory.h"
#include "panel/FilePanelView.h"
#include "panel/PanelTableView.h"
#include "panel/PanelTabs.h"
#include "platform/Prompt.h"
#include "widgets/ThemeIcon.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QLayout>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QShortcut>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

// Leaves each side at least a tenth of the width: 0.05 becomes 0.1 and 0.97 becomes 0.9. NaN would
// pass through unchanged, so restoreLayout() filters it out first.
double clampedRatio(double ratio)
{
    return std::clamp(ratio, 0.1, 0.9);
}

} // namespace

MainWindowController::MainWindowController()
    : splitView(new PanelSplitView), statusBar(new StatusBarView), tabsA(new PanelTabs(u"panelA"_qs)),
      tabsB(new PanelTabs(u"panelB"_qs)), panelA(shownA), panelB(shownB)
{
    tabsA->setObjectName(u"panelA"_qs);
    tabsB->setObjectName(u"panelB"_qs);
    shownA = tabsA->current();
    shownB = tabsB->current();
    for (PanelTabs* side : {tabsA, tabsB})
        connect(side, &PanelTabs::currentChanged, this,
                [this, side](FilePanelView* now) { tabShown(side, now); });
    // The frame is stored whenever it changes, a moment after the last move or resize.
    geometrySaver.setSingleShot(true);
    geometrySaver.setInterval(400);
    connect(&geometrySaver, &QTimer::timeout, this,
            [this] { Preferences::setMainWindowGeometry(saveGeometry()); });
    setObjectName(u"MainWindow"_qs);
    setWindowTitle(u"Tandro"_qs);
    setWindowIcon(appIcon());
    resize(1200, 720);
    setMinimumSize(700, 400);

    active = panelA;
    connect(&SettingsNotifier::instance(), &SettingsNotifier::tandroSettingsChanged, this,
            &MainWindowController::settingsChanged);

    buildContent();
    buildToolbar();
    connect(&JobQueue::shared(), &JobQueue::changed, this, [this] {
        const int running = JobQueue::shared().runningCount();
        statusBar->setJobsText(running > 0 ? L(u"Probíhající operace: %@", qint64(running)) : QString());
    });
    // A menu opened from the keyboard takes the focus; its commands still act on what had it.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        if (now && now->window() == this && !qobject_cast<QMenuBar*>(now) && !qobject_cast<QMenu*>(now))
            lastContentFocus = now;
    });

    // Centred first; a stored frame, when there is one, replaces position and size.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame(QPoint(), size());
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
    const QByteArray geometry = Preferences::mainWindowGeometry();
    if (!geometry.isEmpty())
        restoreGeometry(geometry);
    fitToScreen();
}

MainWindowController::~MainWindowController()
{
    // The panels outlive nothing here, but their delegate pointer must not dangle meanwhile.
    tabsA->setDelegate(nullptr);
    tabsB->setDelegate(nullptr);
}

void MainWindowController::buildContent()
{
    auto* content = new QWidget;
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    splitView->onDividerDoubleClick = [self = QPointer(this)] {
        if (self) {
            self->equalizePanels();
        }
    };
    connect(splitView, &PanelSplitView::dividerDragged, this, [this] { splitViewDidResizeSubviews(true); });
    connect(splitView, &PanelSplitView::subviewsResized, this, [this] { splitViewDidResizeSubviews(false); });

    const bool swapped = Preferences::panelsSwapped();
    PanelTabs* left = swapped ? tabsB : tabsA;
    PanelTabs* right = swapped ? tabsA : tabsB;
    const bool showHidden = Preferences::showHidden();
    for (PanelTabs* side : {left, right}) {
        side->setDelegate(this);
        for (FilePanelView* panel : side->panels())
            panel->setShowHidden(showHidden); // lists again only when the flag changed
    }
    splitView->setPanels(left, right);

    layout->addWidget(splitView, 1);
    layout->addWidget(statusBar);
    setCentralWidget(content);
    linkKeyLoop();
}

void MainWindowController::buildToolbar()
{
    mainToolbar = new QToolBar(this);
    mainToolbar->setObjectName(u"MainToolbar"_qs);
    mainToolbar->setMovable(false);
    mainToolbar->setFloatable(false);
    mainToolbar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    mainToolbar->setIconSize(QSize(20, 20));
    mainToolbar->setContextMenuPolicy(Qt::PreventContextMenu);
    mainToolbar->toggleViewAction()->setVisible(false);

    struct Item
    {
        const char* identifier;
        QString label;
        QString toolTip;
        const char* icon;
        Command command;
    };
    const Item items[] = {
        {"toggleHidden", L(u"Skryté soubory"), L(u"Zobrazit / skrýt skryté soubory (Ctrl+H)"), "view-visible",
         Command::toggleHiddenFiles},
        {"swapPanels", L(u"Prohodit panely"), L(u"Prohodit levý a pravý panel (Ctrl+U)"),
         "object-flip-horizontal", Command::swapPanels},
        {"settings", L(u"Nastavení"), L(u"Nastavení (Ctrl+,)"), "preferences-system", Command::showSettings},
    };
    for (const Item& item : items) {
        QAction* action = mainToolbar->addAction(themeIcon(QString::fromLatin1(item.icon)), item.label);
        action->setObjectName(QString::fromLatin1(item.identifier));
        action->setData(static_cast<int>(item.command));
        action->setToolTip(item.toolTip);
        action->setIconText(item.label);
        action->setEnabled(Commands::isAvailable(item.command));
        connect(action, &QAction::triggered, this, [this, command = item.command] { perform(command); });
        if (auto* button = qobject_cast<QToolButton*>(mainToolbar->widgetForAction(action))) {
            button->setAccessibleName(item.label);
            button->setFocusPolicy(Qt::NoFocus);
            button->setAutoRaise(false); // bordered, as a button the user can find
        }
    }
    // Three buttons do not need a row of their own: they sit at the right end of the menu
    // bar's row, as Linux applications with a menu bar place them.
    menuBar()->setCornerWidget(mainToolbar, Qt::TopRightCorner);
}

// ---- Layout -----------------------------------------------------------------------------------

void MainWindowController::fitToScreen()
{
    const QScreen* shownOn = screen() ? screen() : QGuiApplication::primaryScreen();
    if (!shownOn || isMaximized() || isFullScreen())
        return;
    const QRect available = shownOn->availableGeometry();
    // The frame around the window is known once it is shown; the minimum size gives way to a
    // small screen (or a large scale factor) as well.
    const QMargins frame(geometry().left() - frameGeometry().left(), geometry().top() - frameGeometry().top(),
                         frameGeometry().right() - geometry().right(),
                         frameGeometry().bottom() - geometry().bottom());
    const QSize room = available.size().shrunkBy(frame);
    setMinimumSize(minimumSize().boundedTo(room));
    QRect outer = QRect(geometry().topLeft(), size().boundedTo(room)).marginsAdded(frame);
    if (outer.right() > available.right())
        outer.moveRight(available.right());
    if (outer.bottom() > available.bottom())
        outer.moveBottom(available.bottom());
    if (outer.left() < available.left())
        outer.moveLeft(available.left());
    if (outer.top() < available.top())
        outer.moveTop(available.top());
    const QRect inner = outer.marginsRemoved(frame);
    if (inner != geometry())
        setGeometry(inner);
}

void MainWindowController::restoreLayout()
{
    // Shown now, with its frame: a stored frame from a larger screen is brought back onto this one.
    fitToScreen();
    if (QLayout* content = centralWidget()->layout())
        content->activate();
    if (QLayout* window = layout())
        window->activate();

    const std::optional<double> stored = Preferences::splitRatio();
    const double ratio = stored && std::isfinite(*stored) ? *stored : 0.5;
    putDivider(clampedRatio(ratio));
    restored = true;

    const QList<FilePanelView*> panels = orderedPanels();
    if (!panels.isEmpty()) {
        panels.first()->tableView()->setFocus(Qt::OtherFocusReason);
        setActive(panels.first());
    }
    updateStatus();
}

QList<PanelTabs*> MainWindowController::orderedSides() const
{
    QList<PanelTabs*> sides;
    for (int i = 0; i < splitView->count(); ++i) {
        if (auto* side = qobject_cast<PanelTabs*>(splitView->widget(i)))
            sides.append(side);
    }
    return sides;
}

QList<FilePanelView*> MainWindowController::orderedPanels() const
{
    QList<FilePanelView*> panels;
    for (PanelTabs* side : orderedSides())
        panels.append(side->current());
    return panels;
}

QList<FilePanelView*> MainWindowController::allPanels() const
{
    return tabsA->panels() + tabsB->panels();
}

PanelTabs* MainWindowController::sideOf(const FilePanelView* panel) const
{
    if (tabsA->holds(panel))
        return tabsA;
    if (tabsB->holds(panel))
        return tabsB;
    return nullptr;
}

void MainWindowController::setActive(FilePanelView* panel)
{
    active = panel;
    for (FilePanelView* each : allPanels())
        each->setActive(each == panel);
}

void MainWindowController::tabShown(PanelTabs* side, FilePanelView* now)
{
    FilePanelView*& shown = side == tabsA ? shownA : shownB;
    // The active side stays active with its new tab.
    if (active == shown || !sideOf(active))
        active = now;
    shown = now;
    setActive(active);
    linkKeyLoop();
    updateStatus();
}

void MainWindowController::updateStatus()
{
    const QList<FilePanelView*> panels = orderedPanels();
    if (panels.size() != 2)
        return;
    FilePanelView* left = panels[0];
    FilePanelView* right = panels[1];
    const QList<PanelTabs*> sides = orderedSides();
    left->setOtherPanelIsOnRight(true);
    right->setOtherPanelIsOnRight(false);
    for (FilePanelView* panel : panels) {
        panel->updateArrowImages();
        panel->updateActionButtons();
    }
    statusBar->leftLabel->setText(left->statusText());
    statusBar->rightLabel->setText(right->statusText());
    statusBar->leftPathLabel->setText(left->posixPath());
    statusBar->rightPathLabel->setText(right->posixPath());
    const int column = sides[0]->width() + splitView->dividerThickness() + 10;
    statusBar->setRightLeading(column);
    statusBar->setRightPathLeading(column);
}

void MainWindowController::putDivider(double ratio)
{
    // The ratio applies to the width the split view reports as available, the same base that is
    // used when storing it. Half of 1199 is 599.5, which lround() makes 600.
    splitView->setDividerPosition(static_cast<int>(std::lround(ratio * splitView->availableWidth())));
}

void MainWindowController::splitViewDidResizeSubviews(bool dividerMoved)
{
    const QList<FilePanelView*> panels = orderedPanels();
    if (panels.size() != 2)
        return;
    // Only a moved divider changes the ratio: a window resize keeps it, and nothing is
    // stored before the stored ratio has been applied.
    const int available = splitView->availableWidth();
    if (dividerMoved && restored && available > 0)
        Preferences::setSplitRatio(double(splitView->widget(0)->width()) / available);
    const int column = splitView->widget(0)->width() + splitView->dividerThickness() + 10;
    statusBar->setRightLeading(column);
    statusBar->setRightPathLeading(column);
}

void MainWindowController::linkKeyLoop()
{
    // Tab goes from the left table to the right one, so this has to run again after each swap.
    const QList<FilePanelView*> panels = orderedPanels();
    if (panels.size() == 2)
        QWidget::setTabOrder(panels[0]->tableView(), panels[1]->tableView());
}

// ---- Commands ---------------------------------------------------------------------------------

void MainWindowController::swapPanels()
{
    const QList<PanelTabs*> sides = orderedSides();
    if (sides.size() != 2)
        return;
    const int available = splitView->availableWidth();
    const double ratio = available > 0 ? double(sides[1]->width()) / available : 0.5;
    splitView->setPanels(sides[1], sides[0]);
    // The panel that moves to the left keeps its width.
    putDivider(clampedRatio(ratio));
    Preferences::setPanelsSwapped(!Preferences::panelsSwapped());
    splitViewDidResizeSubviews(true);
    linkKeyLoop();
    active->tableView()->setFocus(Qt::OtherFocusReason);
    updateStatus();
}

void MainWindowController::equalizePanels()
{
    putDivider(0.5);
    // Passing true stores the even split, so it is also used at the next start.
    splitViewDidResizeSubviews(true);
    updateStatus();
}

void MainWindowController::toggleHiddenFiles()
{
    const bool show = !Preferences::showHidden();
    Preferences::setShowHidden(show);
    // A tab that is not shown lists again once it is.
    for (FilePanelView* panel : allPanels())
        panel->setShowHidden(show);
    if (showHiddenItem)
        showHiddenItem->setChecked(show);
    updateStatus();
}

void MainWindowController::settingsChanged()
{
    const bool show = Preferences::showHidden();
    for (FilePanelView* panel : allPanels()) {
        // Listing again also when the flag stays, so dates follow a new format; a changed
        // flag lists the panel itself, once.
        if (panel->showHidden() != show)
            panel->setShowHidden(show);
        else
            panel->reloadInPlace();
    }
    if (showHiddenItem)
        showHiddenItem->setChecked(show);
    updateStatus();
}

QWidget* MainWindowController::commandFocus() const
{
    QWidget* focus = focusWidget();
    if (focus && (qobject_cast<QMenuBar*>(focus) || qobject_cast<QMenu*>(focus)))
        return lastContentFocus;
    return focus;
}

FilePanelView* MainWindowController::commandPanel() const
{
    // The focused panel answers first, as the platform's responder chain would have it.
    const QWidget* focus = commandFocus();
    for (FilePanelView* panel : {panelA, panelB}) {
        if (focus && panel->isAncestorOf(focus))
            return panel;
    }
    return active;
}

void MainWindowController::showSettings()
{
    // The window does not open the settings itself; AppDelegate listens for this signal and shows
    // them.
    Q_EMIT settingsRequested();
}

// ---- Menu -------------------------------------------------------------------------------------

void MainWindowController::installMainMenu(QMenuBar* menuBar)
{
    // The toolbar moves over from the menu bar being replaced (which is deleted with it).
    QMenuBar* previous = QMainWindow::menuBar();
    previous->setCornerWidget(nullptr, Qt::TopRightCorner);
    menuBar->setCornerWidget(mainToolbar, Qt::TopRightCorner);
    setMenuBar(menuBar);
    const QList<QMenu*> menus = menuBar->findChildren<QMenu*>();
    for (QMenu* menu : menus) {
        // Validation when a menu opens, as the platform asks before showing items. Shortcuts
        // must not depend on when a menu was last open, so every item is enabled again on
        // closing and a shortcut is validated when it fires.
        connect(menu, &QMenu::aboutToShow, this, [this, menu] {
            for (QAction* item : menu->actions()) {
                if (!item->isSeparator())
                    item->setEnabled(validateMenuItem(item));
            }
        });
        connect(menu, &QMenu::aboutToHide, this, [menu] {
            for (QAction* item : menu->actions())
                item->setEnabled(true);
        });
        for (QAction* item : menu->actions()) {
            if (item->isSeparator() || item->menu())
                continue;
            const auto command = static_cast<Command>(item->data().toInt());
            if (command == Command::toggleHiddenFiles)
                showHiddenItem = item;
            // The application's own items (About, Settings, Quit) are the delegate's.
            if (Commands::target(command) == Commands::Target::application)
                continue;
            connect(item, &QAction::triggered, this, [this, item, command] {
                if (validateMenuItem(item))
                    perform(command, item->property("commandArgument"));
            });
        }
    }
    if (showHiddenItem)
        showHiddenItem->setChecked(Preferences::showHidden());
    if (auto* recent = menuBar->findChild<QMenu*>(u"recentPlaces"_qs))
        connect(recent, &QMenu::aboutToShow, this, [this, recent] { fillRecentPlaces(recent); });
    if (auto* hotlist = menuBar->findChild<QMenu*>(u"hotlist"_qs))
        connect(hotlist, &QMenu::aboutToShow, this,
                [this, hotlist] { commandPanel()->fillHotlistMenu(hotlist); });
    if (auto* tabs = menuBar->findChild<QMenu*>(u"tabs"_qs)) {
        connect(tabs, &QMenu::aboutToShow, this, [this, tabs] { fillTabsMenu(tabs); });
        // Hidden items have no shortcut: Alt+5 must work once there are five tabs.
        connect(tabs, &QMenu::aboutToHide, this, [tabs] {
            for (QAction* item : tabs->actions())
                item->setVisible(true);
        });
    }
    // F10 opens the first menu, as in other desktop applications.
    auto* firstMenu = new QShortcut(QKeySequence(Qt::Key_F10), menuBar);
    firstMenu->setContext(Qt::WindowShortcut);
    connect(firstMenu, &QShortcut::activated, menuBar, [menuBar] {
        if (!menuBar->actions().isEmpty())
            menuBar->setActiveAction(menuBar->actions().first());
    });
}

void MainWindowController::fillRecentPlaces(QMenu* menu)
{
    menu->clear();
    FilePanelView* panel = commandPanel();
    const QList<PanelHistory::Entry> places = panel->recentPlaces();
    for (const PanelHistory::Entry& place : places) {
        QAction* item = menu->addAction(panel->placeTitle(place.location()));
        const QPointer<FilePanelView> target(panel);
        connect(item, &QAction::triggered, this, [target, place] {
            if (target)
                target->goTo(place);
        });
    }
    if (places.isEmpty())
        menu->addAction(L(u"Žádné nedávné složky"))->setEnabled(false);
}

void MainWindowController::fillTabsMenu(QMenu* menu)
{
    const PanelTabs* side = sideOf(commandPanel());
    for (QAction* item : menu->actions()) {
        if (static_cast<Command>(item->data().toInt()) != Command::selectTab || item->isSeparator())
            continue;
        const int index = item->property("commandArgument").toInt();
        const FilePanelView* panel = side ? side->panel(index) : nullptr;
        // The shortcut column keeps "Alt+N"; the title is the tab's.
        item->setText(panel ? PanelTabs::title(panel).replace(u'&', u"&&"_qs) : L(u"Karta %@", index + 1));
        item->setVisible(panel != nullptr);
        item->setCheckable(true);
        item->setChecked(panel && side->current() == panel);
    }
}

bool MainWindowController::validateMenuItem(QAction* item)
{
    const auto command = static_cast<Command>(item->data().toInt());
    if (command == Command::toggleHiddenFiles)
        item->setChecked(Preferences::showHidden());
    if (command == Command::undo || command == Command::redo)
        nameUndoItem(item, command);
    if (!Commands::isAvailable(command))
        return false;
    switch (Commands::target(command)) {
    case Commands::Target::focus:
        // In a panel's table the edit commands are the files clipboard: the panel decides.
        if (auto* table = qobject_cast<PanelTableView*>(commandFocus()))
            return table->panel() && table->panel()->isEnabled(command);
        return focusAnswers(command);
    case Commands::Target::panel:
        return !Commands::mainMenuAsksPanel(command) || commandPanel()->isEnabled(command);
    case Commands::Target::application:
    case Commands::Target::window:
        break;
    }
    const PanelTabs* side = sideOf(commandPanel());
    switch (command) {
    case Command::nextTab:
    case Command::previousTab:
        return side && side->count() > 1;
    case Command::selectTab:
        return side && side->panel(item->property("commandArgument").toInt());
    default:
        return true;
    }
}

void MainWindowController::perform(Command command, const QVariant& argument)
{
    switch (Commands::target(command)) {
    case Commands::Target::panel:
        commandPanel()->perform(command);
        return;
    case Commands::Target::focus:
        if (focusAnswers(command)) {
            QByteArray slot(focusSlot(command));
            slot.chop(2); // "()"
            QMetaObject::invokeMethod(commandFocus(), slot.constData());
        }
        return;
    case Commands::Target::application:
    case Commands::Target::window:
        break;
    }
    switch (command) {
    case Command::swapPanels:
        return swapPanels();
    case Command::equalizePanels:
        return equalizePanels();
    case Command::toggleHiddenFiles:
        return toggleHiddenFiles();
    case Command::switchPanels:
        return filePanelRequestsFocusSwitch(commandPanel());
    case Command::showSettings:
        return showSettings();
    case Command::hide:
    case Command::performMiniaturize:
        return showMinimized();
    case Command::performZoom:
        return isMaximized() ? showNormal() : showMaximized();
    case Command::performClose:
        close();
        return;
    case Command::showJobs:
        JobsWindow::shared().showWindow();
        return;
    case Command::newTab:
    case Command::closeTab:
    case Command::nextTab:
    case Command::previousTab:
    case Command::selectTab:
        return performOnTabs(command, argument);
    default:
        return;
    }
}

void MainWindowController::performOnTabs(Command command, const QVariant& argument)
{
    PanelTabs* side = sideOf(commandPanel());
    if (!side)
        return;
    switch (command) {
    case Command::newTab:
        side->openTab();
        break;
    case Command::closeTab:
        // The last tab is the panel itself: Ctrl+W then closes the window, as it always did.
        if (!side->closeTab(side->currentIndex())) {
            close();
            return;
        }
        break;
    case Command::nextTab:
        side->cycle(1);
        break;
    case Command::previousTab:
        side->cycle(-1);
        break;
    case Command::selectTab:
        if (!side->panel(argument.toInt())) {
            Prompt::instance().beep();
            return;
        }
        side->setCurrentIndex(argument.toInt());
        break;
    default:
        return;
    }
    // A tab command is the user working on that side: its shown tab takes the keyboard.
    side->current()->tableView()->setFocus(Qt::OtherFocusReason);
}

void MainWindowController::nameUndoItem(QAction* item, Command command)
{
    // "Undo Rename" while the table has the focus and a rename is the last change; the plain
    // title elsewhere (a text field's own undo). The mnemonic keeps its letter.
    QString title = Commands::title(command);
    const auto* table = qobject_cast<PanelTableView*>(commandFocus());
    const std::optional<UndoHistory::Kind> kind =
        command == Command::undo ? UndoHistory::shared().undoKind() : UndoHistory::shared().redoKind();
    if (table && kind)
        title = command == Command::undo ? UndoHistory::undoTitle(*kind) : UndoHistory::redoTitle(*kind);
    const QString old = item->text();
    const qsizetype amp = old.indexOf(u'&');
    if (amp >= 0 && amp + 1 < old.size()) {
        const qsizetype at = title.indexOf(old[amp + 1], 0, Qt::CaseInsensitive);
        if (at >= 0)
            title.insert(at, u'&');
    }
    item->setText(title);
}

// Returns the signature exactly as Qt's meta-object spells it, since focusAnswers() looks it up as
// text. A command without a slot gives nullptr, which callers must check before use.
const char* MainWindowController::focusSlot(Command command)
{
    switch (command) {
    case Command::undo:
        return "undo()";
    case Command::redo:
        return "redo()";
    case Command::cut:
        return "cut()";
    case Command::copy:
        return "copy()";
    case Command::paste:
        return "paste()";
    case Command::selectAll:
        return "selectAll()";
    default:
        return nullptr;
    }
}

bool MainWindowController::focusAnswers(Command command) const
{
    const char* slot = focusSlot(command);
    const QWidget* focus = commandFocus();
    return slot && focus && focus->metaObject()->indexOfMethod(slot) >= 0;
}

// ---- Panel callbacks --------------------------------------------------------------------------

void MainWindowController::filePanelDidBecomeActive(FilePanelView* panel)
{
    setActive(panel);
}

void MainWindowController::filePanelDidChangeState(FilePanelView*)
{
    // The sender does not matter, because the status bar and the buttons are refreshed for both
    // panels.
    updateStatus();
}

FilePanelView* MainWindowController::otherPanel(FilePanelView* panel)
{
    // The other side's shown tab, for every tab of this side.
    return sideOf(panel) == tabsA ? panelB : panelA;
}

void MainWindowController::filePanelDidModifyFiles(FilePanelView* panel)
{
    // Only the other panel is listed again here; it may be showing the folder that was just
    // changed.
    otherPanel(panel)->reloadInPlace();
    updateStatus();
}

void MainWindowController::filePanelRequestsFocusSwitch(FilePanelView* panel)
{
    FilePanelView* other = otherPanel(panel);
    other->tableView()->setFocus(Qt::TabFocusReason);
    // Tab typed in the preview window: this window is not active, so no focus event makes the
    // other panel active and hands it the preview.
    if (!other->tableView()->hasFocus())
        other->becameActive();
}

// ---- Window -----------------------------------------------------------------------------------

void MainWindowController::moveEvent(QMoveEvent* event)
{
    QMainWindow::moveEvent(event);
    // start() on a running timer begins the 400 ms again, so dragging the window writes the
    // preference once, after the movement stops.
    geometrySaver.start();
}

void MainWindowController::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    // A window manager frames the window after it is shown and before it activates it: fitted
    // without the frame, its title bar may lie above the screen. Once, so a window the user
    // moves later stays where it was put.
    if (event->type() == QEvent::ActivationChange && restored && !frameFitted &&
        frameGeometry() != geometry()) {
        frameFitted = true;
        fitToScreen();
    }
}

void MainWindowController::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    geometrySaver.start();
}

bool MainWindowController::confirmEndingJobs()
{
    qint64 running = 0;
    for (Job* job : JobQueue::shared().jobs())
        if (!job->cancelRequested())
            ++running;
    if (running == 0)
        return true;
    Prompt::Message question;
    question.style = Prompt::Style::warning;
    question.title = L(u"Probíhají operace: %@. Ukončit je a aplikaci zavřít?", running);
    question.buttons = {L(u"Ukončit"), L(u"Zrušit")};
    // Return must not throw away work in progress.
    question.defaultButton = 1;
    if (Prompt::instance().ask(this, question).button != 0)
        return false;
    // The cancelled jobs remove what they were writing and end their tools before the
    // program goes; one that cannot within a few seconds (a dead mount) is left behind.
    JobQueue::shared().endAll(3000);
    return true;
}

void MainWindowController::closeEvent(QCloseEvent* event)
{
    if (!confirmEndingJobs()) {
        event->ignore();
        return;
    }
    geometrySaver.stop();
    Preferences::setMainWindowGeometry(saveGeometry());
    QMainWindow::closeEvent(event);
}
