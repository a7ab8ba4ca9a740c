// SPDX-License-Identifier: GPL-3.0-or-later
#include "panel/PanelHeaderBar.h"

#include "core/Localization.h"
#include "widgets/PathBar.h"
#include "widgets/ThemeIcon.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

// Builds a two-row strip of tool buttons and turns each click into the commandRequested signal; no
// command is carried out here. The constructor fills both rows through two factory methods, which
// record every button with its command, so that later lookups and enabling go through that one
// list. The action buttons are also recorded with their full titles, from which each resize works
// out anew how much text the width allows. Activity is shown by a tint that is stored first and
// painted on the next repaint. The arrows can be set only once the copy and move buttons exist.
PanelHeaderBar::PanelHeaderBar(QWidget* parent) : QWidget(parent)
{
    setFixedHeight(62);
    auto* rows = new QVBoxLayout(this);
    rows->setContentsMargins(6, 3, 6, 3);
    rows->setSpacing(4);

    auto* navigation = new QHBoxLayout();
    navigation->setSpacing(2);
    navigation->addWidget(
        makeButton(QStringLiteral("go-home"), L(u"Domovská složka (Ctrl+Shift+H)"), Command::goHome));
    navigation->addWidget(
        makeButton(QStringLiteral("drive-harddisk"), L(u"Disky a síť (Ctrl+Shift+C)"), Command::goComputer));
    navigation->addWidget(makeButton(QStringLiteral("network-workgroup"),
                                     L(u"Připojit k serveru SMB (Ctrl+K)"), Command::connectToServer));
    QToolButton* ftp =
        makeButton(QStringLiteral("network-workgroup"),
                   L(u"Připojit k serveru FTP / FTP SSL / SFTP (Ctrl+Shift+K)"), Command::connectFTP);
    // This button has the same icon as the SMB one before it, so the text beside the icon tells
    // them apart; the width of 48 replaces the 28 that makeButton fixed, which has no room for
    // text.
    ftp->setText(QStringLiteral("FTP"));
    ftp->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    QFont ftpFont = ftp->font();
    ftpFont.setPixelSize(9);
    ftpFont.setBold(true);
    ftp->setFont(ftpFont);
    ftp->setFixedWidth(48);
    navigation->addWidget(ftp);
    navigation->addWidget(
        makeButton(QStringLiteral("go-up"), L(u"Nadřazená složka (Backspace)"), Command::goUp));
    navigation->addWidget(makeButton(QStringLiteral("folder-new"), L(u"Nová složka"), Command::newFolder));
    navigation->addWidget(makeButton(QStringLiteral("view-refresh"), L(u"Obnovit"), Command::refresh));
    navigation->addSpacing(10);
    pathControl = new PathBar(this);
    navigation->addWidget(pathControl, 1);
    rows->addLayout(navigation);

    auto* actions = new QHBoxLayout();
    actionRow = actions;
    actions->setSpacing(4);
    actions->addWidget(makeActionButton(L(u"Kopírovat [F5]"), QString(),
                                        L(u"Kopírovat vybrané do druhého panelu (F5)"),
                                        Command::copyToOtherPanel));
    actions->addWidget(makeActionButton(L(u"Přesunout [F6]"), QString(),
                                        L(u"Přesunout vybrané do druhého panelu (F6)"),
                                        Command::moveToOtherPanel));
    actions->addWidget(makeActionButton(L(u"Smazat [Del]"), QStringLiteral("user-trash"),
                                        L(u"Přesunout vybrané do koše (Del nebo Ctrl+Backspace)"),
                                        Command::moveSelectedToTrash));
    actions->addWidget(makeActionButton(L(u"Přejmenovat [F2]"), QStringLiteral("edit-rename"),
                                        L(u"Přejmenovat (F2)"), Command::renameSelected));
    actions->addWidget(makeActionButton(L(u"Sdílet"), QStringLiteral("document-send"), L(u"Sdílet vybrané"),
                                        Command::shareSelected));
    actions->addStretch(1);
    rows->addLayout(actions);
    // Comes after the action buttons are made, because setArrows looks up the copy and move
    // buttons and uses the result without a null check. It gives both an icon from the start, as
    // they were made with an empty icon name.
    setArrows(true);
}

// Makes an icon-only button for the navigation row. With no visible text, the tool tip also serves
// as the name that assistive tools read.
QToolButton* PanelHeaderBar::makeButton(const QString& iconName, const QString& toolTip, Command command)
{
    auto* button = new QToolButton(this);
    button->setIcon(themeIcon(iconName));
    button->setIconSize(QSize(16, 16));
    button->setToolTip(toolTip);
    button->setAccessibleName(toolTip);
    button->setAutoRaise(true); // the border shows only while the mouse is inside
    // A click leaves the keyboard focus where it was, so key presses keep going to the widget that
    // had it.
    button->setFocusPolicy(Qt::NoFocus);
    button->setFixedWidth(28);
    button->setEnabled(Commands::isAvailable(command));
    connect(button, &QToolButton::clicked, this, [this, command] { Q_EMIT commandRequested(command); });
    buttons.append({command, button});
    return button;
}

QToolButton* PanelHeaderBar::makeActionButton(const QString& title, const QString& iconName,
                                              const QString& toolTip, Command command)
{
    auto* button = new QToolButton(this);
    button->setText(title);
    button->setToolTip(toolTip);
    button->setAccessibleName(title);
    // The full title is kept apart from the button, because fitActionTitles overwrites the
    // button's text and could not restore it otherwise.
    actionTitles.append({button, title});
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::NoFocus);
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setIconSize(QSize(14, 14));
    if (!iconName.isEmpty())
        button->setIcon(themeIcon(iconName));
    QFont font = button->font();
    font.setPixelSize(11);
    button->setFont(font);
    // Preferred lets the layout squeeze the button below its size hint, down to the minimum width
    // set next.
    button->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // The row asks for no width of its own: a narrow panel shortens the titles instead.
    button->setMinimumWidth(24);
    // Action buttons start disabled and stay so until updateButtons is first called, unlike those
    // of makeButton, which start as Commands::isAvailable says.
    button->setEnabled(false);
    connect(button, &QToolButton::clicked, this, [this, command] { Q_EMIT commandRequested(command); });
    buttons.append({command, button});
    return button;
}

QAbstractButton* PanelHeaderBar::button(Command command) const
{
    for (const auto& [c, b] : buttons)
        if (c == command)
            return b;
    return nullptr;
}

// Replaces every button's state, including the one makeButton took from Commands::isAvailable, so
// `isEnabled` has to give a full answer for each command. It must hold a callable, since calling
// an empty std::function throws.
void PanelHeaderBar::updateButtons(const std::function<bool(Command)>& isEnabled)
{
    for (const auto& [command, b] : buttons)
        b->setEnabled(isEnabled(command));
}

void PanelHeaderBar::setArrows(bool otherPanelIsOnRight)
{
    // The arrow is the button's icon, before its own title as on every other button: after
    // the title it would read as a separator pointing at the next button.
    for (Command command : {Command::copyToOtherPanel, Command::moveToOtherPanel})
        button(command)->setIcon(
            themeIcon(otherPanelIsOnRight ? QStringLiteral("go-next") : QStringLiteral("go-previous")));
}

void PanelHeaderBar::setActiveTint(bool active)
{
    // A fully transparent colour stands for "not active": paintEvent tests the alpha and then
    // draws nothing.
    tint = Qt::transparent;
    if (active) {
        tint = palette().color(QPalette::Highlight);
        tint.setAlphaF(0.18f);
    }
    update();
}

void PanelHeaderBar::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    fitActionTitles();
}

void PanelHeaderBar::fitActionTitles()
{
    // A resize can be handled only once the action row is built; the empty check also keeps the
    // count of gaps below from becoming -1.
    if (actionTitles.isEmpty() || !actionRow)
        return;
    // The room left for the buttons themselves. With five buttons, side margins of 6 and a spacing
    // of 4, a bar 400 wide leaves 400 - 12 - 16 = 372.
    const QMargins margins = layout()->contentsMargins();
    const int available =
        width() - margins.left() - margins.right() - actionRow->spacing() * int(actionTitles.size() - 1);
    // Adds up the size hints as they are now, so it has to be called again after each change of
    // text or style.
    auto needed = [&] {
        int sum = 0;
        for (const auto& [b, title] : actionTitles)
            sum += b->sizeHint().width();
        return sum;
    };
    // Starts from the full form each time. Shortened titles would give smaller hints, and a panel
    // made wider would never get its full titles back.
    for (const auto& [b, title] : actionTitles) {
        b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        b->setText(title);
    }
    if (needed() <= available)
        return;
    // The keys go first: the tool tips name them.
    for (const auto& [b, title] : actionTitles)
        b->setText(title.section(QStringLiteral(" ["), 0, 0));
    if (needed() <= available)
        return;
    // A cut title ("C…") says nothing; the icons alone do, with the titles in their tool tips.
    for (const auto& [b, title] : actionTitles)
        b->setToolButtonStyle(Qt::ToolButtonIconOnly);
}

void PanelHeaderBar::paintEvent(QPaintEvent*)
{
    if (tint.alpha() == 0)
        return;
    // The tint is translucent and goes over the background already drawn; the child buttons and
    // the path bar paint themselves on top of it.
    QPainter(this).fillRect(rect(), tint);
}
