// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/Hotlist.h"

#include <QDialog>

#include <optional>

class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

/// The folder hotlist to pick from and to put in order: Open (Return, a double-click),
/// Rename (F2, in place), Move Up and Move Down (Ctrl+Up, Ctrl+Down) and Remove (Delete).
/// Every change is stored at once; Close keeps them all.
class HotlistDialog final : public QDialog
{
    Q_OBJECT
public:
    explicit HotlistDialog(QWidget* parent = nullptr);

    /// The entry to open, after the dialog was closed with Open.
    const std::optional<HotlistEntry>& chosen() const { return chosenEntry; }

    QTreeWidget* list() const { return entriesView; }
    QPushButton* openButton() const { return openEntry; }
    QPushButton* renameButton() const { return renameEntry; }
    QPushButton* upButton() const { return moveUp; }
    QPushButton* downButton() const { return moveDown; }
    QPushButton* removeButton() const { return removeEntry; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void fill(int current);
    void store();
    void updateButtons();
    void open();
    void rename();
    void move(int by);
    void remove();
    void renamed(QTreeWidgetItem* item);

    QList<HotlistEntry> entries;
    std::optional<HotlistEntry> chosenEntry;
    QTreeWidget* entriesView;
    QPushButton* openEntry;
    QPushButton* renameEntry;
    QPushButton* moveUp;
    QPushButton* moveDown;
    QPushButton* removeEntry;
    bool filling = false;
};
