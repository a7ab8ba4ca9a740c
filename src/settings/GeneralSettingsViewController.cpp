// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/GeneralSettingsViewController.h"

#include "core/Localization.h"
#include "core/Preferences.h"
#include "core/SettingsNotifier.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

// Builds the pane's controls from the stored preferences and writes each change back as soon as
// the user makes it. build() fills the controls once, and showEvent() reads the two checkboxes
// again whenever the pane appears. Changing hidden files also posts a notification, whereas the
// other two settings are just stored.
void GeneralSettingsViewController::build()
{
    hiddenCheckbox = new QCheckBox(L(u"Zobrazovat skryté soubory"));
    hiddenCheckbox->setObjectName(QStringLiteral("hiddenCheckbox"));
    hiddenCheckbox->setChecked(Preferences::showHidden());
    // clicked is emitted for the user's own action, not for setChecked(), so the refresh in
    // showEvent() neither stores nor posts anything.
    connect(hiddenCheckbox, &QCheckBox::clicked, this, &GeneralSettingsViewController::hiddenChanged);

    // Jobs on one disk or server wait for each other unless the user wants them side by side.
    jobsAtOnceCheckbox = new QCheckBox(L(u"Spouštět operace na stejném disku nebo serveru hned, bez čekání"));
    jobsAtOnceCheckbox->setObjectName(QStringLiteral("jobsAtOnceCheckbox"));
    jobsAtOnceCheckbox->setChecked(Preferences::jobsRunAtOnce());
    connect(jobsAtOnceCheckbox, &QCheckBox::clicked, this,
            [this] { Preferences::setJobsRunAtOnce(jobsAtOnceCheckbox->isChecked()); });

    startupPopup = new QComboBox;
    startupPopup->setObjectName(QStringLiteral("startupPopup"));
    startupPopup->addItem(L(u"Naposledy otevřené složky"), StartupFolders::rawValue(StartupFolder::last));
    startupPopup->addItem(L(u"Domovskou složku"), StartupFolders::rawValue(StartupFolder::home));
    // The index follows the order of the addItem() calls: 0 is the last folders, 1 the home
    // folder. startupChanged() relies on the same order.
    startupPopup->setCurrentIndex(StartupFolders::current() == StartupFolder::home ? 1 : 0);
    connect(startupPopup, &QComboBox::activated, this, &GeneralSettingsViewController::startupChanged);

    auto* startupRow = new QHBoxLayout;
    startupRow->setSpacing(8);
    startupRow->addWidget(new QLabel(L(u"Při spuštění otevřít:")));
    startupRow->addWidget(startupPopup);
    startupRow->addStretch();

    auto* content = new QWidget;
    auto* stack = new QVBoxLayout(content);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(12);
    stack->addWidget(heading(L(u"Panely")));
    stack->addWidget(hiddenCheckbox);
    stack->addLayout(startupRow);
    stack->addWidget(heading(L(u"Operace")));
    stack->addWidget(jobsAtOnceCheckbox);
    place(content);
}

void GeneralSettingsViewController::showEvent(QShowEvent* event)
{
    // The base class comes first because the first show runs build() through it; until then both
    // checkbox pointers are null.
    SettingsPane::showEvent(event);
    hiddenCheckbox->setChecked(Preferences::showHidden());
    jobsAtOnceCheckbox->setChecked(Preferences::jobsRunAtOnce());
}

void GeneralSettingsViewController::hiddenChanged()
{
    Preferences::setShowHidden(hiddenCheckbox->isChecked());
    // Posted after storing, so a listener that reads the preference gets the new value.
    SettingsNotifier::post();
}

void GeneralSettingsViewController::startupChanged()
{
    // Takes effect at the next launch.
    Preferences::setStartupFolder(StartupFolders::rawValue(
        startupPopup->currentIndex() == 1 ? StartupFolder::home : StartupFolder::last));
}
