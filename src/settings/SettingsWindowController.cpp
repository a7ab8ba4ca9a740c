// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/SettingsWindowController.h"

#include "core/Localization.h"
#include "settings/AboutSettingsViewController.h"
#include "settings/AnnouncedSettingsPanes.h"
#include "settings/GeneralSettingsViewController.h"
#include "settings/LanguageSettingsViewController.h"
#include "widgets/ThemeIcon.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QProcess>
#include <QPropertyAnimation>
#include <QStackedWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

// Runs the settings window as a row of checkable toolbar actions over a stack of panes. The
// constructor adds the panes through addTab(), which gives the pane list, the stack and the action
// group the same order, so one index addresses all three. A click on a tab ends in selectTab(),
// which checks the action, switches the stack and, in a visible window, fades the pane in.
// relaunch() stands apart from the window: it starts a process and queues the end of this one.
SettingsWindowController& SettingsWindowController::shared()
{
    // Kept for the rest of the process, like the window it is.
    static SettingsWindowController* const controller = new SettingsWindowController;
    return *controller;
}

SettingsWindowController::SettingsWindowController()
{
    setObjectName(QStringLiteral("SettingsWindow"));
    setWindowTitle(L(u"Nastavení"));
    setWindowIcon(appIcon());

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    tabs = new QToolBar(this);
    tabs->setObjectName(QStringLiteral("SettingsTabs"));
    tabs->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    tabs->setIconSize(QSize(24, 24));
    tabs->setMovable(false);
    tabs->setFloatable(false);
    tabs->setContextMenuPolicy(Qt::PreventContextMenu);
    tabGroup = new QActionGroup(this);
    tabGroup->setExclusive(true);
    layout->addWidget(tabs);

    stack = new QStackedWidget(this);
    layout->addWidget(stack, 1);

    addTab(new LanguageSettingsViewController, L(u"Jazyk a lokalita"),
           QStringLiteral("preferences-desktop-locale"));
    addTab(new GeneralSettingsViewController, L(u"Aplikace"), QStringLiteral("preferences-system"));
    addTab(new UpdatesSettingsViewController, L(u"Aktualizace"), QStringLiteral("system-software-update"));
    addTab(new SyncSettingsViewController, L(u"Synchronizace"), QStringLiteral("emblem-synchronizing"));
    addTab(new AboutSettingsViewController, L(u"O aplikaci"), QStringLiteral("help-about"));
    // The window is still hidden here, so the first tab is checked without a fade and its pane is
    // built when the window is first shown.
    selectTab(0);

    // The tabs stand in the middle of their bar.
    auto* leading = new QWidget(tabs);
    leading->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // The spacers go into the toolbar but not into tabGroup; selectTab() looks its action up in
    // the group, so they do not shift the tab indices.
    tabs->insertWidget(tabs->actions().value(0), leading);
    auto* trailing = new QWidget(tabs);
    trailing->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    tabs->addWidget(trailing);

    // Content 640 × 520: the tabs and a pane.
    setUpAuxiliaryWindow(this, QSize(640, 520));
}

void SettingsWindowController::addTab(SettingsPane* pane, const QString& label, const QString& icon)
{
    // Taken before the append, so it is the position the pane is about to get: 0 for the first, 4
    // for the fifth.
    const int index = static_cast<int>(paneList.size());
    paneList.append(pane);
    // The stack becomes the pane's parent and deletes it; paneList just points to it.
    stack->addWidget(pane);
    QAction* tab = tabs->addAction(tabIcon(icon), label);
    // The button would read the "&" of "Language & Region" as a shortcut mark and drop it.
    tab->setIconText(QString(label).replace(u'&', QStringLiteral("&&")));
    tab->setCheckable(true);
    tab->setObjectName(pane->metaObject()->className());
    tabGroup->addAction(tab);
    if (auto* button = qobject_cast<QToolButton*>(tabs->widgetForAction(tab))) {
        button->setAccessibleName(label);
        button->setAutoRaise(true);
    }
    connect(tab, &QAction::triggered, this, [this, index] { selectTab(index); });
}

QIcon SettingsWindowController::tabIcon(const QString& themeName)
{
    return QIcon::hasThemeIcon(themeName) ? QIcon::fromTheme(themeName)
                                          : themeIcon(QStringLiteral("emblem-default"));
}

int SettingsWindowController::selectedTab() const
{
    return stack->currentIndex();
}

void SettingsWindowController::selectTab(int index)
{
    if (index < 0 || index >= paneList.size())
        return;
    const QList<QAction*> tabActions = tabGroup->actions();
    tabActions.at(index)->setChecked(true);
    // While the window is hidden the current pane is not visible either, so this return applies
    // just to a tab reselected on screen, which would otherwise fade again.
    if (stack->currentIndex() == index && stack->currentWidget()->isVisible())
        return;
    SettingsPane* pane = paneList.at(index);
    stack->setCurrentIndex(index);
    if (!isVisible())
        return;
    // The new pane fades in.
    auto* fade = new QGraphicsOpacityEffect(pane);
    // The pane takes ownership of the effect and deletes the one it had, so a fade still running
    // from an earlier selection loses its target.
    pane->setGraphicsEffect(fade);
    auto* animation = new QPropertyAnimation(fade, "opacity", pane);
    animation->setDuration(150);
    animation->setStartValue(0.0);
    animation->setEndValue(1.0);
    // Clearing the effect deletes it and lets the pane paint directly again.
    connect(animation, &QPropertyAnimation::finished, pane, [pane] { pane->setGraphicsEffect(nullptr); });
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void SettingsWindowController::showWindow()
{
    show();
    raise();
    activateWindow();
}

void SettingsWindowController::relaunch()
{
    // The new instance gets the path of the running executable and none of this one's arguments.
    relaunch(QCoreApplication::applicationFilePath(), {});
}

bool SettingsWindowController::relaunch(const QString& program, const QStringList& arguments)
{
    const bool started = QProcess::startDetached(program, arguments);
    // Ends this instance from the event loop, after the click that asked for it.
    QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
    return started;
}
