// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <memory>

namespace testsupport {

/// Answers the next modal dialog of type `Dialog` through its real widgets, once it is open:
/// `answer` fills it in and accepts or rejects it. `answered` tells whether it came.
template <typename Dialog> class ModalAnswer
{
public:
    explicit ModalAnswer(std::function<void(Dialog*)> answer) : state(std::make_shared<State>())
    {
        auto* timer = new QTimer(qApp);
        timer->setInterval(5);
        QObject::connect(timer, &QTimer::timeout, timer, [timer, state = state, answer = std::move(answer)] {
            auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget());
            if (!dialog || !dialog->isVisible())
                return;
            timer->stop();
            timer->deleteLater();
            state->answered = true;
            answer(dialog);
            if (dialog->isVisible())
                dialog->reject();
        });
        timer->start();
        state->timer = timer;
    }
    ~ModalAnswer()
    {
        if (state->timer)
            state->timer->deleteLater();
    }
    bool answered() const { return state->answered; }

private:
    struct State
    {
        bool answered = false;
        QPointer<QTimer> timer;
    };
    std::shared_ptr<State> state;
};

} // namespace testsupport
