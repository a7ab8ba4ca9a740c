// SPDX-License-Identifier: GPL-3.0-or-later
#include "panel/PanelBusy.h"

#include "panel/FilePanelView.h"
#include "panel/PanelTableView.h"
#include "widgets/BusyOverlayView.h"

#include <QWidget>

PanelBusy::PanelBusy(QWidget* panel, BusyOverlayView* overlay, PanelTableView* table)
    : QObject(panel), panel(panel), overlay(overlay), table(table)
{
    revealTimer.setSingleShot(true);
    revealTimer.setInterval(overlayDelayMs);
    connect(&revealTimer, &QTimer::timeout, this, &PanelBusy::reveal);
}

void PanelBusy::enter(const QString& message, Overlay shows)
{
    overlay->setMessage(message);
    ++busyLevel;
    if (!overlay->isHidden())
        return;
    if (shows == Overlay::now)
        reveal();
    else if (!revealTimer.isActive())
        revealTimer.start();
}

void PanelBusy::leave()
{
    if (busyLevel < 1)
        return;
    if (--busyLevel > 0)
        return;
    revealTimer.stop();
    if (!overlay->isHidden()) {
        overlay->stopSpinner();
        // Give the focus back before hiding, or Qt would pass it to the next widget in the chain.
        if (panel->window()->focusWidget() == overlay)
            table->setFocus(Qt::OtherFocusReason);
        overlay->hide();
    }
    // Keys typed while a quick listing ran act now, on what it listed.
    table->replayHeldKeys();
    for (std::function<void()>& command : heldCommands)
        QMetaObject::invokeMethod(panel, std::move(command), Qt::QueuedConnection);
    heldCommands.clear();
}

void PanelBusy::reveal()
{
    revealTimer.stop();
    if (busyLevel == 0 || !overlay->isHidden())
        return;
    overlay->setGeometry(panel->rect());
    overlay->raise();
    overlay->show();
    overlay->startSpinner();
    overlay->resetProgress();
    // Keys typed on the busy panel must reach the overlay, which beeps.
    QWidget* focus = panel->window()->focusWidget();
    if (focus && (focus == panel || panel->isAncestorOf(focus)))
        overlay->setFocus(Qt::OtherFocusReason);
    // Shown before the caller goes on with its work.
    if (panel->isVisible())
        panel->repaint();
}

bool PanelBusy::holdsKeys() const
{
    return busyLevel > 0 && overlay->isHidden();
}

void PanelBusy::hold(std::function<void()> command)
{
    heldCommands.push_back(std::move(command));
}

void PanelBusy::setMessage(const QString& message)
{
    overlay->setMessage(message);
}

void PanelBusy::setProgress(std::optional<double> fraction, const QString& detail)
{
    if (busyLevel == 0)
        return;
    overlay->setFraction(fraction);
    overlay->setDetail(detail);
}
