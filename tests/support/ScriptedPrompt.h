// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/Prompt.h"

#include <QList>

/// Answers questions from a script and records everything it was shown. Installed for
/// its lifetime. A question beyond its script gets the safe answer (no button, Cancel,
/// Skip), as a closed question would.
class ScriptedPrompt final : public Prompt
{
public:
    ScriptedPrompt() { Prompt::install(this); }
    ~ScriptedPrompt() override { Prompt::install(nullptr); }

    QList<Answer> answers;
    QList<ConflictAnswer> conflictAnswers;
    QList<RefusedTrashAnswer> refusedTrashAnswers;
    QList<std::optional<QString>> secretAnswers;
    /// Every modal question, typed ones included, as the user would read it.
    QList<Message> questions;
    QList<Message> alerts;
    QList<QObject*> alertWindows;
    int beeps = 0;

    Answer ask(QObject*, const Message& message) override
    {
        questions.append(message);
        return answers.isEmpty() ? Answer{} : answers.takeFirst();
    }
    ConflictAnswer askConflict(QObject*, const QString& name, const ConflictItems& items) override
    {
        questions.append(conflictMessage(name, items));
        return conflictAnswers.isEmpty() ? ConflictAnswer{} : conflictAnswers.takeFirst();
    }
    RefusedTrashAnswer askRefusedTrash(QObject*, const QString& name, const QString& reason) override
    {
        questions.append(refusedTrashMessage(name, reason));
        return refusedTrashAnswers.isEmpty() ? RefusedTrashAnswer{} : refusedTrashAnswers.takeFirst();
    }
    std::optional<QString> askSecret(QObject*, const Message& message) override
    {
        questions.append(message);
        return secretAnswers.isEmpty() ? std::nullopt : secretAnswers.takeFirst();
    }
    void alert(QObject* window, const Message& message) override
    {
        alerts.append(message);
        alertWindows.append(window);
    }
    void beep() override { ++beeps; }
};
