// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QEvent>
#include <QPointer>
#include <QTableView>

#include <memory>
#include <vector>

class FilePanelView;

/// A panel's table: Qt's table view with the panel's keys, its right-click selection rule and
/// the report that it took the focus.
class PanelTableView : public QTableView
{
    Q_OBJECT
public:
    explicit PanelTableView(FilePanelView* panel);
    FilePanelView* panel() const { return owner; }
    /// The keys typed while the panel waited for a listing, handled now, in order.
    void replayHeldKeys();

protected:
    bool event(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    /// Keeps a key typed while the panel is busy without its overlay (a quick listing).
    bool holdWhileBusy(QKeyEvent* event);

    QPointer<FilePanelView> owner;
    std::vector<std::unique_ptr<QEvent>> held;
};
