// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class FilePanelView;

/// The shared preview window as the panels reach it. The application installs its preview
/// controller at start; until one is installed (panel tests, for one) nothing is previewed
/// and the preview is never shown.
class PreviewLink
{
public:
    virtual ~PreviewLink() = default;

    /// The preview window exists and is visible.
    virtual bool isShown() const = 0;
    /// The panel whose selection is previewed; null when none (or it is gone).
    virtual FilePanelView* servedPanel() const = 0;
    /// Closes the preview when it is shown, else opens it for the panel's selection.
    virtual void toggle(FilePanelView* panel) = 0;
    /// Follows a new selection when the preview is shown and serves that panel.
    virtual void selectionChanged(FilePanelView* panel) = 0;
    /// Closes the preview when it is shown.
    virtual void close() = 0;
    /// The panel takes the shown preview over (it became the active one).
    virtual void beginControl(FilePanelView* panel) = 0;

    /// The installed link; null when none.
    static PreviewLink* installed();
    /// The caller keeps ownership; null uninstalls.
    static void install(PreviewLink* link);
};
