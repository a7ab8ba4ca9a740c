// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/MainWindowController.h"

#include "app/PanelSplitView.h"
#include "app/StatusBarView.h"
#include "core/Localization.h"
#include "core/Preferences.h"
#include "core/SettingsNotifier.h"
#include "panel/FilePanelView.h"
#include "panel/PanelTableView.h"
#include "panel/ThemeIcon.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QLayout>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

double clampedRatio(double ratio)
{
    return std::clamp(ratio, 0.1, 0.9);
}

bool isBusy(const FilePanelView* panel)
{
    return panel->busyCount() > 0;
}

} // namespace

// The icons live in the widgets library's resources; a static library's resources are
// only linked in when something names them.
static void initResources()
{
    Q_INIT_RESOURCE(tandro);
}

MainWindowController::MainWindowController()
    : splitView((initResources(), new PanelSplitView)), statusBar(new StatusBarView),
      panelA(new FilePanelView(u"panelA"_qs)), panelB(new FilePanelView(u"panelB"_qs))
{
    panelA->setObjectName(u"panelA"_qs);
    panelB->setObjectName(u"panelB"_qs);
    // The frame is stored whenever it changes, a moment after the last move or resize.
    geometrySaver.setSingleShot(true);
    geometrySaver.setInterval(400);
    connect(&geometrySaver, &QTimer::timeout, this,
            [this] { Preferences::setMainWindowGeometry(saveGeometry()); });
    setObjectName(u"MainWindow"_qs);
    setWindowTitle(u"Tandro"_qs);
    setWindowIcon(QIcon(u":/icons/tandro.svg"_qs));
    resize(1200, 720);
    setMinimumSize(700, 400);

    active = panelA;
    connect(&SettingsNotifier::instance(), &SettingsNotifier::tandroSettingsChanged, this,
            &MainWindowController::settingsChanged);

    buildContent();
    buildToolbar();

    // Centred first; a stored frame, when there is one, replaces position and size.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame(QPoint(), size());
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
    const QByteArray geometry = Preferences::mainWindowGeometry();
    if (!geometry.isEmpty())
        restoreGeometry(geometry);
}

MainWindowController::~MainWindowController()
{
    // The panels outlive nothing here, but their delegate pointer must not dangle meanwhile.
    panelA->setDelegate(nullptr);
    panelB->setDelegate(nullptr);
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
    FilePanelView* left = swapped ? panelB : panelA;
    FilePanelView* right = swapped ? panelA : panelB;
    const bool showHidden = Preferences::showHidden();
    for (FilePanelView* panel : {left, right}) {
        panel->setDelegate(this);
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

    auto* flexibleSpace = new QWidget(mainToolbar);
    flexibleSpace->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    mainToolbar->addWidget(flexibleSpace);

    struct Item
    {
        const char* identifier;
        QString label;
        QString toolTip;
        const char* icon;
        void (MainWindowController::*action)();
    };
    const Item items[] = {
        {"toggleHidden", L(u"Skryté soubory"), L(u"Zobrazit / skrýt skryté soubory (Ctrl+Shift+.)"),
         "view-visible", &MainWindowController::toggleHiddenFiles},
        {"swapPanels", L(u"Prohodit panely"), L(u"Prohodit levý a pravý panel (Ctrl+U)"),
         "object-flip-horizontal", &MainWindowController::swapPanels},
        {"settings", L(u"Nastavení"), L(u"Nastavení (Ctrl+,)"), "preferences-system",
         &MainWindowController::showSettings},
    };
    for (const Item& item : items) {
        QAction* action = mainToolbar->addAction(themeIcon(QString::fromLatin1(item.icon)), item.label);
        action->setObjectName(QString::fromLatin1(item.identifier));
        action->setToolTip(item.toolTip);
        action->setIconText(item.label);
        connect(action, &QAction::triggered, this, item.action);
        if (auto* button = qobject_cast<QToolButton*>(mainToolbar->widgetForAction(action))) {
            button->setAccessibleName(item.label);
            button->setFocusPolicy(Qt::NoFocus);
            button->setAutoRaise(false); // bordered, as a button the user can find
        }
    }
    addToolBar(Qt::TopToolBarArea, mainToolbar);
}

// ---- Layout -----------------------------------------------------------------------------------

void MainWindowController::restoreLayout()
{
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

QList<FilePanelView*> MainWindowController::orderedPanels() const
{
    QList<FilePanelView*> panels;
    for (int i = 0; i < splitView->count(); ++i) {
        if (auto* panel = qobject_cast<FilePanelView*>(splitView->widget(i)))
            panels.append(panel);
    }
    return panels;
}

void MainWindowController::setActive(FilePanelView* panel)
{
    active = panel;
    for (FilePanelView* each : {panelA, panelB})
        each->setActive(each == panel);
}

void MainWindowController::updateStatus()
{
    const QList<FilePanelView*> panels = orderedPanels();
    if (panels.size() != 2)
        return;
    FilePanelView* left = panels[0];
    FilePanelView* right = panels[1];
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
    const int column = left->width() + splitView->dividerThickness() + 10;
    statusBar->setRightLeading(column);
    statusBar->setRightPathLeading(column);
}

void MainWindowController::putDivider(double ratio)
{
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
        Preferences::setSplitRatio(double(panels[0]->width()) / available);
    const int column = panels[0]->width() + splitView->dividerThickness() + 10;
    statusBar->setRightLeading(column);
    statusBar->setRightPathLeading(column);
}

void MainWindowController::linkKeyLoop()
{
    const QList<FilePanelView*> panels = orderedPanels();
    if (panels.size() == 2)
        QWidget::setTabOrder(panels[0]->tableView(), panels[1]->tableView());
}

// ---- Commands ---------------------------------------------------------------------------------

void MainWindowController::swapPanels()
{
    const QList<FilePanelView*> panels = orderedPanels();
    if (panels.size() != 2)
        return;
    const int available = splitView->availableWidth();
    const double ratio = available > 0 ? double(panels[1]->width()) / available : 0.5;
    splitView->setPanels(panels[1], panels[0]);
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
    splitViewDidResizeSubviews(true);
    updateStatus();
}

void MainWindowController::toggleHiddenFiles()
{
    const bool show = !Preferences::showHidden();
    Preferences::setShowHidden(show);
    for (FilePanelView* panel : {panelA, panelB})
        panel->setShowHidden(show);
    if (showHiddenItem)
        showHiddenItem->setChecked(show);
    updateStatus();
}

void MainWindowController::settingsChanged()
{
    const bool show = Preferences::showHidden();
    for (FilePanelView* panel : {panelA, panelB}) {
        // Listing again also when the flag stays, so dates follow a new format; a changed
        // flag lists the panel itself, once.
        if (panel->showHidden() != show)
            panel->setShowHidden(show);
        else
            reloadInPlace(panel);
    }
    if (showHiddenItem)
        showHiddenItem->setChecked(show);
    updateStatus();
}

void MainWindowController::reloadInPlace(FilePanelView* panel)
{
    if (panel->isComputerView())
        panel->showComputer();
    else
        panel->load(panel->currentURL());
}

FilePanelView* MainWindowController::commandPanel() const
{
    // The focused panel answers first, as the platform's responder chain would have it.
    const QWidget* focus = focusWidget();
    for (FilePanelView* panel : {panelA, panelB}) {
        if (focus && panel->isAncestorOf(focus))
            return panel;
    }
    return active;
}

void MainWindowController::refresh()
{
    FilePanelView* panel = commandPanel();
    if (!isBusy(panel))
        reloadInPlace(panel);
}

void MainWindowController::goHome()
{
    FilePanelView* panel = commandPanel();
    if (isBusy(panel))
        return;
    panel->load(QUrl::fromLocalFile(QDir::cleanPath(QDir::homePath())), QSet<QString>());
    panel->tableView()->setFocus(Qt::OtherFocusReason);
}

void MainWindowController::goComputer()
{
    commandPanel()->goComputer();
}

void MainWindowController::goUp()
{
    commandPanel()->goUp();
}

void MainWindowController::newFolder()
{
    commandPanel()->newFolder();
}

void MainWindowController::connectToServer()
{
    FilePanelView* panel = commandPanel();
    if (!isBusy(panel))
        panel->connectToServer();
}

void MainWindowController::connectFTP()
{
    FilePanelView* panel = commandPanel();
    if (!isBusy(panel))
        panel->connectFTP();
}

void MainWindowController::renameSelected()
{
    FilePanelView* panel = commandPanel();
    if (!isBusy(panel) && !panel->isComputerView())
        panel->renameSelected();
}

void MainWindowController::revealInFinder()
{
    commandPanel()->revealInFinder();
}

void MainWindowController::quickLook()
{
    commandPanel()->quickLook();
}

void MainWindowController::copyToOtherPanel()
{
    FilePanelView* panel = commandPanel();
    if (!isBusy(panel))
        panel->copyToOtherPanel();
}

void MainWindowController::moveToOtherPanel()
{
    FilePanelView* panel = commandPanel();
    if (!isBusy(panel))
        panel->moveToOtherPanel();
}

void MainWindowController::moveSelectedToTrash()
{
    commandPanel()->moveSelectedToTrash();
}

void MainWindowController::shareSelected()
{
    commandPanel()->shareSelected();
}

void MainWindowController::showSettings()
{
    Q_EMIT settingsRequested();
}

// ---- Menu -------------------------------------------------------------------------------------

const QHash<QString, MainWindowController::Command>& MainWindowController::commands()
{
    using C = MainWindowController;
    static const QHash<QString, Command> table = {
        {u"hide"_qs, &C::hideWindow},
        {u"newFolder"_qs, &C::newFolder},
        {u"copyToOtherPanel"_qs, &C::copyToOtherPanel},
        {u"moveToOtherPanel"_qs, &C::moveToOtherPanel},
        {u"shareSelected"_qs, &C::shareSelected},
        {u"renameSelected"_qs, &C::renameSelected},
        {u"moveSelectedToTrash"_qs, &C::moveSelectedToTrash},
        {u"revealInFinder"_qs, &C::revealInFinder},
        {u"quickLook"_qs, &C::quickLook},
        {u"performClose"_qs, &C::performClose},
        {u"undo"_qs, &C::undo},
        {u"redo"_qs, &C::redo},
        {u"cut"_qs, &C::cut},
        {u"copy"_qs, &C::copy},
        {u"paste"_qs, &C::paste},
        {u"selectAll"_qs, &C::selectAll},
        {u"swapPanels"_qs, &C::swapPanels},
        {u"equalizePanels"_qs, &C::equalizePanels},
        {u"toggleHiddenFiles"_qs, &C::toggleHiddenFiles},
        {u"refresh"_qs, &C::refresh},
        {u"goHome"_qs, &C::goHome},
        {u"goComputer"_qs, &C::goComputer},
        {u"connectToServer"_qs, &C::connectToServer},
        {u"connectFTP"_qs, &C::connectFTP},
        {u"goUp"_qs, &C::goUp},
        {u"performMiniaturize"_qs, &C::performMiniaturize},
        {u"performZoom"_qs, &C::performZoom},
    };
    return table;
}

void MainWindowController::installMainMenu(QMenuBar* menuBar)
{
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
            const auto command = commands().constFind(item->objectName());
            if (command == commands().constEnd())
                continue;
            if (item->objectName() == u"toggleHiddenFiles")
                showHiddenItem = item;
            connect(item, &QAction::triggered, this, [this, item, action = command.value()] {
                if (validateMenuItem(item))
                    (this->*action)();
            });
        }
    }
    if (showHiddenItem)
        showHiddenItem->setChecked(Preferences::showHidden());
}

bool MainWindowController::validateMenuItem(QAction* item)
{
    const QString action = item->objectName();
    if (action == u"toggleHiddenFiles") {
        item->setChecked(Preferences::showHidden());
        return true;
    }
    static const QStringList panelDecides = {u"moveSelectedToTrash"_qs, u"renameSelected"_qs,
                                             u"copyToOtherPanel"_qs, u"moveToOtherPanel"_qs,
                                             u"shareSelected"_qs};
    if (panelDecides.contains(action))
        return commandPanel()->validateCommand(action);
    static const QHash<QString, const char*> editSlots = {
        {u"undo"_qs, "undo()"}, {u"redo"_qs, "redo()"},   {u"cut"_qs, "cut()"},
        {u"copy"_qs, "copy()"}, {u"paste"_qs, "paste()"}, {u"selectAll"_qs, "selectAll()"},
    };
    if (const auto slot = editSlots.constFind(action); slot != editSlots.constEnd())
        return focusAnswers(slot.value());
    return true;
}

void MainWindowController::hideWindow()
{
    showMinimized();
}

void MainWindowController::performClose()
{
    close();
}

void MainWindowController::performMiniaturize()
{
    showMinimized();
}

void MainWindowController::performZoom()
{
    if (isMaximized())
        showNormal();
    else
        showMaximized();
}

bool MainWindowController::focusAnswers(const char* slot) const
{
    const QWidget* focus = focusWidget();
    return focus && focus->metaObject()->indexOfMethod(slot) >= 0;
}

void MainWindowController::sendToFocus(const char* slot)
{
    QWidget* focus = focusWidget();
    if (!focus || !focusAnswers(slot))
        return;
    QByteArray name(slot);
    name.chop(2); // "()"
    QMetaObject::invokeMethod(focus, name.constData());
}

void MainWindowController::undo()
{
    sendToFocus("undo()");
}
void MainWindowController::redo()
{
    sendToFocus("redo()");
}
void MainWindowController::cut()
{
    sendToFocus("cut()");
}
void MainWindowController::copy()
{
    sendToFocus("copy()");
}
void MainWindowController::paste()
{
    sendToFocus("paste()");
}
void MainWindowController::selectAll()
{
    sendToFocus("selectAll()");
}

// ---- Panel callbacks --------------------------------------------------------------------------

void MainWindowController::filePanelDidBecomeActive(FilePanelView* panel)
{
    setActive(panel);
}

void MainWindowController::filePanelDidChangeState(FilePanelView*)
{
    updateStatus();
}

FilePanelView* MainWindowController::otherPanel(FilePanelView* panel)
{
    return panel == panelA ? panelB : panelA;
}

void MainWindowController::filePanelDidModifyFiles(FilePanelView* panel)
{
    reloadInPlace(otherPanel(panel));
    updateStatus();
}

void MainWindowController::filePanelSetOtherPanelProgress(FilePanelView* panel,
                                                          std::optional<double> fraction,
                                                          const QString& detail)
{
    FilePanelView* other = otherPanel(panel);
    if (isBusy(other))
        other->setProgress(fraction, detail);
}

void MainWindowController::filePanelRequestsFocusSwitch(FilePanelView* panel)
{
    otherPanel(panel)->tableView()->setFocus(Qt::TabFocusReason);
}

// ---- Window -----------------------------------------------------------------------------------

void MainWindowController::moveEvent(QMoveEvent* event)
{
    QMainWindow::moveEvent(event);
    geometrySaver.start();
}

void MainWindowController::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    geometrySaver.start();
}

void MainWindowController::closeEvent(QCloseEvent* event)
{
    geometrySaver.stop();
    Preferences::setMainWindowGeometry(saveGeometry());
    QMainWindow::closeEvent(event);
}
