// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QWidget>

class QLabel;

/// One pane of the Settings window (and the About window's content). A plain 640 × 480
/// view whose content is laid out by build() the first time the pane is shown.
class SettingsPane : public QWidget
{
    Q_OBJECT
public:
    explicit SettingsPane(QWidget* parent = nullptr);

    /// Builds the content if it has not been built yet.
    void ensureBuilt();
    bool isBuilt() const { return built; }

protected:
    /// Lays out the pane's content; empty here.
    virtual void build() {}
    /// Adds the finished content with the standard margins: 24 above and below, 30 at the sides.
    void place(QWidget* content);
    void showEvent(QShowEvent* event) override;

    /// A section heading: bold, 13 px.
    static QLabel* heading(const QString& text);
    /// A note: wrapping, 11 px, in the secondary text colour.
    static QLabel* note(const QString& text);
    /// Gives a label the secondary text colour.
    static void makeSecondary(QLabel* label);

private:
    bool built = false;
};

/// A window of the Settings subsystem: titled and closable only, centred on the screen, and no
/// reason for the program to keep running once the main window has closed.
void setUpAuxiliaryWindow(QWidget* window, QSize size);
