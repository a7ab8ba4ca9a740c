// SPDX-License-Identifier: GPL-3.0-or-later
#include "panel/TagDialogs.h"

#include "core/FinderTag.h"
#include "core/Localization.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Builds the tag questions on a common dialog frame. The base constructor lays out the texts, an
// empty layout for controls and the button row; each derived constructor then fills that layout
// through accessory(), so its controls appear above the buttons although they are created later.
// The buttons only accept or reject the dialog: the answers are worked out from the widgets at the
// moment an accessor is called. This helper draws the icons for the colour list.
QIcon dot(const std::optional<QColor>& color)
{
    return QIcon(QPixmap::fromImage(FinderTag::dotImage(color, 2.0)));
}

} // namespace

TagAlertDialog::TagAlertDialog(QWidget* parent, const QString& message, const QString& informative,
                               const QString& acceptTitle)
    : QDialog(parent)
{
    setWindowTitle(u"Tandro"_qs);
    auto* layout = new QVBoxLayout(this);
    messageLabel = new QLabel(message, this);
    // Plain text shows characters such as "<" as they are; the label would otherwise guess whether
    // the text is markup.
    messageLabel->setTextFormat(Qt::PlainText);
    QFont bold = messageLabel->font();
    bold.setBold(true);
    messageLabel->setFont(bold);
    layout->addWidget(messageLabel);
    auto* informativeLabel = new QLabel(informative, this);
    informativeLabel->setTextFormat(Qt::PlainText);
    informativeLabel->setWordWrap(true);
    layout->addWidget(informativeLabel);
    controls = new QVBoxLayout();
    layout->addLayout(controls);
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* accept = buttons->addButton(acceptTitle, QDialogButtonBox::AcceptRole);
    buttons->addButton(L(u"Zrušit"), QDialogButtonBox::RejectRole);
    // Return in a derived dialog's line edit then presses this button.
    accept->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

QString TagAlertDialog::message() const
{
    return messageLabel->text();
}

AddTagDialog::AddTagDialog(QWidget* parent)
    : TagAlertDialog(parent, L(u"Přidat značku"),
                     L(u"Zadejte název značky a vyberte barvu. Pokud značka už existuje, změní se jen "
                       u"její barva."),
                     L(u"Přidat"))
{
    field = new QLineEdit(this);
    field->setPlaceholderText(L(u"Název značky"));
    field->setMinimumWidth(280);
    accessory()->addWidget(field);
    colors = new QComboBox(this);
    colors->setMinimumWidth(180);
    // The colour number travels as item data, so colorIndex() does not depend on the order of the
    // rows. The colourless entry comes first and is therefore the initial choice.
    colors->addItem(dot(std::nullopt), L(u"Bez barvy"), 0);
    for (const FinderTag& tag : FinderTag::standard())
        colors->addItem(dot(tag.color()), tag.name, tag.colorIndex);
    accessory()->addWidget(colors, 0, Qt::AlignLeft);
    field->setFocus();
}

QString AddTagDialog::name() const
{
    return field->text().trimmed();
}

int AddTagDialog::colorIndex() const
{
    // With no current row there is no data to read; that case counts as 0, the same as the
    // colourless entry.
    return colors->currentIndex() < 0 ? 0 : colors->currentData().toInt();
}

EditTagsDialog::EditTagsDialog(QWidget* parent, const QString& message, const QStringList& names)
    : TagAlertDialog(parent, message,
                     L(u"Značky oddělujte čárkou. Smazáním značku odeberete, přepsáním přejmenujete."),
                     L(u"Uložit"))
{
    // The joining comma is what names() splits at, and the space after it is stripped there again.
    field = new QLineEdit(names.join(u", "), this);
    field->setPlaceholderText(L(u"Žádné značky"));
    field->setMinimumWidth(320);
    accessory()->addWidget(field);
    field->setFocus();
}

QStringList EditTagsDialog::names() const
{
    QStringList result;
    // Typing " Work, ,Home" gives "Work" and "Home": the middle piece shrinks to nothing and is
    // dropped.
    for (const QString& piece : field->text().split(u',')) {
        qsizetype from = 0;
        qsizetype to = piece.size();
        // Only spaces and tabs are stripped, while AddTagDialog::name() trims all white space. The
        // from < to bound stops the scan on a blank piece.
        while (from < to && (piece[from] == u' ' || piece[from] == u'\t'))
            ++from;
        while (to > from && (piece[to - 1] == u' ' || piece[to - 1] == u'\t'))
            --to;
        if (to > from)
            result.append(piece.mid(from, to - from));
    }
    return result;
}
