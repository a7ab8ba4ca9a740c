// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/Prompt.h"

/// The people-facing Prompt: questions as modal message boxes, alerts as window-modal
/// boxes that do not wait, and the desktop's beep. Installed by main at start.
class MessageBoxPrompt final : public Prompt
{
public:
    Answer ask(QObject* window, const Message& message) override;
    ConflictAnswer askConflict(QObject* window, const QString& name, const ConflictItems& items) override;
    RefusedTrashAnswer askRefusedTrash(QObject* window, const QString& name, const QString& reason) override;
    std::optional<QString> askSecret(QObject* window, const Message& message) override;
    void alert(QObject* window, const Message& message) override;
    void beep() override;
};
