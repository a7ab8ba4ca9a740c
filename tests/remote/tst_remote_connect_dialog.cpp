// SPDX-License-Identifier: GPL-3.0-or-later
// tandro-test: bilingual
// The connect dialog driven through its widgets: what it starts with, how the protocol
// choice changes the form, what it returns, its validation and what it remembers. The key
// ring is unreachable here (no session bus), so it finds nothing; the key-ring cases run
// against a real Secret Service with the server tests.
#include "connect/RemoteConnectDialog.h"
#include "core/Localization.h"
#include "core/Preferences.h"
#include "remote/CertificateTrust.h"
#include "support/ModalScript.h"
#include "support/RemoteServers.h"
#include "support/ScriptedPrompt.h"
#include "support/TestMain.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QCompleter>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>

using testsupport::ModalScript;

namespace {

// Queues scripted steps, one per modal dialog expected to open, and compares what came out
// afterwards. Apart from the check of the labels, the cases go through runDialog: a step runs
// inside the open dialog, sets or reads its widgets and ends it with accept or reject, which lets
// run() return. Form carries values into the widgets through fill, and in the cases about
// remembered settings it carries out what they showed. Cases share the stored preferences, so init
// drops the last connection before each one. The home and session bus settings in main must come
// before the application object.
struct Form
{
    // 0 is FTP, 1 is FTPS and 2 is SFTP; the data tables below use the same numbers.
    int protocol = 0; ///< segment
    QString host;
    // Kept as text, so a case can enter letters or nothing as well as a number.
    QString port;
    QString user;
    QString password;
    bool anonymous = false;
    QString key;
    QString path;
    // True selects segment 1 of the mode control, false segment 0.
    bool active = false;
    bool ignoreCertificate = false;
    bool remember = false;
};

// Sets the five values that most often differ; key, path and the four flags keep their defaults,
// and a case that needs them sets them on the returned object.
Form form(int protocol, const QString& host, const QString& port, const QString& user = {},
          const QString& password = {})
{
    Form f;
    f.protocol = protocol;
    f.host = host;
    f.port = port;
    f.user = user;
    f.password = password;
    return f;
}

} // namespace

// The macro specialises a Qt template, so it must stand outside the unnamed namespace, which is
// closed and reopened around it. It comes after Form is complete and before the data tables that
// use Form as a column type.
Q_DECLARE_METATYPE(Form)
Q_DECLARE_METATYPE(RemoteConfig)

namespace {

// Writes to every input, including those the chosen protocol disables. Qt lets code set the value
// of a disabled widget, and the cases on ignored settings depend on that.
void fill(RemoteConnectDialog* d, const Form& form)
{
    // A click takes the same path as a user's choice, so the dialog's reaction to a new protocol
    // runs too. A segment that is already selected is left alone.
    if (d->protocolControl()->selectedSegment() != form.protocol)
        d->protocolControl()->segment(form.protocol)->click();
    d->hostField()->setText(form.host);
    // Must follow the protocol choice, which may rewrite the port: "21" entered before a click on
    // SFTP would turn into "22".
    d->portField()->setText(form.port);
    d->userField()->setText(form.user);
    d->passwordField()->setText(form.password);
    d->anonymousCheckbox()->setChecked(form.anonymous);
    d->keyField()->setText(form.key);
    d->pathField()->setText(form.path);
    d->modeControl()->setSelectedSegment(form.active ? 1 : 0);
    d->certificateCheckbox()->setChecked(form.ignoreCertificate);
    d->rememberCheckbox()->setChecked(form.remember);
}

// The form is captured by value because the step runs later, inside the dialog's run(), when the
// caller's object may be gone. If validation rejects the form, the dialog opens again and the
// script needs a further step.
ModalScript::Step submit(const Form& form)
{
    return ModalScript::on<RemoteConnectDialog>([form](RemoteConnectDialog* d) {
        fill(d, form);
        d->accept();
    });
}

// Runs one dialog with `steps` and returns what it gave.
std::optional<RemoteConfig> runDialog(QList<ModalScript::Step> steps, ModalScript* script = nullptr)
{
    // Used when the caller has no interest in the script afterwards; a caller that wants to read
    // `shown` or `unexpected` passes its own.
    ModalScript own;
    ModalScript& s = script ? *script : own;
    s.steps = std::move(steps);
    RemoteConnectDialog dialog;
    // Blocks until the dialog has ended for good, so the steps have to be in the script before
    // this call.
    const std::optional<RemoteConfig> result = dialog.run();
    // Both directions count: a dialog nobody planned for, and a planned one that never opened.
    // qFail records the failure but does not leave the function, so the caller still gets the
    // result.
    if (!s.unexpected.isEmpty() || !s.steps.isEmpty())
        QTest::qFail(qPrintable(u"dialogs not as scripted: unexpected %1, %2 steps left"_qs
                                    .arg(s.unexpected.join(u", "_qs))
                                    .arg(s.steps.size())),
                     __FILE__, __LINE__);
    return result;
}

// The state of the eight controls that depend on the protocol or the anonymous box, taken as one
// value so that a single comparison covers them.
struct Enabled
{
    // The order matters: enabledState, firstUse and the list in the enabling test fill or read
    // these by position, and two swapped bools would still compile.
    bool anonymous, user, password, remember, key, keyButton, mode, certificate;
    // QCOMPARE needs the operator to compare two whole states.
    bool operator==(const Enabled&) const = default;
};

/// A configuration with a host to choose, one left out as a pattern, and one from an Include.
void writeSshConfig()
{
    const QString ssh = QDir::homePath() + u"/.ssh"_qs;
    QDir().mkpath(ssh + u"/conf.d"_qs);
    QFile config(ssh + u"/config"_qs);
    config.open(QIODevice::WriteOnly | QIODevice::Truncate);
    config.write("Host work\n  HostName 127.0.0.1\n  Port 2200\n  User anna\n  IdentityFile ~/.ssh/work_key\n"
                 "Host *.corp\n  User nobody\nInclude conf.d/*\n");
    QFile extra(ssh + u"/conf.d/extra"_qs);
    extra.open(QIODevice::WriteOnly | QIODevice::Truncate);
    extra.write("Host extra\n");
}

/// The entries the server field's list shows now.
QStringList shownServers(RemoteConnectDialog* d)
{
    QStringList shown;
    QCompleter* completer = d->serverCompleter();
    if (!completer->popup()->isVisible())
        return shown;
    QAbstractItemModel* model = completer->popup()->model();
    for (int row = 0; row < model->rowCount(); ++row)
        shown.append(model->index(row, 0).data().toString());
    return shown;
}

/// Picks the entry showing `text` in the open list with the keyboard.
bool pickServer(RemoteConnectDialog* d, const QString& text)
{
    QAbstractItemView* popup = d->serverCompleter()->popup();
    const QStringList shown = shownServers(d);
    const qsizetype row = shown.indexOf(text);
    if (row < 0)
        return false;
    popup->setCurrentIndex(popup->model()->index(int(row), 0));
    QTest::keyClick(popup, Qt::Key_Return);
    return true;
}

Enabled enabledState(RemoteConnectDialog* d)
{
    return {d->anonymousCheckbox()->isEnabled(), d->userField()->isEnabled(),
            d->passwordField()->isEnabled(),     d->rememberCheckbox()->isEnabled(),
            d->keyField()->isEnabled(),          d->keyButton()->isEnabled(),
            d->modeControl()->isEnabled(),       d->certificateCheckbox()->isEnabled()};
}

} // namespace

class TestRemoteConnectDialog : public QObject
{
    Q_OBJECT

    bool english() const { return testsupport::testLanguage() == u"en"; }

private Q_SLOTS:
    void init()
    {
        QSettings().remove(u"remoteLastConnection"_qs);
        QSettings().remove(u"remoteRecentConnections"_qs);
        QFile::remove(QDir::homePath() + u"/.ssh/config"_qs);
        Preferences::sync();
    }

    // With nothing stored, the dialog must open on plain FTP with port 21, empty texts and the
    // cursor in the host field. The step only records; the checks follow once the dialog is
    // closed, because a failed QVERIFY in the lambda would return before reject().
    void firstUse()
    {
        struct Seen
        {
            // The numbers and flags start at values the test does not expect (-1, ticked, no
            // focus), so a step that never ran cannot pass for a correct dialog.
            int protocol = -1;
            QString host, port, user, password, key, path;
            int mode = -1;
            bool anonymous = true, certificate = true, remember = true;
            Enabled enabled{};
            bool hostHasFocus = false;
        } seen;
        ScriptedPrompt prompt;
        const auto result = runDialog({ModalScript::on<RemoteConnectDialog>([&](RemoteConnectDialog* d) {
            // Filled by position in the order of Seen, where the certificate flag comes before
            // remember and the mode before the anonymous flag; Form has another order.
            seen = {d->protocolControl()->selectedSegment(),
                    d->hostField()->text(),
                    d->portField()->text(),
                    d->userField()->text(),
                    d->passwordField()->text(),
                    d->keyField()->text(),
                    d->pathField()->text(),
                    d->modeControl()->selectedSegment(),
                    d->anonymousCheckbox()->isChecked(),
                    d->certificateCheckbox()->isChecked(),
                    d->rememberCheckbox()->isChecked(),
                    enabledState(d),
                    d->focusWidget() == d->hostField()};
            d->reject();
        })});
        // A cancelled dialog gives an empty optional, not a configuration with default values.
        QVERIFY(!result);
        QCOMPARE(seen.protocol, 0);
        QCOMPARE(seen.port, u"21"_qs);
        for (const QString& text : {seen.host, seen.user, seen.password, seen.key, seen.path})
            QVERIFY(text.isEmpty());
        QCOMPARE(seen.mode, 0);
        QVERIFY(!seen.anonymous && !seen.certificate && !seen.remember);
        // Plain FTP: the login controls and the mode are usable, while the key, its button and the
        // certificate box are not.
        QCOMPARE(seen.enabled, (Enabled{true, true, true, true, false, false, true, false}));
        QVERIFY(seen.hostHasFocus);
        // Cancelling stores nothing.
        QVERIFY(!Preferences::remoteLastConnection());
        // Cancelling with an empty host must not trigger the validation messages.
        QVERIFY(prompt.questions.isEmpty());
    }

    // The dialog is built but never run, so its labels can be read without a script. The expected
    // text depends on the language the test runs in.
    void texts()
    {
        RemoteConnectDialog d;
        QCOMPARE(d.message(),
                 english() ? u"Connect to FTP / SFTP Server"_qs : u"Připojit k serveru FTP / SFTP"_qs);
        QCOMPARE(d.anonymousCheckbox()->text(),
                 english() ? u"Anonymous login"_qs : u"Anonymní přihlášení"_qs);
        QCOMPARE(d.rememberCheckbox()->text(),
                 english() ? u"Remember this password in my keyring"_qs : u"Zapamatovat heslo v klíčence"_qs);
        QCOMPARE(d.passwordField()->placeholderText(),
                 english() ? u"Password (empty = from keyring)"_qs : u"Heslo (prázdné = z klíčenky)"_qs);
        QCOMPARE(d.hostField()->placeholderText(),
                 english() ? u"ftp.example.com or 192.168.1.10"_qs : u"ftp.example.com nebo 192.168.1.10"_qs);
        // Protocol titles and the port and key placeholders are the same in both languages.
        QCOMPARE(d.protocolControl()->segment(1)->text(), u"FTP SSL"_qs);
        QCOMPARE(d.portField()->placeholderText(), u"21"_qs);
        QCOMPARE(d.keyField()->placeholderText(), u"~/.ssh/id_ed25519"_qs);
        QCOMPARE(d.modeControl()->segment(1)->text(), english() ? u"Active"_qs : u"Aktivní"_qs);
        // The form has to keep at least 380 by 330, however short the texts of a language are.
        QVERIFY(d.form()->minimumWidth() >= 380 && d.form()->minimumHeight() >= 330);
    }

    // Each row gives the starting choice and the eight flags that must follow from it, in the
    // member order of Enabled.
    void enablingFollowsProtocolAndAnonymous_data()
    {
        QTest::addColumn<int>("protocol");
        QTest::addColumn<bool>("anonymous");
        QTest::addColumn<QList<bool>>(
            "enabled"); // anonymous, user, password, remember, key, keyButton, mode, cert
        QTest::newRow("ftp") << 0 << false << QList<bool>{true, true, true, true, false, false, true, false};
        // An anonymous login switches off the user, the password and the remember box, while the
        // anonymous box itself stays usable so that it can be unticked.
        QTest::newRow("ftp anonymous")
            << 0 << true << QList<bool>{true, false, false, false, false, false, true, false};
        // FTPS differs from FTP in one flag only, the certificate box.
        QTest::newRow("ftps") << 1 << false << QList<bool>{true, true, true, true, false, false, true, true};
        QTest::newRow("ftps anonymous")
            << 1 << true << QList<bool>{true, false, false, false, false, false, true, true};
        QTest::newRow("sftp") << 2 << false << QList<bool>{false, true, true, true, true, true, false, false};
        // SFTP always logs in: a ticked anonymous box does not count there.
        QTest::newRow("sftp anonymous")
            << 2 << true << QList<bool>{false, true, true, true, true, true, false, false};
    }
    void enablingFollowsProtocolAndAnonymous()
    {
        QFETCH(int, protocol);
        QFETCH(bool, anonymous);
        QFETCH(QList<bool>, enabled);
        Enabled seen{};
        bool kept = false;
        runDialog({ModalScript::on<RemoteConnectDialog>([&](RemoteConnectDialog* d) {
            // The anonymous box is ticked while it still can be, then the protocol chosen.
            d->anonymousCheckbox()->setChecked(anonymous);
            // The text is set while the field is enabled; for an anonymous FTP or FTPS login the
            // field is already disabled, and the value must survive there too.
            d->userField()->setText(u"kept"_qs);
            // In the FTP rows this segment is already selected, so what is seen there comes from
            // the anonymous box alone.
            d->protocolControl()->segment(protocol)->click();
            seen = enabledState(d);
            // Disabled controls keep their values.
            kept = d->userField()->text() == u"kept" && d->anonymousCheckbox()->isChecked() == anonymous;
            d->reject();
        })});
        // Flattened to a list because the expected column is one; the order must match the rows
        // above.
        const QList<bool> flags{seen.anonymous, seen.user,      seen.password, seen.remember,
                                seen.key,       seen.keyButton, seen.mode,     seen.certificate};
        QCOMPARE(flags, enabled);
        QVERIFY(kept);
    }

    // The rows pin one rule: a port is replaced when it is empty or equals the default of the
    // protocol being left, and any other text stays.
    void portFollowsProtocolUnlessTyped_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QList<int>>("clicks");
        QTest::addColumn<QString>("port");
        QTest::newRow("21 to SFTP") << u"21"_qs << QList<int>{2} << u"22"_qs;
        QTest::newRow("21 to SFTP and back") << u"21"_qs << QList<int>{2, 0} << u"21"_qs;
        // Two changes in a row: 21 is FTP's default and becomes 22, then 22 is SFTP's default and
        // becomes 21 for FTPS.
        QTest::newRow("22 to FTPS via SFTP") << u"21"_qs << QList<int>{2, 1} << u"21"_qs;
        QTest::newRow("FTP to FTPS keeps 21") << u"21"_qs << QList<int>{1} << u"21"_qs;
        // 2121 is no protocol's default, so neither the way to SFTP nor the way back touches it.
        QTest::newRow("typed 2121 stays") << u"2121"_qs << QList<int>{2, 0} << u"2121"_qs;
        QTest::newRow("22 typed for FTP stays") << u"22"_qs << QList<int>{2} << u"22"_qs;
        QTest::newRow("empty gets the default") << QString() << QList<int>{2} << u"22"_qs;
        QTest::newRow("letters stay") << u"abc"_qs << QList<int>{2} << u"abc"_qs;
        QTest::newRow("same segment again") << u"21"_qs << QList<int>{0} << u"21"_qs;
    }
    void portFollowsProtocolUnlessTyped()
    {
        QFETCH(QString, typed);
        QFETCH(QList<int>, clicks);
        QFETCH(QString, port);
        QString seen;
        runDialog({ModalScript::on<RemoteConnectDialog>([&](RemoteConnectDialog* d) {
            // Typed before the clicks, while the dialog is still on FTP because init left nothing
            // stored; the first click is therefore judged against 21.
            d->portField()->setText(typed);
            for (int segment : clicks)
                d->protocolControl()->segment(segment)->click();
            seen = d->portField()->text();
            d->reject();
        })});
        QCOMPARE(seen, port);
    }

    // Each row pairs what is typed with the configuration that must come back. Fields a row does
    // not set are expected at the defaults of RemoteConfig, so a value leaking from an ignored
    // control shows up.
    void formGivesConfiguration_data()
    {
        QTest::addColumn<Form>("form");
        QTest::addColumn<RemoteConfig>("expected");
        auto config = [](RemoteProtocol proto, const QString& host, qint64 port, const QString& user) {
            RemoteConfig c;
            c.proto = proto;
            c.host = host;
            c.port = port;
            c.user = user;
            return c;
        };
        {
            Form f = form(2, u"sftp://h/home"_qs, u"22"_qs, u"anna"_qs);
            QTest::newRow("address pasted into the host")
                << f << config(RemoteProtocol::sftp, u"h"_qs, 22, u"anna"_qs);
        }
        {
            // The protocol comes from the selector, not from a pasted scheme.
            Form f = form(0, u"sftp://h"_qs, u"21"_qs, u"anna"_qs);
            QTest::newRow("scheme does not choose")
                << f << config(RemoteProtocol::ftp, u"h"_qs, 21, u"anna"_qs);
        }
        {
            Form f = form(0, u" \tftp.example.com\t "_qs, u"2121"_qs, u"\t anna "_qs, u" pass "_qs);
            RemoteConfig c = config(RemoteProtocol::ftp, u"ftp.example.com"_qs, 2121, u"anna"_qs);
            c.password = u" pass "_qs; // a password is taken as typed
            QTest::newRow("spaces and tabs trimmed") << f << c;
        }
        {
            // Only the path is cut here: "anna@h:2121/pub" gives "anna@h:2121". The port is taken
            // from the port field, which is empty, so FTP's 21 applies and not the 2121 in the
            // host.
            Form f = form(0, u"anna@h:2121/pub"_qs, QString(), u"anna"_qs);
            QTest::newRow("user and port in the host stay")
                << f << config(RemoteProtocol::ftp, u"anna@h:2121"_qs, 21, u"anna"_qs);
        }
        {
            // Text that is no number falls back to the default of the chosen protocol, here 22 for
            // SFTP.
            Form f = form(2, u"h"_qs, u"abc"_qs, u"anna"_qs);
            QTest::newRow("letters in the port")
                << f << config(RemoteProtocol::sftp, u"h"_qs, 22, u"anna"_qs);
        }
        {
            Form f = form(1, u"h"_qs, u"99999"_qs, u"anna"_qs);
            // The same box is ignored in the SFTP and plain FTP rows below; with FTPS it is
            // enabled, so it counts.
            f.ignoreCertificate = true;
            f.active = true;
            RemoteConfig c = config(RemoteProtocol::ftps, u"h"_qs, 99999, u"anna"_qs);
            c.ignoreCertificate = true;
            c.activeMode = true;
            QTest::newRow("ftps certificate, active mode") << f << c;
        }
        {
            // Values of disabled controls do not apply: SFTP has no anonymous login, mode or
            // certificate; FTP has no key.
            Form f = form(2, u"h"_qs, u"22"_qs, u"anna"_qs);
            f.anonymous = true;
            f.active = true;
            f.ignoreCertificate = true;
            // The spaces around the key path are trimmed, and the "~" is returned as typed, not
            // expanded.
            f.key = u" ~/.ssh/id_test "_qs;
            RemoteConfig c = config(RemoteProtocol::sftp, u"h"_qs, 22, u"anna"_qs);
            c.keyPath = u"~/.ssh/id_test"_qs;
            QTest::newRow("sftp ignores ftp settings") << f << c;
            Form g = form(0, u"h"_qs, u"21"_qs, u"anna"_qs);
            g.key = u"~/.ssh/id_test"_qs;
            g.ignoreCertificate = true;
            QTest::newRow("ftp ignores key and certificate")
                << g << config(RemoteProtocol::ftp, u"h"_qs, 21, u"anna"_qs);
        }
        {
            // The user is empty, which validation accepts only because the anonymous login applies
            // to FTP.
            Form f = form(0, u"h"_qs, u"21"_qs);
            f.anonymous = true;
            RemoteConfig c = config(RemoteProtocol::ftp, u"h"_qs, 21, QString());
            c.anonymous = true;
            QTest::newRow("anonymous ftp needs no user") << f << c;
        }
        {
            // Spaces and the outer slashes go, so " /var/www/ " gives "var/www"; the slash inside
            // stays.
            Form f = form(0, u"h"_qs, u"21"_qs, u"anna"_qs);
            f.path = u" /var/www/ "_qs;
            RemoteConfig c = config(RemoteProtocol::ftp, u"h"_qs, 21, u"anna"_qs);
            c.initialPath = u"var/www"_qs;
            QTest::newRow("folder relative to the login folder") << f << c;
            // Nothing is left of a lone "/" once the slashes are stripped, so the expected
            // configuration sets no folder at all.
            f.path = u"/"_qs;
            QTest::newRow("folder / is the login folder")
                << f << config(RemoteProtocol::ftp, u"h"_qs, 21, u"anna"_qs);
        }
    }
    // Submits the row's form once and expects no message. The fields are compared one by one, so a
    // failure names the field that differs.
    void formGivesConfiguration()
    {
        QFETCH(Form, form);
        QFETCH(RemoteConfig, expected);
        ScriptedPrompt prompt;
        const std::optional<RemoteConfig> c = runDialog({submit(form)});
        // Must come before the comparisons, which dereference the optional.
        QVERIFY(c);
        QVERIFY(prompt.questions.isEmpty());
        QCOMPARE(c->proto, expected.proto);
        QCOMPARE(c->host, expected.host);
        QCOMPARE(c->port, expected.port);
        QCOMPARE(c->user, expected.user);
        QCOMPARE(c->password, expected.password);
        QCOMPARE(c->anonymous, expected.anonymous);
        QCOMPARE(c->keyPath, expected.keyPath);
        QCOMPARE(c->initialPath, expected.initialPath);
        QCOMPARE(c->ignoreCertificate, expected.ignoreCertificate);
        QCOMPARE(c->activeMode, expected.activeMode);
    }

    // One call of run() shows the form three times: no host, then no user, then valid input. Each
    // rejected form brings a message and the form again, and each showing uses up one step.
    void validationShowsTheFormAgain()
    {
        ScriptedPrompt prompt;
        {
            // Passed in by the case itself, because it reads the number of showings after the run.
            ModalScript script;
            QStringList hostsSeen;
            auto look = [&](RemoteConnectDialog* d) { hostsSeen.append(d->hostField()->text()); };
            const auto result =
                runDialog({ModalScript::on<RemoteConnectDialog>([&](RemoteConnectDialog* d) {
                               look(d);
                               d->userField()->setText(u"anna"_qs);
                               d->accept(); // no host
                           }),
                           ModalScript::on<RemoteConnectDialog>([&](RemoteConnectDialog* d) {
                               look(d);
                               // The form is as the user left it.
                               QCOMPARE(d->userField()->text(), u"anna"_qs);
                               // This cures the first complaint and leaves the user empty, so the
                               // second showing fails on the next rule.
                               d->hostField()->setText(u"h"_qs);
                               d->userField()->clear();
                               d->protocolControl()->segment(2)->click();
                               d->anonymousCheckbox()->setChecked(true);
                               d->accept(); // SFTP needs a user even with the anonymous box ticked
                           }),
                           ModalScript::on<RemoteConnectDialog>([&](RemoteConnectDialog* d) {
                               look(d);
                               // Back on FTP the box ticked earlier counts again, so the empty
                               // user is no longer an error.
                               d->protocolControl()->segment(0)->click();
                               d->accept(); // anonymous FTP: fine
                           })},
                          &script);
            QVERIFY(result);
            QCOMPARE(script.shown, 3);
            // The host is read as each showing begins: empty at first, still empty after the first
            // message, then "h" as entered in the second showing.
            QCOMPARE(hostsSeen, (QStringList{QString(), QString(), u"h"_qs}));
            QCOMPARE(prompt.questions.size(), 2);
            QCOMPARE(prompt.questions.at(0).title,
                     english() ? u"Enter the server address."_qs : u"Zadejte adresu serveru."_qs);
            QCOMPARE(prompt.questions.at(1).title,
                     english() ? u"Enter the user name."_qs : u"Zadejte uživatelské jméno."_qs);
            for (const Prompt::Message& m : prompt.questions) {
                QVERIFY(m.text.isEmpty());
                // A message with at most one button only informs; it offers the user no choice.
                QVERIFY(m.buttons.size() <= 1);
            }
            QVERIFY(result->anonymous);
            QCOMPARE(result->proto, RemoteProtocol::ftp);
        }
        // Cancelling after a validation message returns nothing.
        const auto cancelled =
            runDialog({ModalScript::on<RemoteConnectDialog>([](RemoteConnectDialog* d) {
                           // The successful run above has stored host "h" and init does not run
                           // within a test, so the field has to be emptied to trigger the message.
                           d->hostField()->clear();
                           d->accept();
                       }),
                       ModalScript::on<RemoteConnectDialog>([](RemoteConnectDialog* d) { d->reject(); })});
        QVERIFY(!cancelled);
    }

    // With a connector the dialog stays open while the connection is tried; a failure is
    // shown in it with the tool's words below, the form usable again; only a configuration
    // that connected ends it. Cancel while connecting ends it with nothing, and the late
    // reply changes nothing.
    void staysOpenUntilConnected()
    {
        ScriptedPrompt prompt;
        QList<RemoteConfig> tried;
        QList<std::function<void(const std::optional<Error>&)>> replies;
        const RemoteConnectDialog::Connector connector = [&](const RemoteConfig& config, auto done) {
            tried.append(config);
            replies.append(done);
        };
        struct Seen
        {
            QString connecting, failure, detail;
            bool formOffWhileConnecting = false, formBackAfterwards = false, openAfterFailure = false;
        } seen;
        ModalScript script;
        script.steps = {ModalScript::on<RemoteConnectDialog>([&](RemoteConnectDialog* d) {
            fill(d, form(0, u"h"_qs, u"2121"_qs, u"anna"_qs, u"wrong"_qs));
            d->accept();
            seen.connecting = d->statusLabel()->text();
            seen.formOffWhileConnecting = d->isConnecting() && !d->form()->isEnabled();
            d->accept(); // a second Connect while one runs does nothing
            replies.takeFirst()(Error(0, u"Server odmítl přihlášení."_qs, u"curl: (67) Access denied: 530"_qs));
            seen.openAfterFailure = d->isVisible();
            seen.failure = d->statusLabel()->text();
            seen.detail = d->detailLabel()->text();
            seen.formBackAfterwards = !d->isConnecting() && d->form()->isEnabled();
            d->passwordField()->setText(u"right"_qs);
            d->accept();
            replies.takeFirst()(std::nullopt);
        })};
        RemoteConnectDialog dialog;
        const std::optional<RemoteConfig> result = dialog.run(connector);
        QVERIFY(script.steps.isEmpty() && script.unexpected.isEmpty());
        QCOMPARE(seen.connecting, english() ? u"Connecting to ftp://anna@h:2121/…"_qs
                                            : u"Připojuji k ftp://anna@h:2121/…"_qs);
        QVERIFY(seen.formOffWhileConnecting);
        QVERIFY(seen.openAfterFailure);
        QCOMPARE(seen.failure, u"Server odmítl přihlášení."_qs);
        QCOMPARE(seen.detail, u"curl: (67) Access denied: 530"_qs);
        QVERIFY(seen.formBackAfterwards);
        QCOMPARE(tried.size(), 2);
        QCOMPARE(tried.at(0).password, u"wrong"_qs);
        QVERIFY(result);
        QCOMPARE(result->password, u"right"_qs);
        QCOMPARE(result->port, 2121);
        QVERIFY(prompt.questions.isEmpty() && prompt.alerts.isEmpty());

        // Cancelled while connecting: nothing, and the reply that comes later is dropped.
        replies.clear();
        ModalScript cancelling;
        cancelling.steps = {ModalScript::on<RemoteConnectDialog>([&](RemoteConnectDialog* d) {
            fill(d, form(0, u"h"_qs, u"21"_qs, u"anna"_qs, u"pw"_qs));
            d->accept();
            d->reject();
        })};
        RemoteConnectDialog again;
        QVERIFY(!again.run(connector));
        QCOMPARE(replies.size(), 1);
        replies.takeFirst()(std::nullopt);
        QVERIFY(!again.isVisible());
        QVERIFY(cancelling.steps.isEmpty() && cancelling.unexpected.isEmpty());
    }

    // Submits a form, checks the stored map and the settings file, then opens a second dialog to
    // see what it is filled with.
    void lastConnectionIsRemembered()
    {
        // Host and folder are typed in their untidy form to show that the cleaned values are
        // stored: "server.test" without scheme and path, "srv/data" without outer slashes.
        Form typed = form(2, u"sftp://server.test/x"_qs, u"2222"_qs, u"anna"_qs, u"secret"_qs);
        typed.key = u"~/.ssh/id_test"_qs;
        typed.path = u"/srv/data/"_qs;
        QVERIFY(runDialog({submit(typed)}));

        // If nothing was stored, an empty map takes its place and the comparison fails in the
        // ordinary way.
        const QVariantMap stored = Preferences::remoteLastConnection().value_or(QVariantMap());
        const QVariantMap expected{
            {u"proto"_qs, u"sftp"_qs},    {u"host"_qs, u"server.test"_qs}, {u"port"_qs, qint64(2222)},
            {u"user"_qs, u"anna"_qs},     {u"anonymous"_qs, false},        {u"key"_qs, u"~/.ssh/id_test"_qs},
            {u"path"_qs, u"srv/data"_qs}, {u"ignoreCert"_qs, false},       {u"active"_qs, false}};
        QCOMPARE(stored, expected);
        // The password is written nowhere in the preferences.
        Preferences::sync();
        // Reads the raw file, so the password would be found under whatever key it was written.
        // The sync before it brings the file up to date.
        QFile file(QSettings().fileName());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(!file.readAll().contains("secret"));

        // The next dialog starts from it, without the password and with remember off.
        Form seen;
        runDialog({ModalScript::on<RemoteConnectDialog>([&](RemoteConnectDialog* d) {
            // Filled by position in the member order of Form, which has the anonymous flag before
            // the key and the path.
            seen = {d->protocolControl()->selectedSegment(),
                    d->hostField()->text(),
                    d->portField()->text(),
                    d->userField()->text(),
                    d->passwordField()->text(),
                    d->anonymousCheckbox()->isChecked(),
                    d->keyField()->text(),
                    d->pathField()->text(),
                    d->modeControl()->selectedSegment() == 1,
                    d->certificateCheckbox()->isChecked(),
                    d->rememberCheckbox()->isChecked()};
            // The port rule starts from the stored protocol: 2222 is the user's own.
            d->protocolControl()->segment(0)->click();
            // Joins the port before and after the change to FTP, so one comparison checks both.
            // 2222 is not SFTP's default and must stay, which gives "2222|2222".
            seen.port += u'|' + d->portField()->text();
            d->reject();
        })});
        QCOMPARE(seen.protocol, 2);
        QCOMPARE(seen.host, u"server.test"_qs);
        QCOMPARE(seen.port, u"2222|2222"_qs);
        QCOMPARE(seen.user, u"anna"_qs);
        QVERIFY(seen.password.isEmpty());
        QCOMPARE(seen.key, u"~/.ssh/id_test"_qs);
        QCOMPARE(seen.path, u"srv/data"_qs);
        QVERIFY(!seen.remember);
    }

    // "Don't verify the server certificate" comes back with the FTPS connection it was given for.
    void certificateChoiceIsRemembered_data()
    {
        QTest::addColumn<bool>("ignore");
        QTest::newRow("not verified") << true;
        QTest::newRow("verified") << false;
    }
    void certificateChoiceIsRemembered()
    {
        QFETCH(bool, ignore);
        Form typed = form(1, u"secure.test"_qs, u"990"_qs, u"anna"_qs, u"pw"_qs);
        typed.ignoreCertificate = ignore;
        QVERIFY(runDialog({submit(typed)}));
        QCOMPARE(Preferences::remoteLastConnection().value_or(QVariantMap()).value(u"ignoreCert"_qs),
                 QVariant(ignore));
        // Stored on disk and read back as another start of the program would.
        Preferences::sync();
        const QVariantMap onDisk = QSettings().value(u"remoteLastConnection"_qs).toMap();
        QCOMPARE(onDisk.value(u"ignoreCert"_qs), QVariant(ignore));
        bool checked = !ignore;
        bool enabled = false;
        runDialog({ModalScript::on<RemoteConnectDialog>([&](RemoteConnectDialog* d) {
            checked = d->certificateCheckbox()->isChecked();
            enabled = d->certificateCheckbox()->isEnabled();
            d->reject();
        })});
        QCOMPARE(checked, ignore);
        QVERIFY(enabled);
    }

    // The choice belongs to the server it was made for: after connecting to a checked server,
    // typing the unchecked one's address ticks the box again, and a new server starts checked.
    void certificateChoiceIsRememberedPerServer()
    {
        Form unchecked = form(1, u"self-signed.test"_qs, u"21"_qs, u"anna"_qs, u"pw"_qs);
        unchecked.ignoreCertificate = true;
        QVERIFY(runDialog({submit(unchecked)}));
        QVERIFY(runDialog({submit(form(1, u"checked.test"_qs, u"21"_qs, u"anna"_qs, u"pw"_qs))}));
        QVERIFY(CertificateTrust::remembered(u"self-signed.test"_qs, 21).ignoreCertificate);
        QVERIFY(!CertificateTrust::remembered(u"checked.test"_qs, 21).ignoreCertificate);

        QStringList seen;
        const auto look = [&](RemoteConnectDialog* d) {
            seen.append(d->certificateCheckbox()->isChecked() ? u"ignored"_qs : u"checked"_qs);
        };
        const auto typeInto = [](QLineEdit* field, const QString& text) {
            field->selectAll();
            QTest::keyClicks(field, text);
        };
        const std::optional<RemoteConfig> typed =
            runDialog({ModalScript::on<RemoteConnectDialog>([&](RemoteConnectDialog* d) {
                look(d); // the last server's
                typeInto(d->hostField(), u"self-signed.test"_qs);
                look(d);
                typeInto(d->portField(), u"2121"_qs); // another port, another server
                look(d);
                typeInto(d->portField(), u"21"_qs);
                look(d);
                typeInto(d->hostField(), u"new.test"_qs);
                look(d);
                typeInto(d->hostField(), u"self-signed.test"_qs);
                d->accept();
            })});
        QCOMPARE(seen,
                 (QStringList{u"checked"_qs, u"ignored"_qs, u"checked"_qs, u"ignored"_qs, u"checked"_qs}));
        QVERIFY(typed && typed->ignoreCertificate);
    }

    // Stored values may be absent, unknown or of another type. The dialog must then fall back to
    // its defaults for each value on its own and keep the usable ones.
    void storedDictionaryOfOtherTypes_data()
    {
        QTest::addColumn<QVariantMap>("stored");
        QTest::addColumn<int>("protocol");
        QTest::addColumn<QString>("port");
        QTest::addColumn<QString>("host");
        QTest::addColumn<bool>("active");
        QTest::newRow("unknown protocol") << QVariantMap{{u"proto"_qs, u"gopher"_qs}, {u"host"_qs, u"h"_qs}}
                                          << 0 << u"21"_qs << u"h"_qs << false;
        // The default port follows the stored protocol, so it is 22 here and not the 21 of a first
        // start.
        QTest::newRow("sftp without a port")
            << QVariantMap{{u"proto"_qs, u"sftp"_qs}} << 2 << u"22"_qs << QString() << false;
        // Only the protocol is usable here. The port is a string, the host a number and the mode a
        // word, so they count as absent: port 21, no host, passive mode.
        QTest::newRow("values of other types") << QVariantMap{{u"proto"_qs, u"ftps"_qs},
                                                              {u"port"_qs, u"2121"_qs},
                                                              {u"host"_qs, 42},
                                                              {u"active"_qs, u"yes"_qs}}
                                               << 1 << u"21"_qs << QString() << false;
        // Without a protocol FTP is assumed, and the stored port still applies.
        QTest::newRow("active ftp") << QVariantMap{{u"port"_qs, 2121}, {u"active"_qs, true}} << 0
                                    << u"2121"_qs << QString() << true;
    }
    void storedDictionaryOfOtherTypes()
    {
        QFETCH(QVariantMap, stored);
        QFETCH(int, protocol);
        QFETCH(QString, port);
        QFETCH(QString, host);
        QFETCH(bool, active);
        // Has to happen before runDialog constructs the dialog; init has already cleared the entry
        // for this row.
        Preferences::setRemoteLastConnection(stored);
        Form seen;
        runDialog({ModalScript::on<RemoteConnectDialog>([&](RemoteConnectDialog* d) {
            seen.protocol = d->protocolControl()->selectedSegment();
            seen.port = d->portField()->text();
            seen.host = d->hostField()->text();
            seen.active = d->modeControl()->selectedSegment() == 1;
            d->reject();
        })});
        QCOMPARE(seen.protocol, protocol);
        QCOMPARE(seen.port, port);
        QCOMPARE(seen.host, host);
        QCOMPARE(seen.active, active);
    }

    // The server field offers the recent servers, the latest first, then the hosts of
    // ~/.ssh/config (its Includes followed, patterns left out); typing narrows the list.
    void serverListOffersRecentServersAndSshHosts()
    {
        writeSshConfig();
        QVERIFY(runDialog({submit(form(0, u"ftp.test"_qs, u"2121"_qs, u"ftpuser"_qs))}));
        QVERIFY(runDialog({submit(form(2, u"sftp.test"_qs, u"22"_qs, u"anna"_qs))}));
        // The same server again moves to the top instead of appearing twice.
        QVERIFY(runDialog({submit(form(0, u"ftp.test"_qs, u"2121"_qs, u"ftpuser"_qs))}));

        QStringList all;
        QStringList typed;
        QStringList afterDown;
        runDialog({ModalScript::on<RemoteConnectDialog>([&](RemoteConnectDialog* d) {
            d->hostField()->clear();
            QTest::keyClick(d->hostField(), Qt::Key_Down);
            afterDown = shownServers(d);
            d->serverCompleter()->popup()->hide();
            d->offerServers();
            all = shownServers(d);
            d->serverCompleter()->popup()->hide();
            QTest::keyClicks(d->hostField(), u"XTR"_qs);
            typed = shownServers(d);
            d->reject();
        })});
        const QStringList expected{u"ftp://ftpuser@ftp.test:2121/"_qs, u"sftp://anna@sftp.test/"_qs,
                                   L(u"%@ (z ~/.ssh/config)", u"work"_qs),
                                   L(u"%@ (z ~/.ssh/config)", u"extra"_qs)};
        QCOMPARE(all, expected);
        QCOMPARE(afterDown, expected);
        QCOMPARE(typed, QStringList{L(u"%@ (z ~/.ssh/config)", u"extra"_qs)});
    }

    // A Host of ~/.ssh/config chosen from the list switches to SFTP and takes its port, user
    // and key from what ssh's configuration gives for it.
    void choosingAnSshHostFillsItsConfiguration()
    {
        writeSshConfig();
        QStringList seen;
        const auto result = runDialog({ModalScript::on<RemoteConnectDialog>([&](RemoteConnectDialog* d) {
            d->protocolControl()->segment(0)->click();
            d->userField()->setText(u"before"_qs);
            d->offerServers();
            if (!pickServer(d, L(u"%@ (z ~/.ssh/config)", u"work"_qs)))
                seen.append(u"no work in the list"_qs);
            (void)QTest::qWaitFor([&] { return d->portField()->text() == u"2200"; }, 5000); // compared below
            seen << QString::number(d->protocolControl()->selectedSegment()) << d->hostField()->text()
                 << d->portField()->text() << d->userField()->text() << d->keyField()->text();
            d->accept();
        })});
        QCOMPARE(seen, (QStringList{u"2"_qs, u"work"_qs, u"2200"_qs, u"anna"_qs, u"~/.ssh/work_key"_qs}));
        QVERIFY(result);
        QCOMPARE(result->proto, RemoteProtocol::sftp);
        QCOMPARE(result->host, u"work"_qs);
        QCOMPARE(result->port, 2200);
        QCOMPARE(result->user, u"anna"_qs);
        QCOMPARE(result->keyPath, u"~/.ssh/work_key"_qs);

        // A host without an IdentityFile leaves the key to ssh's own list.
        seen.clear();
        runDialog({ModalScript::on<RemoteConnectDialog>([&](RemoteConnectDialog* d) {
            d->keyField()->setText(u"~/.ssh/stale"_qs);
            d->offerServers();
            pickServer(d, L(u"%@ (z ~/.ssh/config)", u"extra"_qs));
            (void)QTest::qWaitFor( // compared below
                [&] { return d->portField()->text() == u"22" && d->keyField()->text().isEmpty(); }, 5000);
            seen << d->hostField()->text() << d->portField()->text() << d->keyField()->text();
            d->reject();
        })});
        QCOMPARE(seen, (QStringList{u"extra"_qs, u"22"_qs, QString()}));
    }

    // A recent server chosen from the list fills the form as it was confirmed.
    void choosingARecentServerFillsTheForm()
    {
        Form ftp = form(0, u"ftp.test"_qs, u"2121"_qs, u"ftpuser"_qs, u"secret"_qs);
        ftp.path = u"pub"_qs;
        ftp.active = true;
        QVERIFY(runDialog({submit(ftp)}));
        QVERIFY(runDialog({submit(form(2, u"sftp.test"_qs, u"2222"_qs, u"anna"_qs))}));
        Form seen;
        runDialog({ModalScript::on<RemoteConnectDialog>([&](RemoteConnectDialog* d) {
            d->offerServers();
            pickServer(d, u"ftp://ftpuser@ftp.test:2121/pub"_qs);
            seen = {d->protocolControl()->selectedSegment(),
                    d->hostField()->text(),
                    d->portField()->text(),
                    d->userField()->text(),
                    d->passwordField()->text(),
                    d->anonymousCheckbox()->isChecked(),
                    d->keyField()->text(),
                    d->pathField()->text(),
                    d->modeControl()->selectedSegment() == 1,
                    d->certificateCheckbox()->isChecked(),
                    d->rememberCheckbox()->isChecked()};
            d->reject();
        })});
        QCOMPARE(seen.protocol, 0);
        QCOMPARE(seen.host, u"ftp.test"_qs);
        QCOMPARE(seen.port, u"2121"_qs);
        QCOMPARE(seen.user, u"ftpuser"_qs);
        QVERIFY(seen.password.isEmpty());
        QCOMPARE(seen.path, u"pub"_qs);
        QVERIFY(seen.active);
    }

    void recentServersAreFewAndWithoutPasswords()
    {
        for (int i = 0; i < 12; ++i)
            QVERIFY(runDialog({submit(form(0, u"h%1.test"_qs.arg(i), u"21"_qs, u"u"_qs, u"pw-secret"_qs))}));
        QStringList hosts;
        for (const QVariant& entry : Preferences::remoteRecentConnections())
            hosts.append(entry.toMap().value(u"host"_qs).toString());
        QCOMPARE(hosts,
                 (QStringList{u"h11.test"_qs, u"h10.test"_qs, u"h9.test"_qs, u"h8.test"_qs, u"h7.test"_qs,
                              u"h6.test"_qs, u"h5.test"_qs, u"h4.test"_qs, u"h3.test"_qs, u"h2.test"_qs}));
        Preferences::sync();
        QFile file(QSettings().fileName());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(!file.readAll().contains("pw-secret"));
    }

    // Two modal dialogs are nested: the chooser's step runs while the first step is still inside
    // the click on the key button.
    void keyChooserStartsInSshWithHiddenFiles()
    {
        // Built from the home folder in force, which main changes before any test runs, so the
        // files created here go there.
        const QString ssh = QDir::home().filePath(u".ssh"_qs);
        QVERIFY(QDir().mkpath(ssh));
        const QString hidden = ssh + u"/.hidden_key"_qs;
        QFile file(hidden);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();

        QString startedIn;
        bool hiddenListed = false;
        QString chosen;
        ModalScript script;
        runDialog({ModalScript::on<RemoteConnectDialog>([&](RemoteConnectDialog* d) {
                       // The key button is enabled for SFTP only, and a click on a disabled button
                       // does nothing: the chooser would not open and its step would be left over.
                       d->protocolControl()->segment(2)->click();
                       d->keyButton()->click(); // runs the chooser modally
                       // Read after the chooser has closed, since the click returns only then.
                       chosen = d->keyField()->text();
                       d->reject();
                   }),
                   ModalScript::on<QFileDialog>([&](QFileDialog* chooser) {
                       startedIn = chooser->directory().absolutePath();
                       // Qt's own file dialog keeps its listing in this model; without one the
                       // check ends as false instead of using a null pointer.
                       auto* model = chooser->findChild<QFileSystemModel*>();
                       // The model reads folders in the background, so the file may appear a
                       // moment after the dialog does; the wait lasts up to five seconds.
                       hiddenListed =
                           model && QTest::qWaitFor([&] { return model->index(hidden).isValid(); }, 5000);
                       chooser->selectFile(hidden);
                       // The function is virtual, so the cast changes only the access and
                       // QFileDialog's own accept still runs.
                       static_cast<QDialog*>(chooser)->accept(); // QFileDialog hides it
                   })},
                  &script);
        QCOMPARE(startedIn, ssh);
        QVERIFY(hiddenListed);
        QCOMPARE(chosen, hidden);
        QVERIFY(script.unexpected.isEmpty());

        // Cancelling the chooser leaves the field alone.
        runDialog({ModalScript::on<RemoteConnectDialog>([&](RemoteConnectDialog* d) {
                       d->protocolControl()->segment(2)->click();
                       // A text the chooser would never produce, so a field that was cleared or
                       // overwritten is noticed.
                       d->keyField()->setText(u"before"_qs);
                       d->keyButton()->click();
                       chosen = d->keyField()->text();
                       d->reject();
                   }),
                   ModalScript::on<QFileDialog>([](QFileDialog* chooser) { chooser->reject(); })});
        QCOMPARE(chosen, u"before"_qs);
    }
};

int main(int argc, char* argv[])
{
    QTemporaryDir& root = testsupport::isolateHome();
    // ssh reads ~/.ssh/config from the password database's home: the test's own, there.
    testsupport::isolateSshHome(root.path() + QStringLiteral("/home"));
    // No session bus: the key ring finds nothing, quickly, and the user's own is never reached.
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/tandro-test-bus");
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Tandro"));
    QApplication::setApplicationName(QStringLiteral("Tandro"));
    TestRemoteConnectDialog tc;
    return QTest::qExec(&tc, argc, argv);
}
#include "tst_remote_connect_dialog.moc"
