// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/FileItem.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

/// The answer to one name-conflict question.
enum class ConflictChoice
{
    replace,
    keepBoth,
    skip,
    cancel
};

/// What becomes of an item that was to be replaced when the Trash cannot take it.
enum class RefusedTrashChoice
{
    deletePermanently,
    keepBoth,
    skip,
    cancel ///< this item is skipped and the rest of the job cancelled
};

/// Every question and alert the user sees goes through here, so tests can answer them.
/// The widgets library installs a QMessageBox implementation at start; tests install a
/// scripted one. Each question has its own typed answer; a question that is closed, or
/// that no one can answer (no user interface), gets its safe answer: Cancel or Skip.
class Prompt
{
public:
    enum class Style
    {
        informational,
        warning,
        critical
    };

    struct Message
    {
        Style style = Style::warning;
        QString title;                   ///< the bold message text
        QString text;                    ///< the informative text below it
        QStringList buttons;             ///< titles left to right in reading order
        std::optional<QString> checkBox; ///< a suppression / "apply to all" check box
        QString details;                 ///< a long text behind a "Show Details" button, scrolling
        int defaultButton = 0;           ///< the button Return answers: never one that destroys data

        /// A message with its OK button alone.
        static Message notice(Style style, QString title, QString text)
        {
            Message message;
            message.style = style;
            message.title = std::move(title);
            message.text = std::move(text);
            return message;
        }
    };

    struct Answer
    {
        int button = -1;      ///< index into Message::buttons; -1 when closed without one
        bool checked = false; ///< state of the check box
    };

    /// The two items of a name conflict, as the question describes them (size, date, kind);
    /// either may be absent.
    struct ConflictItems
    {
        FileItemPtr existing;
        FileItemPtr incoming;
    };

    struct ConflictAnswer
    {
        ConflictChoice choice = ConflictChoice::cancel;
        bool applyToAll = false;
    };

    struct RefusedTrashAnswer
    {
        RefusedTrashChoice choice = RefusedTrashChoice::skip;
        bool applyToAll = false;
    };

    virtual ~Prompt() = default;

    /// Asks modally and waits for the answer. `window` is the widget the question belongs to.
    virtual Answer ask(QObject* window, const Message& message) = 0;
    /// "An item named … already exists in the destination folder": Replace, Keep Both, Skip
    /// or Cancel, with "apply to all".
    virtual ConflictAnswer askConflict(QObject* window, const QString& name, const ConflictItems& items) = 0;
    /// The Trash refused the item a replacement was to put there (`reason` says why):
    /// delete it permanently, keep both, skip this item, or cancel the rest; with "apply to all".
    virtual RefusedTrashAnswer askRefusedTrash(QObject* window, const QString& name,
                                               const QString& reason) = 0;
    /// Asks for a secret the user types and nobody sees (a key's passphrase, a password):
    /// `message` says what for, its first button takes the text, the second cancels.
    /// Nothing when cancelled or closed.
    virtual std::optional<QString> askSecret(QObject* window, const Message& message) = 0;
    /// Shows an alert attached to the window without waiting (a window-modal sheet).
    virtual void alert(QObject* window, const Message& message) = 0;
    /// The system beep.
    virtual void beep() = 0;

    /// The texts and buttons of the typed questions, the same for every implementation.
    /// Buttons in the order of the choices' enumerations.
    static Message conflictMessage(const QString& name, const ConflictItems& items = {});
    static Message refusedTrashMessage(const QString& name, const QString& reason);

    static Prompt& instance();
    /// Installs the implementation in use; the caller keeps ownership.
    static void install(Prompt* prompt);
};
