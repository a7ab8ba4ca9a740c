// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "panel/Command.h"

#include <QWidget>

#include <functional>

class PathBar;
class QAbstractButton;
class QHBoxLayout;
class QToolButton;

/// The strip above a panel's table: the navigation buttons and the path bar, then the action
/// buttons with the transfer arrows. Its background shows whether the panel is active. Every
/// button carries a Command, which the bar reports; the panel decides what happens.
class PanelHeaderBar : public QWidget
{
    Q_OBJECT
public:
    explicit PanelHeaderBar(QWidget* parent = nullptr);

    PathBar* pathBar() const { return pathControl; }
    /// The button of a command, or null when the bar has none.
    QAbstractButton* button(Command command) const;

    /// Enables each button as `isEnabled` says for its command.
    void updateButtons(const std::function<bool(Command)>& isEnabled);
    /// The copy and move buttons' arrows, before their titles: pointing right when the other
    /// panel is on the right, left otherwise.
    void setArrows(bool otherPanelIsOnRight);
    /// The accent tint of the active panel, or none.
    void setActiveTint(bool active);

Q_SIGNALS:
    void commandRequested(Command command);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    /// Shortens the action buttons' titles to the width there is: first without their keys,
    /// then cut with "…"; in full again when there is room.
    void fitActionTitles();

    QToolButton* makeButton(const QString& iconName, const QString& toolTip, Command command);
    QToolButton* makeActionButton(const QString& title, const QString& iconName, const QString& toolTip,
                                  Command command);

    PathBar* pathControl = nullptr;
    QList<std::pair<Command, QToolButton*>> buttons;
    QList<std::pair<QToolButton*, QString>> actionTitles;
    QHBoxLayout* actionRow = nullptr;
    QColor tint = Qt::transparent;
};
