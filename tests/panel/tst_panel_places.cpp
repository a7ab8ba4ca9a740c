// SPDX-License-Identifier: GPL-3.0-or-later
// tandro-test: bilingual
// Places named instead of walked to, on a real panel over real folders: a path typed into the
// path bar (relative, "~", a file, a missing one, server addresses through their connect
// dialogs, names that are no valid UTF-8 reached through the completions, Escape), and the
// folder hotlist (adding the place shown, opening entries, the dialog that puts them in order).
#include "core/Hotlist.h"
#include "core/Localization.h"
#include "core/Preferences.h"
#include "panel/HotlistDialog.h"
#include "widgets/PathEditor.h"
#include "platform/NativePath.h"
#include "connect/RemoteConnectDialog.h"
#include "support/ModalScript.h"
#include "support/PanelTestSupport.h"
#include "support/SMBDialogScript.h"
#include "support/ScriptedPrompt.h"
#include "support/TestMain.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QCompleter>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QTreeWidget>

#include <sys/stat.h>

using namespace paneltest;
using testsupport::ModalScript;

namespace {

/// The Czech or the English text, as the language in force has it.
QString tr2(const char16_t* czech, const char16_t* english)
{
    return QString::fromUtf16(testsupport::testLanguage() == u"en" ? english : czech);
}

QString settingsText()
{
    Preferences::sync();
    QFile file(
        QSettings(QSettings::NativeFormat, QSettings::UserScope, u"Tandro"_qs, u"Tandro"_qs).fileName());
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

QByteArray shownBytes(const FilePanelView& panel)
{
    return NativePath::fromUrl(panel.currentURL());
}

/// The completions the popup lists, as their texts.
QStringList offered(const PathEditor* editor)
{
    QStringList texts;
    QAbstractItemModel* model = editor->completions()->completionModel();
    for (int row = 0; row < model->rowCount(); ++row)
        texts.append(model->index(row, 0).data().toString());
    return texts;
}

} // namespace

class TestPanelPlaces : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> tmp;
    QString path(const QString& relative) const { return tmp->filePath(relative); }
    QByteArray bytes(const QByteArray& relative) const
    {
        return QFile::encodeName(tmp->path()) + '/' + relative;
    }

    /// A panel shown in a window of its own, on `folder`, its table focused.
    std::unique_ptr<FilePanelView> shownPanel(const QString& folder)
    {
        auto panel = std::make_unique<FilePanelView>(u"panelA"_qs);
        panel->resize(700, 400);
        panel->show();
        panel->activateWindow();
        if (!QTest::qWaitForWindowActive(panel.get()) || !listed(*panel) || !load(*panel, folder))
            return nullptr;
        panel->tableView()->setFocus();
        return panel;
    }

    /// Ctrl+L, then `text` typed over the path shown, as the user would.
    static PathEditor* typePath(FilePanelView& panel, const QString& text)
    {
        panel.perform(Command::editPath);
        PathEditor* editor = panel.pathBar()->editor();
        if (!panel.pathBar()->isEditing() || !editor->hasFocus())
            return nullptr;
        QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(editor, Qt::Key_Delete);
        QTest::keyClicks(editor, text);
        return editor;
    }

private Q_SLOTS:
    void init()
    {
        tmp = std::make_unique<QTemporaryDir>();
        QVERIFY(tmp->isValid());
        Preferences::setStartupFolder(u"last"_qs);
        Preferences::setPanelPath(u"panelA"_qs, QDir::homePath());
        Preferences::setPanelGrouping(u"panelA"_qs, u"none"_qs);
        Hotlist::setEntries({});
        for (const char* folder : {"work/sub/inner", "work/.git", "other"})
            QVERIFY(QDir().mkpath(path(QString::fromLatin1(folder))));
        touch(path(u"work/report.txt"_qs));
        touch(path(u"other/plan.pdf"_qs));
        QVERIFY(QDir().mkpath(QDir::home().filePath(u"Dokumenty"_qs)));
    }

    // ---- A path typed ------------------------------------------------------------------------

    void typedPaths_data()
    {
        QTest::addColumn<QString>("typed");        // "$TMP" is the fixture's folder
        QTest::addColumn<QString>("opens");        // "" when the panel stays; "~" the home folder
        QTest::addColumn<QStringList>("selected"); // a folder: its first row, under the cursor
        QTest::newRow("relative") << u"sub/inner"_qs << u"$TMP/work/sub/inner"_qs << QStringList();
        QTest::newRow("relative, up") << u"../other"_qs << u"$TMP/other"_qs << QStringList{u"plan.pdf"_qs};
        QTest::newRow("relative, with spaces around")
            << u"  sub  "_qs << u"$TMP/work/sub"_qs << QStringList{u"inner"_qs};
        QTest::newRow("absolute, trailing slash")
            << u"$TMP/other/"_qs << u"$TMP/other"_qs << QStringList{u"plan.pdf"_qs};
        QTest::newRow("home") << u"~"_qs << u"~"_qs << QStringList{u"Dokumenty"_qs};
        QTest::newRow("in the home") << u"~/Dokumenty"_qs << u"~/Dokumenty"_qs << QStringList();
        QTest::newRow("a file: its folder, the file selected")
            << u"$TMP/other/plan.pdf"_qs << u"$TMP/other"_qs << QStringList{u"plan.pdf"_qs};
        QTest::newRow("a file, relative")
            << u"report.txt"_qs << u"$TMP/work"_qs << QStringList{u"report.txt"_qs};
        QTest::newRow("a file:// address")
            << u"file://$TMP/other/plan.pdf"_qs << u"$TMP/other"_qs << QStringList{u"plan.pdf"_qs};
        QTest::newRow("missing") << u"sub/nope"_qs << QString() << QStringList();
        QTest::newRow("below a file") << u"report.txt/inner"_qs << QString() << QStringList();
        QTest::newRow("missing, absolute") << u"$TMP/gone/away"_qs << QString() << QStringList();
    }

    void typedPaths()
    {
        QFETCH(QString, typed);
        QFETCH(QString, opens);
        QFETCH(QStringList, selected);
        typed.replace(u"$TMP"_qs, tmp->path());
        opens.replace(u"$TMP"_qs, tmp->path());
        if (opens.startsWith(u'~'))
            opens = QDir::cleanPath(QDir::homePath() + opens.mid(1));
        ScriptedPrompt prompt;
        std::unique_ptr<FilePanelView> panel = shownPanel(path(u"work"_qs));
        QVERIFY(panel);
        select(*panel, {u"sub"_qs});
        PathEditor* editor = typePath(*panel, typed);
        QVERIFY(editor);
        QTest::keyClick(editor, Qt::Key_Return);

        if (opens.isEmpty()) {
            // The alert, and the panel where it was, the text still there to be put right.
            QTRY_COMPARE(prompt.alerts.size(), 1);
            QCOMPARE(prompt.alerts.first().title,
                     tr2(u"Cesta „%1“ neexistuje.", u"The path “%1” doesn’t exist.").arg(typed.trimmed()));
            QCOMPARE(localPath(*panel), path(u"work"_qs));
            QCOMPARE(selectedNames(*panel), QStringList{u"sub"_qs});
            QVERIFY(panel->pathBar()->isEditing());
            QCOMPARE(editor->text(), typed);
            return;
        }
        QTRY_VERIFY(!panel->pathBar()->isEditing());
        QVERIFY(listed(*panel));
        QCOMPARE(localPath(*panel), opens);
        QCOMPARE(selectedNames(*panel), selected);
        // The offscreen platform leaves a completion list that was shown the active window.
        panel->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(panel.get()));
        QVERIFY(panel->tableView()->hasFocus());
        QCOMPARE(panel->pathBar()->componentPaths().last(), opens);
        QVERIFY(prompt.alerts.isEmpty());
    }

    // Escape, or the focus taken elsewhere, gives the path bar back as it was; a click on the
    // path bar beside its folders is the other way in.
    void escapeRestoresThePathBar()
    {
        std::unique_ptr<FilePanelView> panel = shownPanel(path(u"work/sub"_qs));
        QVERIFY(panel);
        const QStringList crumbs = panel->pathBar()->componentTitles();
        const QPoint beside(panel->pathBar()->width() - 4, panel->pathBar()->height() / 2);
        QTest::mouseClick(panel->pathBar(), Qt::LeftButton, {}, beside);
        QVERIFY(panel->pathBar()->isEditing());
        PathEditor* editor = panel->pathBar()->editor();
        QTRY_VERIFY(editor->hasFocus());
        QCOMPARE(editor->text(), path(u"work/sub"_qs));
        QCOMPARE(editor->selectedText(), editor->text()); // typing replaces it
        QTest::keyClicks(editor, u"/elsewhere"_qs);
        // Ctrl+L again keeps what was typed, selected.
        panel->perform(Command::editPath);
        QCOMPARE(editor->text(), u"/elsewhere"_qs);
        QCOMPARE(editor->selectedText(), editor->text());

        QTest::keyClick(editor, Qt::Key_Escape);
        QVERIFY(!panel->pathBar()->isEditing());
        QVERIFY(editor->isHidden());
        QVERIFY(editor->text().isEmpty());
        QCOMPARE(panel->pathBar()->componentTitles(), crumbs);
        QVERIFY(panel->tableView()->hasFocus());
        QCOMPARE(localPath(*panel), path(u"work/sub"_qs));

        // Clicking into the table ends the editing as well.
        panel->perform(Command::editPath);
        QTRY_VERIFY(editor->hasFocus());
        QTest::mouseClick(panel->tableView()->viewport(), Qt::LeftButton, {}, QPoint(5, 5));
        QTRY_VERIFY(!panel->pathBar()->isEditing());
        QCOMPARE(localPath(*panel), path(u"work/sub"_qs));
    }

    void completionsOfferFoldersHiddenOnesWhenAsked()
    {
        std::unique_ptr<FilePanelView> panel = shownPanel(path(u"other"_qs));
        QVERIFY(panel);
        PathEditor* editor = typePath(*panel, path(u"work/"_qs));
        QVERIFY(editor);
        // Folders only: report.txt is not one; .git is hidden.
        QTRY_VERIFY(editor->completions()->popup()->isVisible());
        QCOMPARE(offered(editor), QStringList{path(u"work/sub/"_qs)});
        QTest::keyClick(editor, Qt::Key_Period);
        QTRY_COMPARE(offered(editor), QStringList{path(u"work/.git/"_qs)});
        // A relative path completes from the folder shown, in the form it was typed in.
        typePath(*panel, u"../wo"_qs);
        QTRY_COMPARE(offered(editor), QStringList{u"../work/"_qs});
        QTest::keyClick(editor->completions()->popup(), Qt::Key_Down);
        QTest::keyClick(editor->completions()->popup(), Qt::Key_Return);
        QCOMPARE(editor->text(), u"../work/"_qs);
        QTRY_COMPARE(offered(editor), QStringList{u"../work/sub/"_qs});
    }

    // Two names that show alike ("caf\xe9" and "caf\xe8" both as "caf�"): the one chosen from
    // the completions is the one opened, and its own folders are offered next.
    void aNameThatIsNoUtf8IsReachedThroughTheCompletions_data()
    {
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<QByteArray>("inside");
        QTest::newRow("caf\\xe9") << QByteArray("caf\xe9") << QByteArray("deeper");
        QTest::newRow("caf\\xe8") << QByteArray("caf\xe8") << QByteArray("nizsi");
    }

    void aNameThatIsNoUtf8IsReachedThroughTheCompletions()
    {
        QFETCH(QByteArray, name);
        QFETCH(QByteArray, inside);
        QVERIFY(QDir().mkpath(path(u"names/cafeteria"_qs)));
        for (const QByteArray& folder : {QByteArray("caf\xe9"), QByteArray("caf\xe8")}) {
            QCOMPARE(::mkdir(bytes("names/" + folder).constData(), 0755), 0);
            const QByteArray below = folder == "caf\xe9" ? QByteArray("deeper") : QByteArray("nizsi");
            QCOMPARE(::mkdir(bytes("names/" + folder + '/' + below).constData(), 0755), 0);
        }
        std::unique_ptr<FilePanelView> panel = shownPanel(path(u"work"_qs));
        QVERIFY(panel);
        PathEditor* editor = typePath(*panel, path(u"names/caf"_qs));
        QVERIFY(editor);
        QAbstractItemView* popup = editor->completions()->popup();
        QTRY_VERIFY(popup->isVisible());
        QTRY_COMPARE(offered(editor).size(), 3);

        // Down to the row of the wanted bytes, and Return, in the list as the user would.
        QAbstractItemModel* completions = editor->completions()->completionModel();
        int wanted = -1;
        for (int row = 0; row < completions->rowCount(); ++row)
            if (completions->index(row, 0).data(PathEditor::bytesRole).toByteArray() ==
                bytes("names/" + name))
                wanted = row;
        QVERIFY(wanted >= 0);
        for (int i = 0; i <= wanted; ++i)
            QTest::keyClick(popup, Qt::Key_Down);
        QTest::keyClick(popup, Qt::Key_Return);
        const QString shown = NativePath::display(bytes("names/" + name)) + u'/';
        QCOMPARE(editor->text(), shown);
        QTRY_COMPARE(offered(editor), QStringList{shown + QString::fromUtf8(inside) + u'/'});

        // The folder itself opens, byte for byte; then one below it, typed on.
        QTest::keyClick(editor, Qt::Key_Return);
        QTRY_VERIFY(!panel->pathBar()->isEditing());
        QVERIFY(listed(*panel));
        QCOMPARE(shownBytes(*panel), bytes("names/" + name));
        QCOMPARE(itemNames(*panel), QStringList{QString::fromUtf8(inside)});

        // Editing the path shown keeps the bytes of its folders.
        panel->perform(Command::editPath);
        QTRY_VERIFY(editor->hasFocus());
        QTest::keyClick(editor, Qt::Key_End);
        QTest::keyClicks(editor, u'/' + QString::fromUtf8(inside));
        QTest::keyClick(editor, Qt::Key_Return);
        QTRY_VERIFY(!panel->pathBar()->isEditing());
        QVERIFY(listed(*panel));
        QCOMPARE(shownBytes(*panel), bytes("names/" + name + '/' + inside));
    }

    // ftp://, ftps://, sftp:// and smb:// open their connect dialogs, filled in; a password in
    // the address goes into the password field, which never shows it, and nowhere else.
    void addressesOpenTheirConnectDialogs_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("protocol"); // -1: the SMB dialog
        QTest::addColumn<QString>("host"); // SMB: the address field
        QTest::addColumn<QString>("port");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("anonymous"); // SMB: without login
        QTest::addColumn<QString>("folder");
        QTest::newRow("sftp") << u"sftp://anna:Tajne-99@127.0.0.1:2222/home/anna/web"_qs << 2
                              << u"127.0.0.1"_qs << u"2222"_qs << u"anna"_qs << u"Tajne-99"_qs << false
                              << u"home/anna/web"_qs;
        QTest::newRow("ftp, anonymous")
            << u"ftp://ftp.example.com/pub/linux/"_qs << 0 << u"ftp.example.com"_qs << u"21"_qs << QString()
            << QString() << true << u"pub/linux"_qs;
        QTest::newRow("ftps") << u"FTPS://petr@files.example.com:990"_qs << 1 << u"files.example.com"_qs
                              << u"990"_qs << u"petr"_qs << QString() << false << QString();
        QTest::newRow("smb with a password")
            << u"smb://anna:Tajne-99@nas.local/Team/docs"_qs << -1 << u"smb://anna@nas.local/Team/docs"_qs
            << QString() << u"anna"_qs << u"Tajne-99"_qs << false << QString();
        QTest::newRow("smb") << u"smb://nas.local/Team"_qs << -1 << u"smb://nas.local/Team"_qs << QString()
                             << QString() << QString() << true << QString();
    }

    void addressesOpenTheirConnectDialogs()
    {
        QFETCH(QString, typed);
        QFETCH(int, protocol);
        QFETCH(QString, host);
        QFETCH(QString, port);
        QFETCH(QString, user);
        QFETCH(QString, password);
        QFETCH(bool, anonymous);
        QFETCH(QString, folder);
        ScriptedPrompt prompt;
        std::unique_ptr<FilePanelView> panel = shownPanel(path(u"work"_qs));
        QVERIFY(panel);
        bool seen = false;
        std::optional<ModalScript> remoteDialogs;
        std::optional<SMBDialogScript> smbDialogs;
        if (protocol >= 0) {
            remoteDialogs.emplace();
            remoteDialogs->steps = {ModalScript::on<RemoteConnectDialog>([&](RemoteConnectDialog* d) {
                seen = true;
                QCOMPARE(d->protocolControl()->selectedSegment(), protocol);
                QCOMPARE(d->hostField()->text(), host);
                QCOMPARE(d->portField()->text(), port);
                QCOMPARE(d->userField()->text(), user);
                QCOMPARE(d->passwordField()->text(), password);
                QCOMPARE(d->passwordField()->echoMode(), QLineEdit::Password);
                QCOMPARE(d->anonymousCheckbox()->isChecked(), anonymous);
                QCOMPARE(d->pathField()->text(), folder);
                QVERIFY(!d->rememberCheckbox()->isChecked());
                d->reject();
            })};
        } else {
            smbDialogs.emplace();
            smbDialogs->steps = {[&](QDialog* dialog) {
                auto* d = qobject_cast<SMBAddressDialog*>(dialog);
                if (!d)
                    return false;
                seen = true;
                [&] {
                    QCOMPARE(d->addressBox()->currentText(), host);
                    QCOMPARE(d->withoutLoginBox()->isChecked(), anonymous);
                    if (!anonymous) {
                        QCOMPARE(d->userField()->text(), user);
                        QCOMPARE(d->passwordField()->text(), password);
                        QCOMPARE(d->passwordField()->echoMode(), QLineEdit::Password);
                    }
                }();
                d->reject();
                return true;
            }};
        }
        PathEditor* editor = typePath(*panel, typed);
        QVERIFY(editor);
        QTest::keyClick(editor, Qt::Key_Return);
        QTRY_VERIFY(seen);
        QVERIFY(!remoteDialogs || remoteDialogs->unexpected.isEmpty());
        QVERIFY(!smbDialogs || smbDialogs->failures.isEmpty());
        // Cancelled: the panel where it was, the address gone from the path bar.
        QVERIFY(!panel->pathBar()->isEditing());
        QVERIFY(editor->text().isEmpty());
        QVERIFY(!panel->isRemote());
        QCOMPARE(localPath(*panel), path(u"work"_qs));
        QVERIFY(prompt.alerts.isEmpty());
        if (!password.isEmpty())
            QVERIFY(!settingsText().contains(password));
    }

    // Connecting with a typed password: it is used, and neither stored nor left in the field.
    void aTypedPasswordIsUsedNotStored()
    {
        ScriptedPrompt prompt;
        std::unique_ptr<FilePanelView> panel = shownPanel(path(u"work"_qs));
        QVERIFY(panel);
        ModalScript dialogs;
        QString given;
        QString said;
        dialogs.steps = {ModalScript::on<RemoteConnectDialog>([&](RemoteConnectDialog* d) {
            given = d->passwordField()->text();
            d->accept();
            // The connection's failure is said in the dialog, which stays for another try.
            if (QTest::qWaitFor([d] { return !d->isConnecting(); }, 30000) && d->isVisible())
                said = d->statusLabel()->text();
            d->reject();
        })};
        // Nothing answers on port 1 of the loopback: the connection fails at once.
        PathEditor* editor = typePath(*panel, u"ftp://anna:Tajne-99@127.0.0.1:1/pub"_qs);
        QVERIFY(editor);
        QTest::keyClick(editor, Qt::Key_Return);
        QTRY_VERIFY(dialogs.steps.isEmpty());
        QVERIFY(listed(*panel, 30000));
        QCOMPARE(given, u"Tajne-99"_qs);
        QCOMPARE(said, L(u"Se serverem se nepodařilo spojit: zkontrolujte adresu a port."));
        QVERIFY(prompt.alerts.isEmpty());
        QVERIFY(!panel->isRemote());
        QCOMPARE(localPath(*panel), path(u"work"_qs));
        const QVariantMap last = Preferences::remoteLastConnection().value_or(QVariantMap());
        QCOMPARE(last.value(u"host"_qs).toString(), u"127.0.0.1"_qs);
        QCOMPARE(last.value(u"user"_qs).toString(), u"anna"_qs);
        QVERIFY(!settingsText().contains(u"Tajne-99"_qs));
        QVERIFY(editor->text().isEmpty());
    }

    void anAddressOfAnotherKindIsRefused()
    {
        ScriptedPrompt prompt;
        std::unique_ptr<FilePanelView> panel = shownPanel(path(u"work"_qs));
        QVERIFY(panel);
        PathEditor* editor = typePath(*panel, u"https://example.com/files"_qs);
        QVERIFY(editor);
        QTest::keyClick(editor, Qt::Key_Return);
        QTRY_COMPARE(prompt.alerts.size(), 1);
        QCOMPARE(prompt.alerts.first().title,
                 tr2(u"Adresu „%1“ nelze otevřít.", u"The address “%1” can’t be opened.")
                     .arg(u"https://example.com/files"_qs));
        QVERIFY(panel->pathBar()->isEditing());
        QCOMPARE(localPath(*panel), path(u"work"_qs));
    }

    // ---- The hotlist -------------------------------------------------------------------------

    void ctrlDAddsThePlaceShownOnce()
    {
        ScriptedPrompt prompt;
        std::unique_ptr<FilePanelView> panel = shownPanel(path(u"work"_qs));
        QVERIFY(panel);
        panel->perform(Command::addToHotlist);
        panel->perform(Command::addToHotlist);
        QCOMPARE(prompt.beeps, 1); // there already
        QCOMPARE(Hotlist::entries().size(), 1);
        QCOMPARE(Hotlist::entries().first().title, u"work"_qs);
        QCOMPARE(Hotlist::entries().first().folder, bytes("work"));

        // A name that is no valid UTF-8 is kept as its bytes.
        QCOMPARE(::mkdir(bytes("caf\xe9").constData(), 0755), 0);
        panel->load(NativePath::toUrl(bytes("caf\xe9")), QSet<QString>());
        QVERIFY(listed(*panel));
        panel->perform(Command::addToHotlist);
        QCOMPARE(Hotlist::entries().size(), 2);
        QCOMPARE(Hotlist::entries().last().folder, bytes("caf\xe9"));

        // A folder of an SMB share mounted by GVfs is kept as the address that mounts it again.
        const QString share =
            QDir(qEnvironmentVariable("XDG_RUNTIME_DIR"))
                .filePath(u"gvfs/smb-share:port=4451,server=127.0.0.1,share=team%20data,user=anna"_qs);
        QVERIFY(QDir().mkpath(share + u"/docs"_qs));
        QVERIFY(load(*panel, share + u"/docs"_qs));
        panel->perform(Command::addToHotlist);
        QCOMPARE(Hotlist::entries().size(), 3);
        const HotlistEntry kept = Hotlist::entries().last();
        QVERIFY(kept.isServer());
        QCOMPARE(kept.address.toString(), u"smb://anna@127.0.0.1:4451/team data/docs"_qs);
        QCOMPARE(kept.title, u"docs"_qs);
        QVERIFY(QDir(qEnvironmentVariable("XDG_RUNTIME_DIR") + u"/gvfs"_qs).removeRecursively());

        // The computer view has no place to keep.
        QVERIFY(showComputer(*panel));
        QVERIFY(!panel->isEnabled(Command::addToHotlist));
        panel->perform(Command::addToHotlist);
        QCOMPARE(prompt.beeps, 2);
        QCOMPARE(Hotlist::entries().size(), 3);
    }

    void hotlistEntriesOpenInThePanel()
    {
        ScriptedPrompt prompt;
        std::unique_ptr<FilePanelView> panel = shownPanel(path(u"work"_qs));
        QVERIFY(panel);
        HotlistEntry other;
        other.title = u"Jinde"_qs;
        other.folder = bytes("other");
        panel->openHotlistEntry(other);
        QVERIFY(listed(*panel));
        QCOMPARE(localPath(*panel), path(u"other"_qs));
        QVERIFY(prompt.alerts.isEmpty());

        // A folder gone since: the error, the panel where it was.
        HotlistEntry gone;
        gone.folder = bytes("gone");
        panel->openHotlistEntry(gone);
        QVERIFY(listed(*panel));
        QCOMPARE(prompt.alerts.size(), 1);
        QCOMPARE(localPath(*panel), path(u"other"_qs));

        // A server without a stored password (the key ring is out of reach here): its connect
        // dialog, filled in, asks for it.
        HotlistEntry server;
        server.address = QUrl(u"sftp://anna@127.0.0.1:2222/srv/web"_qs);
        server.keyPath.clear();
        ModalScript dialogs;
        QStringList fields;
        dialogs.steps = {ModalScript::on<RemoteConnectDialog>([&](RemoteConnectDialog* d) {
            fields = {QString::number(d->protocolControl()->selectedSegment()),
                      d->hostField()->text(),
                      d->portField()->text(),
                      d->userField()->text(),
                      d->passwordField()->text(),
                      d->pathField()->text()};
            d->reject();
        })};
        panel->openHotlistEntry(server);
        QCOMPARE(fields,
                 (QStringList{u"2"_qs, u"127.0.0.1"_qs, u"2222"_qs, u"anna"_qs, QString(), u"srv/web"_qs}));
        QVERIFY(!panel->isRemote());

        // An anonymous FTP login needs no password: it connects at once (nothing answers on
        // port 1 of the loopback, so it fails, with no dialog on the way).
        HotlistEntry anonymous;
        anonymous.address = QUrl(u"ftp://127.0.0.1:1/pub"_qs);
        anonymous.anonymous = true;
        ModalScript none;
        panel->openHotlistEntry(anonymous);
        QVERIFY(listed(*panel, 30000));
        QCOMPARE(none.shown, 0);
        QCOMPARE(prompt.alerts.size(), 2);
        QCOMPARE(localPath(*panel), path(u"other"_qs));
    }

    // The dialog through its widgets: F2 renames in place, Ctrl+Down moves, Delete removes,
    // each stored at once; Return opens the entry under the cursor in the panel.
    void theHotlistDialogPutsEntriesInOrder()
    {
        ScriptedPrompt prompt;
        std::unique_ptr<FilePanelView> panel = shownPanel(path(u"other"_qs));
        QVERIFY(panel);
        for (const char* folder : {"work", "other", "work/sub"}) {
            HotlistEntry entry;
            entry.folder = bytes(folder);
            entry.title = QString::fromLatin1(folder);
            QVERIFY(Hotlist::add(entry));
        }
        ModalScript dialogs;
        QStringList shownTitles;
        dialogs.steps = {ModalScript::on<HotlistDialog>([&](HotlistDialog* d) {
            QTreeWidget* list = d->list();
            shownTitles.append(d->windowTitle());
            for (QPushButton* button :
                 {d->openButton(), d->renameButton(), d->upButton(), d->downButton(), d->removeButton()})
                shownTitles.append(button->text());
            for (int i = 0; i < list->topLevelItemCount(); ++i)
                shownTitles.append(list->topLevelItem(i)->text(0) + u'|' + list->topLevelItem(i)->text(1));
            list->setCurrentItem(list->topLevelItem(0));
            QTest::keyClick(list, Qt::Key_F2);
            auto* field = list->findChild<QLineEdit*>();
            QVERIFY(field);
            field->selectAll();
            QTest::keyClicks(field, u"Prace"_qs);
            QTest::keyClick(field, Qt::Key_Return);
            QTRY_COMPARE(list->topLevelItem(0)->text(0), u"Prace"_qs);
            QTest::keyClick(list, Qt::Key_Down, Qt::ControlModifier); // "Prace" below "other"
            list->setFocus();
            QTest::keyClick(list, Qt::Key_Down);   // onto "work/sub"
            QTest::keyClick(list, Qt::Key_Delete); // removed; the cursor on "Prace"
            QCOMPARE(list->currentItem()->text(0), u"Prace"_qs);
            QVERIFY(!d->downButton()->isEnabled());
            QTest::keyClick(list, Qt::Key_Return);
        })};
        panel->perform(Command::manageHotlist);
        QVERIFY(dialogs.steps.isEmpty());
        QVERIFY(dialogs.unexpected.isEmpty());
        QCOMPARE(shownTitles.mid(0, 6),
                 (QStringList{tr2(u"Oblíbené složky", u"Hotlist"), tr2(u"Otevřít", u"Open"),
                              tr2(u"Přejmenovat", u"Rename"), tr2(u"Posunout nahoru", u"Move Up"),
                              tr2(u"Posunout dolů", u"Move Down"), tr2(u"Odstranit", u"Remove")}));
        shownTitles.remove(0, 6);
        QCOMPARE(shownTitles, (QStringList{u"work|"_qs + path(u"work"_qs), u"other|"_qs + path(u"other"_qs),
                                           u"work/sub|"_qs + path(u"work/sub"_qs)}));
        QStringList kept;
        for (const HotlistEntry& entry : Hotlist::entries())
            kept.append(entry.title + u'|' + QString::fromUtf8(entry.folder));
        QCOMPARE(kept, (QStringList{u"other|"_qs + path(u"other"_qs), u"Prace|"_qs + path(u"work"_qs)}));
        // Opened: "Prace".
        QVERIFY(listed(*panel));
        QCOMPARE(localPath(*panel), path(u"work"_qs));
        QVERIFY(prompt.alerts.isEmpty());
    }
};

TANDRO_TEST_MAIN(TestPanelPlaces)
#include "tst_panel_places.moc"
