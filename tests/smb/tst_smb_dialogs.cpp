// SPDX-License-Identifier: GPL-3.0-or-later
// tandro-test: bilingual
// The SMB flow's three dialogs, driven through the keyboard as a user would.
#include "connect/SMBDialogs.h"
#include "support/TestMain.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>

namespace {

// Drives the address, credentials and share dialogs with simulated keys and clicks, then checks
// what they show and what their getters return. Each test builds its own dialog on the stack,
// shows it and waits for the window to become active before it reads focus or sends keys, so the
// tests share no dialog state. Expected wording goes through text(), which picks the English
// string when the test language is "en" and the Czech one otherwise.
QString text(const QString& czech, const QString& english)
{
    return testsupport::testLanguage() == u"en" ? english : czech;
}

} // namespace

// Qt Test runs the private slots as tests, but a slot ending in _data only supplies rows to the
// slot with the same name minus that suffix.
class TestSMBDialogs : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void addressDialogFirstUse()
    {
        // No history, login switched off and a suggested user name: the name is filled in even
        // though its field starts disabled.
        SMBAddressDialog dialog(nullptr, {}, true, u"anna"_qs);
        dialog.show();
        // Focus is only settled in an active window; if activation fails, QVERIFY leaves the test
        // here.
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        QCOMPARE(dialog.message(), text(u"Připojit k serveru SMB"_qs, u"Connect to SMB Server"_qs));
        QVERIFY(dialog.addressBox()->hasFocus());
        QCOMPARE(dialog.address(), QString());
        QCOMPARE(dialog.userField()->text(), u"anna"_qs);
        // Without login: nothing to type but the address.
        QVERIFY(!dialog.userField()->isEnabled());
        QVERIFY(!dialog.passwordField()->isEnabled());
        QVERIFY(!dialog.rememberBox()->isEnabled());
        QVERIFY(!dialog.rememberBox()->isChecked());
        // The dialog was built with this option on, so one click turns it off and must enable the
        // three login fields together.
        dialog.withoutLoginBox()->click();
        QVERIFY(dialog.userField()->isEnabled());
        QVERIFY(dialog.passwordField()->isEnabled());
        QVERIFY(dialog.rememberBox()->isEnabled());
        QCOMPARE(dialog.passwordField()->echoMode(), QLineEdit::Password);
        QCOMPARE(dialog.passwordField()->placeholderText(), text(u"Heslo"_qs, u"Password"_qs));
        QCOMPARE(dialog.userField()->placeholderText(), text(u"Uživatelské jméno"_qs, u"User name"_qs));
    }

    void addressDialogTypingAndKeys()
    {
        SMBAddressDialog dialog(nullptr, {u"Server1"_qs, u"nas"_qs}, false, u"anna"_qs);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        // With a history, its first entry is the address from the start, before a key is pressed.
        QCOMPARE(dialog.address(), u"Server1"_qs);
        QCOMPARE(dialog.addressBox()->count(), 2);
        QVERIFY(dialog.userField()->isEnabled());

        // The history completes what is typed, ignoring case.
        dialog.addressBox()->lineEdit()->clear();
        QTest::keyClicks(dialog.addressBox(), u"ser"_qs);
        // Three typed letters give the whole entry. Lowering the case lets the check pass whether
        // completion keeps the typed "ser" or the stored "Ser".
        QCOMPARE(dialog.address().toLower(), u"server1"_qs);

        // Tab from the address to the user and on to the password.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), dialog.userField());
        // Selecting first makes the typed name replace the suggested "anna" instead of being added
        // to it.
        dialog.userField()->selectAll();
        QTest::keyClicks(dialog.userField(), u"  anna novak "_qs);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), dialog.passwordField());
        QTest::keyClicks(dialog.passwordField(), u" p:w@ "_qs);
        // user() trims only the ends: "  anna novak " becomes "anna novak", with the inner space
        // kept. The password must keep its outer spaces, which may be part of it.
        QCOMPARE(dialog.user(), u"anna novak"_qs);
        QCOMPARE(dialog.password(), u" p:w@ "_qs); // as typed
        // Set directly, because a typed Tab would move the focus instead of entering a character.
        dialog.userField()->setText(u"\t anna\t"_qs);
        QCOMPARE(dialog.user(), u"anna"_qs);
        QTest::keyClick(dialog.passwordField(), Qt::Key_Return);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
    }

    // The remembered address shown selected: the first Return connects.
    void returnConnectsToTheRememberedAddressAtOnce()
    {
        SMBAddressDialog dialog(nullptr, {u"nas.local"_qs, u"other"_qs}, true, u"anna"_qs);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        QLineEdit* field = dialog.addressBox()->lineEdit();
        // Focus may arrive a little after activation, so this retries while events are processed.
        QTRY_VERIFY(dialog.addressBox()->hasFocus());
        field->selectAll();
        QCOMPARE(field->selectedText(), u"nas.local"_qs);
        // Login is off, so the address alone is enough and no other field needs a visit first.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(dialog.address(), u"nas.local"_qs);
    }

    void addressIsTrimmedAndEscapeCancels()
    {
        SMBAddressDialog dialog(nullptr, {}, true, QString());
        dialog.show();
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        // Set in one go, since typing the tab and the newline would act as keys. Only the
        // surrounding whitespace goes; the scheme, the path and its capital letter stay.
        dialog.addressBox()->setEditText(u" \t smb://nas/Data \n"_qs);
        QCOMPARE(dialog.address(), u"smb://nas/Data"_qs);
        QTest::keyClick(dialog.addressBox(), Qt::Key_Escape);
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
    }

    void credentialsDialog_data()
    {
        // Column names and types must match the QFETCH calls in credentialsDialog().
        QTest::addColumn<bool>("failed");
        QTest::addColumn<QString>("user");
        QTest::addColumn<bool>("remember");
        QTest::addColumn<QString>("message");
        QTest::newRow("server asks") << false << QString() << false
                                     << text(u"Server „nas“ vyžaduje přihlášení"_qs,
                                             u"The server “nas” requires you to sign in"_qs);
        // After a refusal the name and the remember choice come back filled in, so only the
        // password has to be typed again.
        QTest::newRow("refused") << true << u"anna"_qs << true
                                 << text(u"Nesprávné jméno nebo heslo"_qs, u"Incorrect name or password"_qs);
    }

    void credentialsDialog()
    {
        QFETCH(bool, failed);
        QFETCH(QString, user);
        QFETCH(bool, remember);
        QFETCH(QString, message);
        SMBCredentialsDialog dialog(nullptr, u"nas"_qs, failed, user, remember);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        QCOMPARE(dialog.message(), message);
        // The hint is the same in both rows; only the message depends on whether a login has
        // failed.
        QCOMPARE(
            dialog.informativeText(),
            text(u"Zadejte jméno a heslo pro smb://nas\n(doménový účet zapište jako DOMENA;jmeno)."_qs,
                 u"Enter your name and password for smb://nas\n(write a domain account as DOMAIN;name)."_qs));
        QCOMPARE(dialog.userField()->text(), user);
        QCOMPARE(dialog.rememberBox()->isChecked(), remember);
        // The empty field takes the typing: the name when there is none, else the password.
        QCOMPARE(QApplication::focusWidget(), user.isEmpty() ? dialog.userField() : dialog.passwordField());
        if (user.isEmpty()) {
            // The outer spaces test trimming, and the semicolon must survive as the separator
            // between domain and name.
            QTest::keyClicks(dialog.userField(), u"  CORP;anna "_qs);
            QTest::keyClick(dialog.userField(), Qt::Key_Tab);
        }
        // Both rows have the password field focused by now: the first through Tab, the second from
        // the start. The trailing space must reach the answer.
        QTest::keyClicks(QApplication::focusWidget(), u"s3cret "_qs);
        // The answer is read while the dialog is still open, so it reflects the fields and not the
        // closing key.
        const SMBCredentialsDialog::Answer answer = dialog.answer();
        QCOMPARE(answer.user, user.isEmpty() ? u"CORP;anna"_qs : user);
        QCOMPARE(answer.password, u"s3cret "_qs);
        QCOMPARE(answer.remember, remember);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
    }

    void shareDialog()
    {
        SMBShareDialog dialog(nullptr, u"nas"_qs, {u"photos 2"_qs, u"Photos 10"_qs, u"Team Data"_qs});
        dialog.show();
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        QCOMPARE(dialog.message(),
                 text(u"Sdílené složky na serveru „nas“"_qs, u"Shared folders on “nas”"_qs));
        QCOMPARE(dialog.informativeText(), text(u"Vyberte složku, kterou chcete připojit."_qs,
                                                u"Choose the folder you want to connect to."_qs));
        QVERIFY(dialog.shareBox()->hasFocus());
        QCOMPARE(dialog.shareBox()->count(), 3);
        // The first name given is preselected, so Return alone would choose it.
        QCOMPARE(dialog.chosenShare(), u"photos 2"_qs);
        for (int i = 0; i < dialog.shareBox()->count(); ++i)
            QVERIFY(!dialog.shareBox()->itemIcon(i).isNull());
        // Two steps down from index 0 reach index 2, "Team Data".
        QTest::keyClick(dialog.shareBox(), Qt::Key_Down);
        QTest::keyClick(dialog.shareBox(), Qt::Key_Down);
        QCOMPARE(dialog.chosenShare(), u"Team Data"_qs);
        QTest::keyClick(dialog.shareBox(), Qt::Key_Return);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
    }
};

// The Q_OBJECT class lives in this source file, so the moc output has to be included here, after
// the class is defined.
TANDRO_TEST_MAIN(TestSMBDialogs)
#include "tst_smb_dialogs.moc"
