// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

/// Every question and alert the user sees goes through here, so tests can answer them.
/// The widgets library installs a QMessageBox implementation at start; tests install a
/// scripted one.
class Prompt
{
public:
    enum class Style { informational, warning, critical };

    struct Message
    {
        Style style = Style::warning;
        QString title;         ///< the bold message text
        QString text;          ///< the informative text below it
        QStringList buttons;   ///< titles left to right in reading order; first is the default
        std::optional<QString> checkBox; ///< a suppression / "apply to all" check box
    };

    struct Answer
    {
        int button = -1;       ///< index into Message::buttons
        bool checked = false;  ///< state of the check box
    };

    virtual ~Prompt() = default;

    /// Asks modally and waits for the answer. `window` is the widget the question belongs to.
    virtual Answer ask(QObject* window, const Message& message) = 0;
    /// Shows an alert attached to the window without waiting (a window-modal sheet).
    virtual void alert(QObject* window, const Message& message) = 0;
    /// The system beep.
    virtual void beep() = 0;

    static Prompt& instance();
    /// Installs the implementation in use; the caller keeps ownership.
    static void install(Prompt* prompt);
};
