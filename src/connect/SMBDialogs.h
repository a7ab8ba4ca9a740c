// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDialog>
#include <QPointer>
#include <QStringList>

#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QVBoxLayout;

/// The look of the SMB flow's questions: a question icon, a bold message, an informative
/// text, the question's own controls and the buttons "Připojit" (default) and "Zrušit".
class SMBAlertDialog : public QDialog
{
    Q_OBJECT

public:
    SMBAlertDialog(QWidget* parent, const QString& message, const QString& informative);

    QString message() const;
    QString informativeText() const;

protected:
    /// Where the question's controls go, between the texts and the buttons.
    QVBoxLayout* accessory() const { return controls; }

private:
    QLabel* messageLabel;
    QLabel* informativeLabel;
    QVBoxLayout* controls;
};

/// The address dialog: a server address with the history to pick from, and optionally a
/// user name and password for the first attempt.
class SMBAddressDialog final : public SMBAlertDialog
{
    Q_OBJECT

public:
    SMBAddressDialog(QWidget* parent, const QStringList& history, bool withoutLogin, const QString& lastUser);

    /// The typed address without surrounding white space and line breaks.
    QString address() const;
    bool withoutLogin() const;
    QString user() const;
    QString password() const;
    bool remember() const;

    QComboBox* addressBox() const { return combo; }
    QCheckBox* withoutLoginBox() const { return anonymous; }
    QLineEdit* userField() const { return userEdit; }
    QLineEdit* passwordField() const { return passwordEdit; }
    QCheckBox* rememberBox() const { return rememberCheck; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void anonymousToggled();

    QComboBox* combo;
    QCheckBox* anonymous;
    QLineEdit* userEdit;
    QLineEdit* passwordEdit;
    QCheckBox* rememberCheck;
};

/// Asks for a user name and password when the server refuses or wants a sign-in.
class SMBCredentialsDialog final : public SMBAlertDialog
{
    Q_OBJECT

public:
    struct Answer
    {
        QString user; ///< spaces and tabs around it removed; may be empty
        QString password;
        bool remember = false;
    };

    /// `failed`: the previous name and password were refused.
    SMBCredentialsDialog(QWidget* parent, const QString& host, bool failed, const QString& user,
                         bool remember);

    Answer answer() const;

    QLineEdit* userField() const { return userEdit; }
    QLineEdit* passwordField() const { return passwordEdit; }
    QCheckBox* rememberBox() const { return rememberCheck; }

private:
    QLineEdit* userEdit;
    QLineEdit* passwordEdit;
    QCheckBox* rememberCheck;
};

/// Lets the user pick one of the server's shares.
class SMBShareDialog final : public SMBAlertDialog
{
    Q_OBJECT

public:
    SMBShareDialog(QWidget* parent, const QString& host, const QStringList& shares);

    QString chosenShare() const;
    QComboBox* shareBox() const { return shareList; }

private:
    QComboBox* shareList;
};

namespace SMBDialogText {
/// The user's login name, the default user name of the dialogs.
QString loginName();
/// Spaces and tabs removed from both ends (line breaks are kept: they are never typed there).
QString trimmedName(const QString& text);
} // namespace SMBDialogText
