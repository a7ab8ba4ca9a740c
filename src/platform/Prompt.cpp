// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/Prompt.h"

#include "core/Localization.h"

namespace {

// Without a user interface (the engine's own tests, a job whose window is gone) nobody
// can agree to anything: every question gets its safe answer and alerts vanish.
class SilentPrompt final : public Prompt
{
public:
    Answer ask(QObject*, const Message&) override { return Answer{}; }
    ConflictAnswer askConflict(QObject*, const QString&, const ConflictItems&) override
    {
        return ConflictAnswer{};
    }
    RefusedTrashAnswer askRefusedTrash(QObject*, const QString&, const QString&) override
    {
        return RefusedTrashAnswer{};
    }
    std::optional<QString> askSecret(QObject*, const Message&) override { return std::nullopt; }
    void alert(QObject*, const Message&) override {}
    void beep() override {}
};

SilentPrompt silentPrompt;
// Never null: it starts at the silent prompt and install() keeps it so, which lets instance()
// dereference it unchecked.
Prompt* current = &silentPrompt;

} // namespace

namespace {

// "Dokument PDF, 12 kB, změněno 3. 5. 2025 14:02": the kind only when the two differ.
QString conflictFacts(const FileItem& item, bool withKind)
{
    QStringList facts;
    if (withKind && !item.kind.isEmpty())
        facts.append(item.kind);
    if (item.size && !item.isFolderLike)
        facts.append(item.text(ColumnID::size));
    if (item.modified.isValid())
        facts.append(L(u"změněno %@", item.text(ColumnID::modified)));
    return facts.join(u", "_qs);
}

} // namespace

Prompt::Message Prompt::conflictMessage(const QString& name, const ConflictItems& items)
{
    Message message;
    message.style = Style::warning;
    message.title = L(u"Položka „%@“ již v cílové složce existuje.", name);
    message.text = L(u"Chcete ji nahradit? Původní položka bude přesunuta do koše.");
    // Both items side by side, so the user can tell which one to keep.
    if (items.existing && items.incoming) {
        const bool kindsDiffer = items.existing->kind != items.incoming->kind;
        message.text += u"\n\n"_qs +
                        L(u"Stávající položka: %@", conflictFacts(*items.existing, kindsDiffer)) + u'\n' +
                        L(u"Nová položka: %@", conflictFacts(*items.incoming, kindsDiffer));
    }
    message.buttons = {L(u"Nahradit"), L(u"Ponechat obě"), L(u"Přeskočit"), L(u"Zrušit")};
    message.checkBox = L(u"Použít pro všechny další kolize");
    // Replace overwrites a server's file for good: Return keeps both.
    message.defaultButton = 1;
    return message;
}

Prompt::Message Prompt::refusedTrashMessage(const QString& name, const QString& reason)
{
    Message message;
    message.style = Style::warning;
    message.title = L(u"Položku „%@“ nelze přesunout do koše.", name);
    message.text = L(u"Důvod: %@\n\nChcete ji trvale smazat a nahradit novou položkou, ponechat obě, nebo ji "
                     u"přeskočit?",
                     reason);
    message.buttons = {L(u"Trvale smazat"), L(u"Ponechat obě"), L(u"Přeskočit"), L(u"Zrušit")};
    message.checkBox = L(u"Použít pro všechny další kolize");
    message.defaultButton = 1; // Keep Both, never Delete Permanently
    return message;
}

Prompt& Prompt::instance()
{
    return *current;
}

void Prompt::install(Prompt* prompt)
{
    // Null brings the silent prompt back. An owner must do this, or install another, before
    // destroying its prompt, or instance() would return a dangling reference.
    current = prompt ? prompt : &silentPrompt;
}
