// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/AnnouncedSettingsPanes.h"

#include "core/Localization.h"
#include "settings/AppInfo.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Builds two settings panes whose controls are greyed out and connected to nothing. Each build()
// creates its widgets without a parent and passes them to stacked(), which puts them in one
// column; place() then sets that column into the pane, and the layouts make the widgets its
// children.
QWidget* stacked(const QList<QWidget*>& items)
{
    auto* content = new QWidget;
    auto* stack = new QVBoxLayout(content);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(12);
    for (QWidget* item : items) {
        // A wrapping note takes the whole width: squeezed to its size hint it would lose lines.
        const auto* label = qobject_cast<QLabel*>(item);
        // label is null for anything but a QLabel, so it is tested first. A heading is a QLabel
        // without word wrap and stays at the left like the buttons.
        stack->addWidget(item, 0, label && label->wordWrap() ? Qt::Alignment() : Qt::AlignLeft);
    }
    return content;
}

// Returns its argument so that the call can stand inside the list given to stacked().
QWidget* disabled(QWidget* control)
{
    control->setEnabled(false);
    return control;
}

} // namespace

void UpdatesSettingsViewController::build()
{
    auto* check = new QCheckBox(L(u"Automaticky kontrolovat aktualizace"));
    check->setChecked(false);
    QLabel* announcement = note(L(u"Automatické aktualizace připravujeme."));
    place(stacked({heading(L(u"Aktualizace")), new QLabel(L(u"Nainstalovaná verze: %@", AppInfo::version())),
                   disabled(check), disabled(new QPushButton(L(u"Zkontrolovat nyní"))), announcement}));
}

void SyncSettingsViewController::build()
{
    auto* check = new QCheckBox(L(u"Synchronizovat nastavení přes cloud"));
    check->setChecked(false);
    QLabel* announcement = note(L(u"Synchronizaci nastavení mezi počítači připravujeme."));
    place(stacked({heading(L(u"Synchronizace")), disabled(check), announcement}));
}
