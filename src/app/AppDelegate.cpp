// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/AppDelegate.h"

#include "app/CommandLine.h"
#include "app/MainWindowController.h"
#include "app/QuickLookController.h"
#include "core/Localization.h"
#include "operations/FileOperations.h"
#include "operations/Leftovers.h"
#include "panel/Command.h"
#include "panel/FilePanelView.h"
#include "widgets/MenuText.h"
#include "platform/BackgroundPool.h"
#include "settings/AboutWindowController.h"
#include "settings/SettingsWindowController.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QMenuBar>
#include <QPointer>
#include <QSet>

namespace {

// The product name is the same in every language.
const QString productName = u"Tandro"_qs;

// Builds a menu entry from the command alone: title and object name come from Commands, and the
// caller gets the action back to adjust. Without a key the item starts with no shortcut. Nothing
// is connected here, so buildMainMenu() itself has to connect the items that go straight to a
// slot.
QAction* addItem(QMenu* menu, Command command, const QKeySequence& key = {})
{
    auto* item = menu->addAction(Commands::title(command));
    item->setObjectName(Commands::name(command));
    // Stored as a plain int in the QVariant, so a reader has to cast it back to Command.
    item->setData(static_cast<int>(command));
    item->setShortcut(key);
    // The default role lets Qt guess from the text and, on platforms with an application menu,
    // move entries such as settings or quit out of the menu built here.
    item->setMenuRole(QAction::NoRole);
    return item;
}

QMenu* addMenu(QMenuBar* bar, const QString& title)
{
    auto* menu = bar->addMenu(title);
    menu->setTitle(title);
    return menu;
}

using MenuText::assignMnemonics;
using MenuText::showKeys;

} // namespace

// Defined here and not in the header, because the unique_ptr member needs the complete
// MainWindowController, which the header only forward-declares. The same holds for the destructor.
AppDelegate::AppDelegate() = default;

// Withdraws the global preview link only if it is still the one installed at launch, so a link
// that someone else installed meanwhile stays. The body runs before the members are destroyed, so
// the link is gone before the main window goes.
AppDelegate::~AppDelegate()
{
    if (PreviewLink::installed() == &QuickLookController::shared())
        PreviewLink::install(nullptr);
}

void AppDelegate::applicationDidFinishLaunching()
{
    // The menu is the first text through L: it fixes the language of the whole process.
    QMenuBar* menuBar = buildMainMenu();
    // Installed before the window is built, so the link is already there while the window and its
    // panels are constructed.
    PreviewLink::install(&QuickLookController::shared());
    // Until this assignment windowController() returns null, so code that runs during launch, such
    // as an event filter, has to test for it.
    controller = std::make_unique<MainWindowController>();
    controller->installMainMenu(menuBar);
    connect(controller.get(), &MainWindowController::settingsRequested, this, &AppDelegate::showSettings);
    controller->show();
    // The window must be on screen so the split view has its real width for the ratio.
    controller->restoreLayout();
    controller->raise();
    controller->activateWindow();
    // Needs the controller, whose panels it loads; the leftovers come last and don't hold up the
    // listing.
    openStartLocations();
    recoverLeftovers();
}

void AppDelegate::recoverLeftovers()
{
    // What an earlier run left when it was killed: found in the background (the folders may
    // be on a slow or dead volume) and reported once.
    MainWindowController* window = controller.get();
    // The first function captures nothing and so touches no window state from the background. Its
    // list of errors becomes the argument of the second, which does use the window.
    BackgroundPool::run(
        window, [] { return Leftovers::describe(Leftovers::cleanAtStart()); },
        [window](const QList<Error>& report) { FileOperations::showErrors(report, window); });
}

// Pairs locations with panels by index up to the shorter list: one location loads only the first
// panel, and a third location with two panels is ignored.
void AppDelegate::openStartLocations()
{
    const QList<FilePanelView*> panels = controller->orderedPanels();
    QList<Error> errors;
    for (int i = 0; i < std::min(startLocations.size(), panels.size()); ++i) {
        const StartLocation location = StartLocation::resolve(startLocations.at(i), QDir::currentPath());
        if (location.error) {
            // Skipping still advances the index, so a bad first location does not shift the second
            // one into the first panel. The errors are gathered and shown together after the loop.
            errors.append(*location.error);
            continue;
        }
        // Stays empty when the location names just a folder; otherwise it holds the one entry to
        // select there.
        QSet<QString> selecting;
        if (location.selectedName)
            selecting.insert(*location.selectedName);
        panels.at(i)->load(QUrl::fromLocalFile(location.folder), selecting);
    }
    FileOperations::showErrors(errors, controller.get());
}

// Works menu by menu through addMenu() and addItem(). A key given to addItem() becomes the
// action's shortcut, and a later setShortcuts() replaces it, so such a list must repeat the first
// key. Keys given to showKeys() are the ones the menu displays, which may differ from the
// shortcuts set here.
QMenuBar* AppDelegate::buildMainMenu()
{
    auto* bar = new QMenuBar;
    bar->setObjectName(u"mainMenu"_qs);
    const auto ctrl = Qt::CTRL;
    const auto shift = Qt::SHIFT;
    const auto alt = Qt::ALT;

    // Linux has no "Hide Others" and "Show All"; Hide minimises the main window.
    QMenu* app = addMenu(bar, productName);
    connect(addItem(app, Command::showAbout), &QAction::triggered, this, &AppDelegate::showAbout);
    connect(addItem(app, Command::showSettings, QKeySequence(ctrl | Qt::Key_Comma)), &QAction::triggered,
            this, &AppDelegate::showSettings);
    app->addSeparator();
    // Ctrl+H shows hidden files, as in other Linux file managers; the desktop minimises.
    addItem(app, Command::hide);
    app->addSeparator();
    // Running jobs are not ended without the user's word.
    connect(
        addItem(app, Command::terminate, QKeySequence(ctrl | Qt::Key_Q)), &QAction::triggered, this,
        [this] {
            // Before the window exists there are no jobs to ask about, so it quits at once. The
            // connection is queued, so the question is asked from the event loop, after the
            // triggering signal has returned.
            if (!controller || controller->confirmEndingJobs())
                QCoreApplication::quit();
        },
        Qt::QueuedConnection);

    QMenu* file = addMenu(bar, L(u"Soubor"));
    showKeys(addItem(file, Command::openSelected), {QKeySequence(Qt::Key_Return)});
    // F7 and F8 first: the keys two-pane file managers have always had for these.
    addItem(file, Command::newFolder, QKeySequence(Qt::Key_F7))
        ->setShortcuts({QKeySequence(Qt::Key_F7), QKeySequence(ctrl | shift | Qt::Key_N)});
    addItem(file, Command::copyToOtherPanel, QKeySequence(Qt::Key_F5));
    addItem(file, Command::moveToOtherPanel, QKeySequence(Qt::Key_F6));
    addItem(file, Command::queueCopyToOtherPanel, QKeySequence(shift | Qt::Key_F5));
    addItem(file, Command::queueMoveToOtherPanel, QKeySequence(shift | Qt::Key_F6));
    addItem(file, Command::shareSelected);
    file->addSeparator();
    addItem(file, Command::renameSelected, QKeySequence(Qt::Key_F2));
    QAction* trash = addItem(file, Command::moveSelectedToTrash, QKeySequence(Qt::Key_F8));
    trash->setShortcuts({QKeySequence(Qt::Key_F8), QKeySequence(ctrl | Qt::Key_Backspace)});
    // The displayed keys differ from the shortcuts on purpose: Ctrl+Backspace works without being
    // listed, while Delete is listed without being set as a shortcut here.
    showKeys(trash, {QKeySequence(Qt::Key_F8), QKeySequence(Qt::Key_Delete)});
    file->addSeparator();
    addItem(file, Command::revealInFinder, QKeySequence(ctrl | alt | Qt::Key_R));
    showKeys(addItem(file, Command::quickLook, QKeySequence(ctrl | Qt::Key_Y)),
             {QKeySequence(Qt::Key_Space)});
    addItem(file, Command::copyPath, QKeySequence(ctrl | alt | Qt::Key_C));
    file->addSeparator();
    // Ctrl+W closes a tab (the last one closes the window, View › Tabs).
    addItem(file, Command::performClose, QKeySequence(ctrl | shift | Qt::Key_W));

    QMenu* edit = addMenu(bar, L(u"Úpravy"));
    addItem(edit, Command::undo, QKeySequence(ctrl | Qt::Key_Z));
    addItem(edit, Command::redo, QKeySequence(ctrl | shift | Qt::Key_Z));
    edit->addSeparator();
    addItem(edit, Command::cut, QKeySequence(ctrl | Qt::Key_X));
    addItem(edit, Command::copy, QKeySequence(ctrl | Qt::Key_C));
    addItem(edit, Command::paste, QKeySequence(ctrl | Qt::Key_V));
    addItem(edit, Command::selectAll, QKeySequence(ctrl | Qt::Key_A));

    QMenu* view = addMenu(bar, L(u"Zobrazení"));
    addItem(view, Command::swapPanels, QKeySequence(ctrl | Qt::Key_U));
    addItem(view, Command::equalizePanels, QKeySequence(ctrl | Qt::Key_Equal));
    view->addSeparator();
    QAction* hidden = addItem(view, Command::toggleHiddenFiles, QKeySequence(ctrl | Qt::Key_H));
    hidden->setShortcuts({QKeySequence(ctrl | Qt::Key_H), QKeySequence(ctrl | shift | Qt::Key_Period)});
    // Only makes the item checkable; its checked state is not set here.
    hidden->setCheckable(true);
    addItem(view, Command::refresh, QKeySequence(ctrl | Qt::Key_R));
    view->addSeparator();
    // The tabs of the focused side; the last items get the tabs' names as the menu opens.
    QMenu* tabs = view->addMenu(L(u"Karty"));
    // The menu and its action carry the same name, so a search by object name finds either.
    tabs->setObjectName(u"tabs"_qs);
    tabs->menuAction()->setObjectName(u"tabs"_qs);
    addItem(tabs, Command::newTab, QKeySequence(ctrl | Qt::Key_T));
    addItem(tabs, Command::closeTab, QKeySequence(ctrl | Qt::Key_W));
    tabs->addSeparator();
    QAction* next = addItem(tabs, Command::nextTab);
    next->setShortcuts({QKeySequence(ctrl | Qt::Key_Tab), QKeySequence(ctrl | Qt::Key_PageDown)});
    // The item was added without a key, and both shortcuts set above are passed on for display.
    showKeys(next, next->shortcuts());
    QAction* previous = addItem(tabs, Command::previousTab);
    previous->setShortcuts({QKeySequence(ctrl | shift | Qt::Key_Tab), QKeySequence(ctrl | Qt::Key_PageUp)});
    showKeys(previous, previous->shortcuts());
    tabs->addSeparator();
    for (int n = 1; n <= 9; ++n) {
        // The digit key codes are consecutive: n = 1 gives Alt+1 and n = 9 gives Alt+9.
        QAction* tab = addItem(tabs, Command::selectTab, QKeySequence(alt | (Qt::Key_0 + n)));
        tab->setText(L(u"Karta %@", n));
        // addItem() gave all nine items the same object name; the number makes them distinct, from
        // selectTab1 to selectTab9.
        tab->setObjectName(u"selectTab"_qs + QString::number(n));
        // All nine share one Command, so this zero-based index tells them apart: the item labelled
        // 1 carries 0, the one labelled 9 carries 8.
        tab->setProperty("commandArgument", n - 1);
    }

    QMenu* go = addMenu(bar, L(u"Přejít"));
    addItem(go, Command::goHome, QKeySequence(ctrl | shift | Qt::Key_H));
    addItem(go, Command::goComputer, QKeySequence(ctrl | shift | Qt::Key_C));
    go->addSeparator();
    addItem(go, Command::connectToServer, QKeySequence(ctrl | Qt::Key_K));
    addItem(go, Command::connectFTP, QKeySequence(ctrl | shift | Qt::Key_K));
    showKeys(addItem(go, Command::goUp, QKeySequence(ctrl | Qt::Key_Up)), {QKeySequence(Qt::Key_Backspace)});
    showKeys(addItem(go, Command::switchPanels), {QKeySequence(Qt::Key_Tab)});
    go->addSeparator();
    addItem(go, Command::goBack, QKeySequence(alt | Qt::Key_Left));
    addItem(go, Command::goForward, QKeySequence(alt | Qt::Key_Right));
    // Filled from the active panel's history as it opens.
    QMenu* recent = go->addMenu(L(u"Nedávné složky"));
    recent->setObjectName(u"recentPlaces"_qs);
    recent->menuAction()->setObjectName(u"recentPlaces"_qs);
    go->addSeparator();
    addItem(go, Command::editPath, QKeySequence(ctrl | Qt::Key_L));
    // Filled from the hotlist as it opens; its entries open in the command panel.
    QMenu* hotlist = go->addMenu(L(u"Oblíbené složky"));
    hotlist->setObjectName(u"hotlist"_qs);
    hotlist->menuAction()->setObjectName(u"hotlist"_qs);
    addItem(go, Command::addToHotlist, QKeySequence(ctrl | Qt::Key_D));
    addItem(go, Command::manageHotlist, QKeySequence(ctrl | shift | Qt::Key_D));

    QMenu* window = addMenu(bar, L(u"Okno"));
    addItem(window, Command::performMiniaturize, QKeySequence(ctrl | Qt::Key_M));
    addItem(window, Command::performZoom);
    window->addSeparator();
    addItem(window, Command::showJobs, QKeySequence(ctrl | Qt::Key_J));

    // Has to follow the last addMenu(): the list of actions is taken now, and a menu added later
    // would not be in it.
    assignMnemonics(bar->actions());
    return bar;
}

// Reached both from the menu item and from the main window's settingsRequested signal; both end at
// the same shared controller.
void AppDelegate::showSettings()
{
    SettingsWindowController::shared().showWindow();
}

void AppDelegate::showAbout()
{
    AboutWindowController::shared().showWindow();
}
