// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/AppDelegate.h"

#include "app/MainWindowController.h"
#include "core/Localization.h"

#include <QAction>
#include <QApplication>
#include <QMenuBar>

namespace {

// The product name is the same in every language.
const QString productName = u"Tandro"_qs;

QAction* addItem(QMenu* menu, const QString& title, const char* action, const QKeySequence& key = {})
{
    auto* item = menu->addAction(title);
    item->setObjectName(QString::fromLatin1(action));
    item->setShortcut(key);
    item->setMenuRole(QAction::NoRole);
    return item;
}

QMenu* addMenu(QMenuBar* bar, const QString& title)
{
    auto* menu = bar->addMenu(title);
    menu->setTitle(title);
    return menu;
}

} // namespace

AppDelegate::AppDelegate() = default;

AppDelegate::~AppDelegate() = default;

void AppDelegate::applicationDidFinishLaunching()
{
    // The menu is the first text through L: it fixes the language of the whole process.
    QMenuBar* menuBar = buildMainMenu();
    controller = std::make_unique<MainWindowController>();
    controller->installMainMenu(menuBar);
    connect(controller.get(), &MainWindowController::settingsRequested, this, &AppDelegate::showSettings);
    controller->show();
    // The window must be on screen so the split view has its real width for the ratio.
    controller->restoreLayout();
    controller->raise();
    controller->activateWindow();
}

QMenuBar* AppDelegate::buildMainMenu()
{
    auto* bar = new QMenuBar;
    bar->setObjectName(u"mainMenu"_qs);
    const auto ctrl = Qt::CTRL;
    const auto shift = Qt::SHIFT;
    const auto alt = Qt::ALT;

    // Linux has no "Hide Others" and "Show All"; Hide minimises the main window.
    QMenu* app = addMenu(bar, productName);
    connect(addItem(app, L(u"O aplikaci %@", productName), "showAbout"), &QAction::triggered, this,
            &AppDelegate::showAbout);
    connect(addItem(app, L(u"Nastavení…"), "showSettings", QKeySequence(ctrl | Qt::Key_Comma)),
            &QAction::triggered, this, &AppDelegate::showSettings);
    app->addSeparator();
    addItem(app, L(u"Skrýt %@", productName), "hide", QKeySequence(ctrl | Qt::Key_H));
    app->addSeparator();
    connect(addItem(app, L(u"Ukončit %@", productName), "terminate", QKeySequence(ctrl | Qt::Key_Q)),
            &QAction::triggered, qApp, &QCoreApplication::quit, Qt::QueuedConnection);

    QMenu* file = addMenu(bar, L(u"Soubor"));
    addItem(file, L(u"Nová složka"), "newFolder", QKeySequence(ctrl | shift | Qt::Key_N));
    addItem(file, L(u"Kopírovat do druhého panelu"), "copyToOtherPanel", QKeySequence(Qt::Key_F5));
    addItem(file, L(u"Přesunout do druhého panelu"), "moveToOtherPanel", QKeySequence(Qt::Key_F6));
    addItem(file, L(u"Sdílet…"), "shareSelected");
    file->addSeparator();
    addItem(file, L(u"Přejmenovat"), "renameSelected");
    addItem(file, L(u"Přesunout do koše"), "moveSelectedToTrash", QKeySequence(ctrl | Qt::Key_Backspace));
    file->addSeparator();
    addItem(file, L(u"Zobrazit ve správci souborů"), "revealInFinder", QKeySequence(ctrl | alt | Qt::Key_R));
    addItem(file, L(u"Rychlý náhled"), "quickLook", QKeySequence(ctrl | Qt::Key_Y));
    file->addSeparator();
    addItem(file, L(u"Zavřít okno"), "performClose", QKeySequence(ctrl | Qt::Key_W));

    QMenu* edit = addMenu(bar, L(u"Úpravy"));
    addItem(edit, L(u"Zpět"), "undo", QKeySequence(ctrl | Qt::Key_Z));
    addItem(edit, L(u"Znovu"), "redo", QKeySequence(ctrl | shift | Qt::Key_Z));
    edit->addSeparator();
    addItem(edit, L(u"Vyjmout"), "cut", QKeySequence(ctrl | Qt::Key_X));
    addItem(edit, L(u"Kopírovat"), "copy", QKeySequence(ctrl | Qt::Key_C));
    addItem(edit, L(u"Vložit"), "paste", QKeySequence(ctrl | Qt::Key_V));
    addItem(edit, L(u"Vybrat vše"), "selectAll", QKeySequence(ctrl | Qt::Key_A));

    QMenu* view = addMenu(bar, L(u"Zobrazení"));
    addItem(view, L(u"Prohodit panely"), "swapPanels", QKeySequence(ctrl | Qt::Key_U));
    addItem(view, L(u"Vyrovnat šířku panelů"), "equalizePanels", QKeySequence(ctrl | Qt::Key_Equal));
    view->addSeparator();
    addItem(view, L(u"Zobrazit skryté soubory"), "toggleHiddenFiles",
            QKeySequence(ctrl | shift | Qt::Key_Period))
        ->setCheckable(true);
    addItem(view, L(u"Obnovit"), "refresh", QKeySequence(ctrl | Qt::Key_R));

    QMenu* go = addMenu(bar, L(u"Přejít"));
    addItem(go, L(u"Domovská složka"), "goHome", QKeySequence(ctrl | shift | Qt::Key_H));
    addItem(go, L(u"Disky a síť"), "goComputer", QKeySequence(ctrl | shift | Qt::Key_C));
    go->addSeparator();
    addItem(go, L(u"Připojit k serveru SMB…"), "connectToServer", QKeySequence(ctrl | Qt::Key_K));
    addItem(go, L(u"Připojit k serveru FTP / SFTP…"), "connectFTP", QKeySequence(ctrl | shift | Qt::Key_K));
    addItem(go, L(u"Nadřazená složka"), "goUp", QKeySequence(ctrl | Qt::Key_Up));

    QMenu* window = addMenu(bar, L(u"Okno"));
    addItem(window, L(u"Minimalizovat"), "performMiniaturize", QKeySequence(ctrl | Qt::Key_M));
    addItem(window, L(u"Zvětšit"), "performZoom");

    return bar;
}

void AppDelegate::showSettings()
{
    // The Settings window is not part of the program yet; the item is there and does nothing.
}

void AppDelegate::showAbout()
{
    // The About window is not part of the program yet; the item is there and does nothing.
}
