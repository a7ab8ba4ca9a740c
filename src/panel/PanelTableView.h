// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QPointer>
#include <QTableView>

class FilePanelView;

/// A panel's table: Qt's table view with the panel's keys, its right-click selection rule and
/// the report that it took the focus.
class PanelTableView : public QTableView
{
    Q_OBJECT
public:
    explicit PanelTableView(FilePanelView* panel);
    FilePanelView* panel() const { return owner; }

protected:
    bool event(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    QPointer<FilePanelView> owner;
};
