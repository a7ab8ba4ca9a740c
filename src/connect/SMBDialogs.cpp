// SPDX-License-Identifier: GPL-3.0-or-later
#include "connect/SMBDialogs.h"

#include "core/Localization.h"
#include "widgets/ThemeIcon.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCompleter>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include <pwd.h>
#include <unistd.h>

namespace {

// Builds the modal questions of the SMB connection. A base dialog lays out the icon, texts and
// buttons and leaves an empty layout between them, which the address, credentials and share
// dialogs fill through accessory(). The caller runs exec() and, once it is accepted, reads the
// answers from getters that look straight into the widgets, so the dialog must still exist at that
// point. User names are trimmed on the way out, while passwords are returned exactly as typed.
constexpr int addressWidth = 340;
constexpr int credentialsWidth = 300;
constexpr int textWidth = 380;

QLineEdit* lineEdit(const QString& placeholder, int width, QWidget* parent)
{
    // The parent owns the field and deletes it, so the dialogs need no clean-up of their own.
    auto* edit = new QLineEdit(parent);
    edit->setPlaceholderText(placeholder);
    edit->setMinimumWidth(width);
    return edit;
}

} // namespace

namespace SMBDialogText {

QString loginName()
{
    // The account database is asked first. Without an entry the USER variable is used, and the
    // result is empty when that is not set either.
    if (const passwd* entry = getpwuid(getuid()))
        return QString::fromLocal8Bit(entry->pw_name);
    return qEnvironmentVariable("USER");
}

QString trimmedName(const QString& text)
{
    // The name is the range from start up to, but not including, end. For a space, a tab, "jan"
    // and a space, start stops at 2 and end at 5, so mid(2, 3) gives "jan". With nothing but
    // blanks, start meets end and the result is empty.
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && (text.at(start) == u' ' || text.at(start) == u'\t'))
        ++start;
    while (end > start && (text.at(end - 1) == u' ' || text.at(end - 1) == u'\t'))
        --end;
    return text.mid(start, end - start);
}

} // namespace SMBDialogText

SMBAlertDialog::SMBAlertDialog(QWidget* parent, const QString& message, const QString& informative)
    : QDialog(parent)
{
    setWindowTitle(u"Tandro"_qs);
    setModal(true);
    auto* icon = new QLabel(this);
    const int size = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxQuestion, nullptr, this).pixmap(size, size));
    icon->setAlignment(Qt::AlignTop);

    messageLabel = new QLabel(message, this);
    // The texts can contain a host name from the address; as plain text, any markup in it is shown
    // literally.
    messageLabel->setTextFormat(Qt::PlainText);
    QFont bold = messageLabel->font();
    bold.setBold(true);
    messageLabel->setFont(bold);
    messageLabel->setWordWrap(true);
    informativeLabel = new QLabel(informative, this);
    informativeLabel->setTextFormat(Qt::PlainText);
    informativeLabel->setWordWrap(true);
    // Wide enough that "… smb://host" stays on one line for usual host names.
    informativeLabel->setMinimumWidth(textWidth);

    // Still empty when this constructor ends. The derived constructors add their controls
    // afterwards, and these appear above the buttons because the layout already has its place.
    controls = new QVBoxLayout;
    auto* buttons = new QDialogButtonBox(this);
    // Accept first in reading order, as the rest of the program's questions.
    QPushButton* connect = buttons->addButton(L(u"Připojit"), QDialogButtonBox::AcceptRole);
    buttons->addButton(L(u"Zrušit"), QDialogButtonBox::RejectRole);
    connect->setDefault(true);
    // These two connections give exec() the Accepted or Rejected result that the caller tests.
    QObject::connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* texts = new QVBoxLayout;
    texts->addWidget(messageLabel);
    texts->addWidget(informativeLabel);
    texts->addLayout(controls);
    texts->addWidget(buttons);
    auto* row = new QHBoxLayout(this);
    row->addWidget(icon);
    row->addLayout(texts, 1);
}

QString SMBAlertDialog::message() const
{
    return messageLabel->text();
}

QString SMBAlertDialog::informativeText() const
{
    return informativeLabel->text();
}

SMBAddressDialog::SMBAddressDialog(QWidget* parent, const QStringList& history, bool withoutLogin,
                                   const QString& lastUser)
    : SMBAlertDialog(
          parent, L(u"Připojit k serveru SMB"),
          L(u"Zadejte adresu serveru, například nas.local, 192.168.1.10 nebo smb://nas.local/sdileni.\n"
            u"Seznam sdílených složek se pak zobrazí sám."))
{
    combo = new QComboBox(this);
    // Must come before the calls to lineEdit() and completer() below, which return null while the
    // box is not editable.
    combo->setEditable(true);
    // Return must not add the typed text to the list; the caller stores the history once the
    // address has parsed.
    combo->setInsertPolicy(QComboBox::NoInsert);
    combo->addItems(history);
    // value(0) gives an empty string for an empty history, where at(0) would be out of range.
    combo->setEditText(history.value(0));
    combo->lineEdit()->setPlaceholderText(L(u"např. nas.local nebo 192.168.1.10"));
    combo->completer()->setCaseSensitivity(Qt::CaseInsensitive);
    combo->completer()->setCompletionMode(QCompleter::InlineCompletion);
    combo->setMinimumWidth(addressWidth);

    anonymous = new QCheckBox(L(u"Bez přihlášení (jméno a heslo zadám, až je server bude chtít)"), this);
    anonymous->setChecked(withoutLogin);
    userEdit = lineEdit(L(u"Uživatelské jméno"), addressWidth, this);
    userEdit->setText(lastUser);
    passwordEdit = lineEdit(L(u"Heslo"), addressWidth, this);
    passwordEdit->setEchoMode(QLineEdit::Password);
    rememberCheck = new QCheckBox(L(u"Zapamatovat heslo v klíčence"), this);

    accessory()->addWidget(combo);
    accessory()->addWidget(anonymous);
    accessory()->addWidget(userEdit);
    accessory()->addWidget(passwordEdit);
    accessory()->addWidget(rememberCheck);
    // Differs from the order on screen: Tab goes from the address straight to the name and
    // password, then to the check boxes. While the login fields are disabled, Tab skips them.
    setTabOrder(combo, userEdit);
    setTabOrder(userEdit, passwordEdit);
    setTabOrder(passwordEdit, anonymous);
    setTabOrder(anonymous, rememberCheck);
    connect(anonymous, &QCheckBox::toggled, this, &SMBAddressDialog::anonymousToggled);
    // The box was set before the signal was connected, so the first enabled state has to be
    // applied by hand.
    anonymousToggled();
    // The combo box hands its keys to the field directly, past the field's filters.
    combo->installEventFilter(this);
    combo->lineEdit()->installEventFilter(this);
    combo->setFocus();
}

bool SMBAddressDialog::eventFilter(QObject* watched, QEvent* event)
{
    // The remembered address is shown selected, which the inline completion takes for a
    // completion to confirm: its Return would only deselect. Return connects at once.
    if ((watched == combo || watched == combo->lineEdit()) && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // The popup can be null with inline completion, which counts as no list showing. While
            // a list is visible, Return is passed on so that it can pick an entry.
            const QAbstractItemView* popup = combo->completer() ? combo->completer()->popup() : nullptr;
            if (!popup || !popup->isVisible()) {
                accept();
                // Stops the key here, so the field and the default button do not handle it a
                // second time.
                return true;
            }
        }
    }
    return SMBAlertDialog::eventFilter(watched, event);
}

// Disabling keeps the fields' contents, and user() and password() still return them. A caller has
// to check withoutLogin() first.
void SMBAddressDialog::anonymousToggled()
{
    const bool login = !anonymous->isChecked();
    userEdit->setEnabled(login);
    passwordEdit->setEnabled(login);
    rememberCheck->setEnabled(login);
}

QString SMBAddressDialog::address() const
{
    return combo->currentText().trimmed();
}

bool SMBAddressDialog::withoutLogin() const
{
    return anonymous->isChecked();
}

QString SMBAddressDialog::user() const
{
    return SMBDialogText::trimmedName(userEdit->text());
}

QString SMBAddressDialog::password() const
{
    // Not trimmed, since spaces can belong to a password.
    return passwordEdit->text();
}

bool SMBAddressDialog::remember() const
{
    return rememberCheck->isChecked();
}

// `failed` changes only the title. The focus starts in the password field when a name is filled
// in, else in the name field.
SMBCredentialsDialog::SMBCredentialsDialog(QWidget* parent, const QString& host, bool failed,
                                           const QString& user, bool remember)
    : SMBAlertDialog(
          parent, failed ? L(u"Nesprávné jméno nebo heslo") : L(u"Server „%@“ vyžaduje přihlášení", host),
          L(u"Zadejte jméno a heslo pro smb://%@\n(doménový účet zapište jako DOMENA;jmeno).", host))
{
    userEdit = lineEdit(L(u"Jméno"), credentialsWidth, this);
    userEdit->setText(user);
    passwordEdit = lineEdit(L(u"Heslo"), credentialsWidth, this);
    passwordEdit->setEchoMode(QLineEdit::Password);
    rememberCheck = new QCheckBox(L(u"Zapamatovat heslo v klíčence"), this);
    rememberCheck->setChecked(remember);
    accessory()->addWidget(userEdit);
    accessory()->addWidget(passwordEdit);
    accessory()->addWidget(rememberCheck);
    setTabOrder(userEdit, passwordEdit);
    setTabOrder(passwordEdit, rememberCheck);
    (user.isEmpty() ? userEdit : passwordEdit)->setFocus();
}

SMBCredentialsDialog::Answer SMBCredentialsDialog::answer() const
{
    // The values are copies, so the answer stays valid after the dialog is gone.
    return Answer{SMBDialogText::trimmedName(userEdit->text()), passwordEdit->text(),
                  rememberCheck->isChecked()};
}

SMBShareDialog::SMBShareDialog(QWidget* parent, const QString& host, const QStringList& shares)
    : SMBAlertDialog(parent, L(u"Sdílené složky na serveru „%@“", host),
                     L(u"Vyberte složku, kterou chcete připojit."))
{
    shareList = new QComboBox(this);
    shareList->setMinimumWidth(credentialsWidth);
    const QIcon folder = themeIcon(u"folder"_qs);
    for (const QString& share : shares)
        shareList->addItem(folder, share);
    // Something is selected from the start, so Return alone connects to the first share. The
    // connector does not open this dialog with an empty list.
    shareList->setCurrentIndex(0);
    accessory()->addWidget(shareList);
    shareList->setFocus();
}

QString SMBShareDialog::chosenShare() const
{
    // The box is not editable, so this is one of the given shares, or empty if there were none.
    return shareList->currentText();
}
