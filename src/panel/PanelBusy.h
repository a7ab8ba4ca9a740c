// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>
#include <optional>
#include <vector>

class BusyOverlayView;
class PanelTableView;
class QWidget;

/// A panel's busy state: a nesting level, the overlay that covers the panel (at once, or for a
/// listing only after a short delay, so that quick ones never show it), the keyboard focus
/// handed to the overlay and back, and what was typed or asked for while a quick listing ran,
/// carried out once it has ended.
class PanelBusy : public QObject
{
    Q_OBJECT
public:
    /// How long a listing runs before the overlay shows.
    static constexpr int overlayDelayMs = 150;
    enum class Overlay
    {
        now,
        afterDelay, ///< a listing: quick ones finish before the overlay would show
    };

    PanelBusy(QWidget* panel, BusyOverlayView* overlay, PanelTableView* table);

    /// Enters (or nests) the busy state with `message` on the overlay.
    void enter(const QString& message, Overlay shows);
    /// Leaves one level; the last leave hides the overlay, gives the focus back to the table if
    /// the overlay had it, and carries out what was held meanwhile.
    void leave();
    int level() const { return busyLevel; }
    /// Busy, with the overlay not shown yet: keys and commands are held, not refused.
    bool holdsKeys() const;
    /// A command that came while keys are held; it runs once the panel is idle again.
    void hold(std::function<void()> command);
    /// The overlay's text while it stays busy (a listing superseded by another).
    void setMessage(const QString& message);
    /// Progress on the overlay (ignored while not busy): the bar is hidden when `fraction` is
    /// absent; the detail line shows `detail`.
    void setProgress(std::optional<double> fraction, const QString& detail);

private:
    void reveal();

    QWidget* panel;
    BusyOverlayView* overlay;
    PanelTableView* table;
    int busyLevel = 0;
    QTimer revealTimer;
    std::vector<std::function<void()>> heldCommands;
};
