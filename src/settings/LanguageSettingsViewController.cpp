// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/LanguageSettingsViewController.h"

#include "core/FileItem.h"
#include "core/Preferences.h"
#include "core/SettingsNotifier.h"
#include "settings/SettingsWindowController.h"

#include <QButtonGroup>
#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

// Offers the language and the date format as two columns of radio buttons. build() makes a button
// for each choice and records it in a map; a click reaches languageChanged() or formatChanged(),
// which look up the choice by its button and store it. A new language only updates the restart
// row, while a new format goes to FileItem, the preview and SettingsNotifier at once.
void LanguageSettingsViewController::build()
{
    auto* languages = new QVBoxLayout;
    languages->setSpacing(6);
    languages->addWidget(heading(L(u"Jazyk aplikace")));
    // The buttons of both columns end up under one parent widget, where Qt would treat them as a
    // single exclusive set. A group for each column lets one language and one format be checked
    // side by side.
    auto* languageGroup = new QButtonGroup(this);
    const AppLanguage chosen = Loc::selected();
    for (AppLanguage language : allAppLanguages()) {
        // The title says "coming soon" for the languages that cannot be chosen yet.
        auto* button = new QRadioButton(title(language));
        button->setObjectName(rawValue(language));
        button->setEnabled(canBeChosen(language));
        button->setChecked(language == chosen);
        languageGroup->addButton(button);
        languageButtons.insert(language, button);
        languages->addWidget(button);
    }
    // buttonClicked reports clicks only, so the setChecked() calls above store nothing.
    connect(languageGroup, &QButtonGroup::buttonClicked, this,
            &LanguageSettingsViewController::languageChanged);

    auto* formats = new QVBoxLayout;
    formats->setSpacing(6);
    formats->addWidget(heading(L(u"Formát data a času")));
    auto* formatGroup = new QButtonGroup(this);
    const DateTimeStyle style = DateTimeStyles::current();
    for (DateTimeStyle each : DateTimeStyles::all()) {
        auto* button = new QRadioButton(DateTimeStyles::title(each));
        button->setObjectName(DateTimeStyles::rawValue(each));
        button->setChecked(each == style);
        formatGroup->addButton(button);
        formatButtons.insert(each, button);
        formats->addWidget(button);
    }
    connect(formatGroup, &QButtonGroup::buttonClicked, this, &LanguageSettingsViewController::formatChanged);
    // The spacer adds to the layout's own spacing of 6: 12 - 6 = 6 more pixels make a gap of 12
    // between the last button and the preview.
    formats->addSpacing(12 - formats->spacing());
    preview = new QLabel;
    preview->setObjectName(QStringLiteral("preview"));
    QFont previewFont = preview->font();
    previewFont.setPixelSize(12);
    preview->setFont(previewFont);
    makeSecondary(preview);
    formats->addWidget(preview);

    auto* columns = new QHBoxLayout;
    columns->setSpacing(60);
    columns->addLayout(languages);
    columns->addLayout(formats);
    columns->setAlignment(languages, Qt::AlignTop);
    columns->setAlignment(formats, Qt::AlignTop);
    columns->addStretch();

    auto* restartRow = new QHBoxLayout;
    restartRow->setSpacing(12);
    restartNote = note(L(u"Změna jazyka se projeví po restartu aplikace."));
    restartNote->setObjectName(QStringLiteral("restartNote"));
    restartButton = new QPushButton(L(u"Restartovat nyní"));
    restartButton->setObjectName(QStringLiteral("restartButton"));
    connect(restartButton, &QPushButton::clicked, this, &LanguageSettingsViewController::restart);
    // The stretch gives the wrapping note all the width the button leaves over.
    restartRow->addWidget(restartNote, 1);
    restartRow->addWidget(restartButton);

    auto* content = new QWidget;
    auto* stack = new QVBoxLayout(content);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(20);
    stack->addLayout(columns);
    stack->addLayout(restartRow);
    place(content);

    updatePreview();
    // By now the note and the button have a parent. setVisible(true) on a widget without one would
    // open it as a window of its own.
    updateRestart();
}

namespace {

// The choice whose button is `sender`; nothing when it is none of them.
template <typename Choice>
std::optional<Choice> choiceOf(const QMap<Choice, QRadioButton*>& buttons, const QAbstractButton* sender)
{
    for (auto it = buttons.constBegin(); it != buttons.constEnd(); ++it)
        if (it.value() == sender)
            return it.key();
    return std::nullopt;
}

} // namespace

void LanguageSettingsViewController::languageChanged(QAbstractButton* sender)
{
    const std::optional<AppLanguage> language = choiceOf(languageButtons, sender);
    if (!language)
        return;
    Loc::setLanguage(*language);
    updateRestart();
}

void LanguageSettingsViewController::formatChanged(QAbstractButton* sender)
{
    const std::optional<DateTimeStyle> style = choiceOf(formatButtons, sender);
    if (!style)
        return;
    Preferences::setDateTimeStyle(DateTimeStyles::rawValue(*style));
    // The formatter is made from DateTimeStyles::current() rather than from *style, so the
    // preference is written first.
    FileItem::setDateFormatter(makeFormatter(DateTimeStyles::current()));
    updatePreview();
    // Posted last, so that whoever reacts to it finds the new formatter already set.
    SettingsNotifier::post();
}

// The end of the program is only queued by relaunch(), so this slot still returns normally to the
// button that called it.
void LanguageSettingsViewController::restart()
{
    SettingsWindowController::relaunch();
}

void LanguageSettingsViewController::updatePreview()
{
    // The sample is the moment of this call. No timer refreshes it, so it stands still until the
    // next format change.
    const std::unique_ptr<DateFormatter> formatter = makeFormatter(DateTimeStyles::current());
    preview->setText(L(u"Ukázka: %@", formatter->format(QDateTime::currentDateTime())));
}

void LanguageSettingsViewController::updateRestart()
{
    // Asked anew after each language click, so the note and the button can disappear again as well
    // as appear.
    const bool needed = Loc::needsRestart();
    restartNote->setVisible(needed);
    restartButton->setVisible(needed);
}
