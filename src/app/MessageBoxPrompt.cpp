// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/MessageBoxPrompt.h"

#include "core/Localization.h"

#include <QApplication>
#include <QCheckBox>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

namespace {

// Turns the program's questions into Qt dialogs and clicks back into answers. ask and alert share
// fill, which builds the box and returns its buttons in the caller's order. ask waits and reports
// the clicked button's index; askConflict and askRefusedTrash then use that index to look up a
// choice, so button order and array order must agree. alert opens a heap box and returns at once.
// Each dialog's parent comes from here: the top-level window of the given widget, or the active
// window when the object is null or no widget.
QWidget* parentWindow(QObject* window)
{
    if (auto* widget = qobject_cast<QWidget*>(window))
        return widget->window();
    return QApplication::activeWindow();
}

QMessageBox::Icon icon(Prompt::Style style)
{
    switch (style) {
    case Prompt::Style::informational:
        return QMessageBox::Information;
    case Prompt::Style::warning:
        return QMessageBox::Warning;
    case Prompt::Style::critical:
        return QMessageBox::Critical;
    }
    // Reached by a style that none of the cases names; the box then has no icon.
    return QMessageBox::NoIcon;
}

// Builds the box; the buttons keep the order the caller gave them. Returns the buttons.
QList<QPushButton*> fill(QMessageBox& box, const Prompt::Message& message)
{
    box.setIcon(icon(message.style));
    box.setWindowTitle(u"Tandro"_qs);
    // Without this Qt guesses the format, and a title containing something like "<b>" would be
    // rendered as markup.
    box.setTextFormat(Qt::PlainText);
    box.setText(message.title);
    box.setInformativeText(message.text);
    QList<QPushButton*> buttons;
    // An empty list still yields one button, which the calls to first() below depend on.
    const QStringList titles = message.buttons.isEmpty() ? QStringList{u"OK"_qs} : message.buttons;
    // Escape answers Cancel, or Skip where a question has no Cancel: never a destructive answer.
    const QString cancel = L(u"Zrušit");
    const QString skip = L(u"Přeskočit");
    const bool hasCancel = titles.contains(cancel);
    for (const QString& title : titles) {
        // One role for all keeps the caller's order in every style's button layout.
        QPushButton* button = box.addButton(title, QMessageBox::AcceptRole);
        // With Cancel and Skip both present only Cancel is taken; Skip becomes the escape button
        // when the list has no Cancel.
        if (title == cancel || (!hasCancel && title == skip))
            box.setEscapeButton(button);
        buttons.append(button);
    }
    // An index outside the list falls back to the first button: 5 with three buttons selects
    // button 0.
    box.setDefaultButton(buttons.value(message.defaultButton, buttons.first()));
    // A lone button is the escape button whatever its title, so closing the box gives answer 0.
    if (titles.size() == 1)
        box.setEscapeButton(buttons.first());
    if (message.checkBox)
        box.setCheckBox(new QCheckBox(*message.checkBox, &box));
    if (!message.details.isEmpty())
        box.setDetailedText(message.details);
    return buttons;
}

} // namespace

std::optional<QString> MessageBoxPrompt::askSecret(QObject* window, const Message& message)
{
    QInputDialog dialog(parentWindow(window));
    dialog.setWindowTitle(u"Tandro"_qs);
    dialog.setInputMode(QInputDialog::TextInput);
    dialog.setTextEchoMode(QLineEdit::Password);
    dialog.setLabelText(message.text.isEmpty() ? message.title : message.title + u"\n\n"_qs + message.text);
    // Buttons are read by position: 0 accepts, 1 cancels. Missing titles get the standard words.
    dialog.setOkButtonText(message.buttons.value(0, u"OK"_qs));
    dialog.setCancelButtonText(message.buttons.value(1, L(u"Zrušit")));
    // Cancelling gives no value, which callers can tell from an empty text that was accepted.
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.textValue();
}

Prompt::Answer MessageBoxPrompt::ask(QObject* window, const Message& message)
{
    QMessageBox box(parentWindow(window));
    const QList<QPushButton*> buttons = fill(box, message);
    box.exec();
    Answer answer;
    auto* clicked = box.clickedButton();
    // Closed without a button (the window's close box): the escape button's answer.
    if (!clicked)
        clicked = box.escapeButton();
    // The index refers to the caller's button list; it is -1 when there was neither a click nor an
    // escape button.
    answer.button = buttons.indexOf(static_cast<QPushButton*>(clicked));
    answer.checked = box.checkBox() && box.checkBox()->isChecked();
    return answer;
}

// The typed questions' buttons come in the order of their choices' enumerations.
Prompt::ConflictAnswer MessageBoxPrompt::askConflict(QObject* window, const QString& name,
                                                     const ConflictItems& items)
{
    static constexpr ConflictChoice choices[] = {ConflictChoice::replace, ConflictChoice::keepBoth,
                                                 ConflictChoice::skip, ConflictChoice::cancel};
    const Answer answer = ask(window, conflictMessage(name, items));
    // An index without a choice gives the default answer instead of reading past the array. Index
    // 2, for example, is skip.
    if (answer.button < 0 || answer.button >= int(std::size(choices)))
        return ConflictAnswer{};
    return ConflictAnswer{choices[answer.button], answer.checked};
}

Prompt::RefusedTrashAnswer MessageBoxPrompt::askRefusedTrash(QObject* window, const QString& name,
                                                             const QString& reason)
{
    // Must match the button order of refusedTrashMessage: index 0 deletes permanently, so a
    // reordering on one side alone would change what a click does.
    static constexpr RefusedTrashChoice choices[] = {RefusedTrashChoice::deletePermanently,
                                                     RefusedTrashChoice::keepBoth, RefusedTrashChoice::skip,
                                                     RefusedTrashChoice::cancel};
    const Answer answer = ask(window, refusedTrashMessage(name, reason));
    if (answer.button < 0 || answer.button >= int(std::size(choices)))
        return RefusedTrashAnswer{};
    return RefusedTrashAnswer{choices[answer.button], answer.checked};
}

void MessageBoxPrompt::alert(QObject* window, const Message& message)
{
    auto* box = new QMessageBox(parentWindow(window));
    fill(*box, message);
    // Nobody keeps the pointer after this method returns, so the box frees itself when closed.
    box->setAttribute(Qt::WA_DeleteOnClose);
    // With a parent only that window is blocked; without one there is no window to attach to, so
    // the whole application is.
    box->setWindowModality(box->parentWidget() ? Qt::WindowModal : Qt::ApplicationModal);
    box->open();
}

void MessageBoxPrompt::beep()
{
    QApplication::beep();
}
