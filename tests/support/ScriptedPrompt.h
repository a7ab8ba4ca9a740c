// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/Prompt.h"

#include <QList>

/// Answers questions from a script and records everything it was shown. Installed for
/// its lifetime.
class ScriptedPrompt final : public Prompt
{
public:
    ScriptedPrompt() { Prompt::install(this); }
    ~ScriptedPrompt() override { Prompt::install(nullptr); }

    /// Answers handed out in order; a question beyond the script gets no button (-1).
    QList<Answer> answers;
    QList<Message> questions;
    QList<Message> alerts;
    QList<QObject*> alertWindows;
    int beeps = 0;

    Answer ask(QObject*, const Message& message) override
    {
        questions.append(message);
        return answers.isEmpty() ? Answer{} : answers.takeFirst();
    }
    void alert(QObject* window, const Message& message) override
    {
        alerts.append(message);
        alertWindows.append(window);
    }
    void beep() override { ++beeps; }
};
