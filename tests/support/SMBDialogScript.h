// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "connect/SMBDialogs.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>

#include <functional>

/// Answers the SMB flow's dialogs in the order a user meets them, through their real
/// widgets. A dialog the script does not expect is cancelled and reported in `failures`.
class SMBDialogScript : public QObject
{
public:
    using Step = std::function<bool(QDialog*)>;

    // The timer fires from whatever event loop is running, including the nested one a modal
    // dialog's exec() spins, so the script can answer while the calling test is still blocked in
    // that call.
    SMBDialogScript()
    {
        timer.setInterval(10);
        connect(&timer, &QTimer::timeout, this, &SMBDialogScript::poll);
        timer.start();
    }

    // Consumed from the front, one per dialog; a step returns false to say the dialog is not the
    // one it was written for.
    QList<Step> steps;
    QStringList messages;      ///< each dialog's bold message, in order
    QStringList offeredShares; ///< what the share dialog listed
    QStringList offeredUsers;  ///< what each credentials dialog held in its name field
    QStringList failures;

    // `user`, `password` and `remember` take effect only when `withoutLogin` is false.
    static Step address(const QString& text, bool withoutLogin = true, const QString& user = {},
                        const QString& password = {}, bool remember = false)
    {
        // Captures by value: the step runs long after the arguments, often temporaries, are gone.
        return [=](QDialog* dialog) {
            auto* d = qobject_cast<SMBAddressDialog*>(dialog);
            if (!d)
                return false;
            d->addressBox()->setEditText(text);
            // click() toggles and emits clicked() as a user's press does, hence the comparison
            // first.
            if (d->withoutLoginBox()->isChecked() != withoutLogin)
                d->withoutLoginBox()->click();
            if (!withoutLogin)
                signIn(d->userField(), d->passwordField(), d->rememberBox(), user, password, remember);
            d->accept();
            return true;
        };
    }
    static Step share(const QString& name)
    {
        return [=](QDialog* dialog) {
            auto* d = qobject_cast<SMBShareDialog*>(dialog);
            if (!d)
                return false;
            // findText() gives -1 for a share that is not listed; the step then fails and poll()
            // rejects the dialog.
            const int index = d->shareBox()->findText(name);
            if (index < 0)
                return false;
            d->shareBox()->setCurrentIndex(index);
            d->accept();
            return true;
        };
    }
    static Step credentials(const QString& user, const QString& password, bool remember)
    {
        return [=](QDialog* dialog) {
            auto* d = qobject_cast<SMBCredentialsDialog*>(dialog);
            if (!d)
                return false;
            signIn(d->userField(), d->passwordField(), d->rememberBox(), user, password, remember);
            d->accept();
            return true;
        };
    }
    // Accepts any dialog type, so it never counts as a failure.
    static Step cancel()
    {
        return [](QDialog* dialog) {
            dialog->reject();
            return true;
        };
    }

private:
    static void signIn(QLineEdit* userField, QLineEdit* passwordField, QCheckBox* rememberBox,
                       const QString& user, const QString& password, bool remember)
    {
        userField->setText(user);
        passwordField->setText(password);
        if (rememberBox->isChecked() != remember)
            rememberBox->click();
    }

    void poll()
    {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        // A dialog can stay modal over several ticks; without this check each tick would use up
        // another step.
        if (!dialog || dialog == last)
            return;
        last = dialog;
        if (auto* alert = qobject_cast<SMBAlertDialog*>(dialog))
            messages.append(alert->message());
        // Recorded before the step runs, since the step may change or close the dialog.
        if (auto* shares = qobject_cast<SMBShareDialog*>(dialog)) {
            for (int i = 0; i < shares->shareBox()->count(); ++i)
                offeredShares.append(shares->shareBox()->itemText(i));
        }
        if (auto* credentials = qobject_cast<SMBCredentialsDialog*>(dialog))
            offeredUsers.append(credentials->userField()->text());
        // A step is removed even when it refuses: with share("a") next and a credentials dialog
        // showing, the failure names SMBCredentialsDialog and the following step meets the next
        // dialog.
        if (steps.isEmpty() || !steps.takeFirst()(dialog)) {
            failures.append(u"unexpected dialog: "_qs +
                            QString::fromLatin1(dialog->metaObject()->className()));
            dialog->reject();
        }
    }

    QTimer timer;
    // Turns null when the dialog is destroyed, so a new one allocated at the same address is still
    // answered.
    QPointer<QDialog> last;
};
