// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/Prompt.h"

namespace {

// Without a user interface (the engine's own tests) nothing is asked: questions get
// their default button and alerts vanish.
class SilentPrompt final : public Prompt
{
public:
    Answer ask(QObject*, const Message&) override { return Answer{0, false}; }
    void alert(QObject*, const Message&) override {}
    void beep() override {}
};

SilentPrompt silentPrompt;
Prompt* current = &silentPrompt;

} // namespace

Prompt& Prompt::instance() { return *current; }

void Prompt::install(Prompt* prompt) { current = prompt ? prompt : &silentPrompt; }
