// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <optional>

class FilePanelView;

/// How a panel talks to the main window. The panel holds its delegate weakly (when the
/// delegate is a QObject, its destruction is noticed) and skips every call without one.
class FilePanelDelegate
{
public:
    virtual ~FilePanelDelegate() = default;

    /// The panel's table took the keyboard focus: mark it active, the other inactive.
    virtual void filePanelDidBecomeActive(FilePanelView* panel) = 0;
    /// After every listing and selection change: refresh the status bar from statusText and
    /// posixPath, set otherPanelIsOnRight, update both panels' arrows and action buttons.
    virtual void filePanelDidChangeState(FilePanelView* panel) = 0;
    /// The other panel; never null while the main window exists.
    virtual FilePanelView* otherPanel(FilePanelView* panel) = 0;
    /// The panel changed files: list the other panel again, keeping its selection by names.
    virtual void filePanelDidModifyFiles(FilePanelView* panel) = 0;
    /// Tab in the table: give the other panel's table the focus.
    virtual void filePanelRequestsFocusSwitch(FilePanelView* panel) = 0;
};
