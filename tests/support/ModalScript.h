// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QPointer>
#include <QTimer>

#include <functional>

namespace testsupport {

/// Answers modal dialogs in the order a user meets them, through their real widgets: each
/// time a dialog is shown (also a second time, as a dialog that shows itself again after a
/// validation message), the next step gets it once the dialog's event loop runs. A dialog
/// the script does not expect is rejected and counted in `unexpected`.
class ModalScript : public QObject
{
public:
    /// Fills in and closes the dialog; false when it is not the dialog the step expects.
    using Step = std::function<bool(QDialog*)>;

    ModalScript() { qApp->installEventFilter(this); }
    ~ModalScript() override { qApp->removeEventFilter(this); }

    QList<Step> steps;
    int shown = 0;
    QStringList unexpected;

    /// A step for dialogs of type T.
    template <typename T> static Step on(std::function<void(T*)> answer)
    {
        return [answer](QDialog* dialog) {
            auto* typed = qobject_cast<T*>(dialog);
            if (!typed)
                return false;
            answer(typed);
            return true;
        };
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show) {
            auto* dialog = qobject_cast<QDialog*>(watched);
            if (dialog && dialog->isModal()) {
                ++shown;
                QTimer::singleShot(0, this, [this, target = QPointer<QDialog>(dialog)] {
                    if (target)
                        answer(target);
                });
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    void answer(QDialog* dialog)
    {
        if (!steps.isEmpty() && steps.takeFirst()(dialog))
            return;
        unexpected.append(QString::fromLatin1(dialog->metaObject()->className()));
        dialog->reject();
    }
};

} // namespace testsupport
