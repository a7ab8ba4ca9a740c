// SPDX-License-Identifier: GPL-3.0-or-later
// The Tags submenu and its dialogs on real files: what the menu shows, what each command
// writes into the tag attributes (read back by python, an independent reader).
#include "core/FinderTag.h"
#include "core/Localization.h"
#include "core/Preferences.h"
#include "panel/TagDialogs.h"
#include "support/ModalAnswer.h"
#include "support/PanelTestSupport.h"
#include "support/ScriptedPrompt.h"
#include "support/TestMain.h"

#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>

#include <fcntl.h>
#include <unistd.h>

using namespace paneltest;
using testsupport::ModalAnswer;

namespace {

// Both tag attributes of a file as python reads them: "Name\ncolour" strings of the property
// list joined by "|", then " / " and the freedesktop list; "-" for an attribute that is absent.
QString tagsOnDisk(const QByteArray& nativePath)
{
    QProcess p;
    // The path travels as hex digits, so a name that is no valid UTF-8 survives the conversion of
    // the arguments. Links are not followed, so a link reports its own attributes.
    p.start(u"python3"_qs, {u"-c"_qs, uR"(import os, sys, plistlib
path = bytes.fromhex(sys.argv[1])
def get(name):
    try:
        return os.getxattr(path, name, follow_symlinks=False)
    except OSError:
        return None
p = get('user.com.apple.metadata:_kMDItemUserTags')
x = get('user.xdg.tags')
out = '-' if p is None else '|'.join(s.replace('\n', ':') for s in plistlib.loads(p))
out += ' / ' + ('-' if x is None else x.decode())
sys.stdout.write(out))"_qs,
                            QString::fromLatin1(nativePath.toHex())});
    p.waitForFinished();
    // Error output is appended, so a python traceback appears in the failed comparison instead of
    // an unexplained empty string.
    return QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
}

QString tagsOnDisk(const QString& path)
{
    return tagsOnDisk(QFile::encodeName(path));
}

// Finds an action by its displayed title and returns null if there is none, which the tests also
// use to prove that an entry is absent.
QAction* menuItem(QMenu* menu, const QString& text)
{
    for (QAction* action : menu->actions())
        if (shownTitle(action) == text)
            return action;
    return nullptr;
}

// The order matters: the values 0, 1 and 2 are compared with the number in each action's
// "tagState" property.
enum TagState
{
    off,
    on,
    mixed
};

} // namespace

// Runs the commands of the Tags submenu on real files and compares the attributes they leave on
// disk. A test usually writes the starting tags with FinderTag::write(), reloads and selects
// through showSelecting(), opens the menu through openTagsMenu() and triggers an action. Dialogs
// are answered by a ModalAnswer set up beforehand. The panel is never shown, as nothing here
// depends on window focus. Expected alerts must be cleared by the test, because cleanup() requires
// an empty list.
class TestPanelTags : public QObject
{
    Q_OBJECT

    QTemporaryDir tmp;
    QString folder;
    std::unique_ptr<FilePanelView> panel;
    ScriptedPrompt prompt;
    // The names come from the standard list rather than from literals, so the expectations hold in
    // whichever language the tests run.
    const FinderTag red = FinderTag::standard().at(0);
    const FinderTag orange = FinderTag::standard().at(1);

    QString file(const QString& name) const { return folder + u'/' + name; }

    // Emits the signal that a real opening would send, so the menu is refreshed without a popup
    // that would wait for input. Call it again after each change, as an earlier action may show an
    // old state.
    QMenu* openTagsMenu()
    {
        Q_EMIT panel->tagsMenu()->aboutToShow();
        return panel->tagsMenu();
    }

    void showSelecting(const QStringList& names)
    {
        // Tags written straight to disk are unknown to the panel until it reloads, and the
        // selection needs the finished rows.
        panel->reloadInPlace();
        QTRY_VERIFY(!panel->isListing());
        select(*panel, names);
    }

private Q_SLOTS:
    void init()
    {
        // Rows of a data-driven test share this folder and its files, so tags from one row would
        // carry over; such tests write their starting tags anew.
        folder = tmp.filePath(QString::fromLatin1(QTest::currentTestFunction()));
        QVERIFY(QDir().mkpath(folder));
        touch(file(u"a.txt"_qs));
        touch(file(u"b.txt"_qs));
        Preferences::setPanelPath(u"panelA"_qs, folder);
        panel = std::make_unique<FilePanelView>(u"panelA"_qs);
        QTRY_VERIFY(!panel->isListing());
        // Guards the whole test: if the panel had opened another folder, the commands would act on
        // the wrong files.
        QCOMPARE(localPath(*panel), folder);
    }

    void cleanup()
    {
        panel.reset();
        QVERIFY(prompt.alerts.isEmpty());
    }

    void toggleTagsBothWhenOnlyOneHadIt()
    {
        // write() yields something that converts to false on success, hence the negation here and
        // in the other tests.
        QVERIFY(!FinderTag::write({red}, file(u"a.txt"_qs)));
        showSelecting({u"a.txt"_qs, u"b.txt"_qs});
        QAction* item = menuItem(openTagsMenu(), red.name);
        QVERIFY(item);
        // Just a.txt has the tag, so the state is mixed and the action stays unchecked. Triggering
        // it must then add the tag to b.txt, not remove it from a.txt.
        QCOMPARE(item->property("tagState").toInt(), int(mixed));
        QVERIFY(!item->isChecked());
        QVERIFY(!item->icon().isNull());

        item->trigger();
        QTRY_VERIFY(!panel->isListing());
        // Name and colour from the property list, then the bare name from the freedesktop list:
        // with the name "Red" this reads "Red:6 / Red".
        const QString once = red.name + u":6 / "_qs + red.name;
        QCOMPARE(tagsOnDisk(file(u"a.txt"_qs)), once);
        QCOMPARE(tagsOnDisk(file(u"b.txt"_qs)), once);
        QCOMPARE(selectedNames(*panel), (QStringList{u"a.txt"_qs, u"b.txt"_qs}));

        item = menuItem(openTagsMenu(), red.name);
        QCOMPARE(item->property("tagState").toInt(), int(on));
        QVERIFY(item->isChecked());
        item->trigger();
        QTRY_VERIFY(!panel->isListing());
        // Removing the last tag must delete both attributes; an empty list left behind would not
        // read as "-".
        QCOMPARE(tagsOnDisk(file(u"a.txt"_qs)), u"- / -"_qs);
        QCOMPARE(tagsOnDisk(file(u"b.txt"_qs)), u"- / -"_qs);
        QCOMPARE(menuItem(openTagsMenu(), red.name)->property("tagState").toInt(), int(off));
    }

    void aTagNamedInOtherLetterCaseIsTheStandardTag()
    {
        const QString lower = red.name.toLower();
        QVERIFY(!FinderTag::write({{lower, 6}, {u"Work"_qs, 0}}, file(u"a.txt"_qs)));
        showSelecting({u"a.txt"_qs});
        QMenu* menu = openTagsMenu();
        QCOMPARE(menuItem(menu, red.name)->property("tagState").toInt(), int(on));
        // Not listed again among the extra tags; "Work" is.
        QVERIFY(!menuItem(menu, lower));
        QCOMPARE(menuItem(menu, u"Work"_qs)->property("tagState").toInt(), int(on));
        // The state is on, so the command removes the tag although the file stores it in lower
        // case. "Work" must survive with its colour.
        menuItem(menu, red.name)->trigger();
        QTRY_VERIFY(!panel->isListing());
        QCOMPARE(tagsOnDisk(file(u"a.txt"_qs)), u"Work:0 / Work"_qs);
    }

    void addTagRecoloursAndKeepsTheStoredSpelling_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("colourRow"); // 0 "No color", then the standard tags in order
        QTest::addColumn<QString>("expected");
        // "  WORK " is trimmed and matches the stored "Work" regardless of case. The old spelling
        // and position stay, and only the colour changes, from 0 to 4. Box row 5 is the fifth
        // standard tag, whose colour number is 4, so the row is not the number.
        QTest::newRow("existing, other case, recoloured")
            << u"  WORK "_qs << 5 << u"Work:4|Old:1 / Work,Old"_qs;
        QTest::newRow("new name appended") << u"Later"_qs << 0 << u"Work:0|Old:1|Later:0 / Work,Old,Later"_qs;
        // A colour is chosen here, yet without a name nothing may be written.
        QTest::newRow("empty name") << u""_qs << 1 << u"Work:0|Old:1 / Work,Old"_qs;
        QTest::newRow("only spaces") << u"   "_qs << 1 << u"Work:0|Old:1 / Work,Old"_qs;
    }

    void addTagRecoloursAndKeepsTheStoredSpelling()
    {
        QFETCH(QString, name);
        QFETCH(int, colourRow);
        QFETCH(QString, expected);
        QVERIFY(!FinderTag::write({{u"Work"_qs, 0}, {u"Old"_qs, 1}}, file(u"a.txt"_qs)));
        showSelecting({u"a.txt"_qs});
        QStringList offered;
        // Has to exist before the action is triggered: the dialog is modal, so trigger() does not
        // return until it has been answered.
        ModalAnswer<AddTagDialog> answer([&](AddTagDialog* dialog) {
            for (int i = 0; i < dialog->colorBox()->count(); ++i)
                offered.append(dialog->colorBox()->itemText(i));
            QCOMPARE(dialog->message(), L(u"Přidat značku"));
            QCOMPARE(dialog->focusWidget(), dialog->nameField());
            dialog->nameField()->setText(name);
            dialog->colorBox()->setCurrentIndex(colourRow);
            dialog->accept();
        });
        menuItem(openTagsMenu(), L(u"Přidat značku…"))->trigger();
        QVERIFY(answer.answered());
        QTRY_VERIFY(!panel->isListing());
        // "No color" plus the seven standard tags.
        QCOMPARE(offered.size(), 8);
        QCOMPARE(offered.first(), L(u"Bez barvy"));
        QCOMPARE(offered.at(1), red.name);
        QCOMPARE(tagsOnDisk(file(u"a.txt"_qs)), expected);
    }

    void addTagCancelledWritesNothing()
    {
        showSelecting({u"a.txt"_qs});
        ModalAnswer<AddTagDialog> answer([](AddTagDialog* dialog) {
            // A valid name is entered first, so the test shows that rejecting discards it.
            dialog->nameField()->setText(u"Work"_qs);
            dialog->reject();
        });
        menuItem(openTagsMenu(), L(u"Přidat značku…"))->trigger();
        QVERIFY(answer.answered());
        QCOMPARE(tagsOnDisk(file(u"a.txt"_qs)), u"- / -"_qs);
    }

    void editTagsEditsTheUnion_data()
    {
        QTest::addColumn<QString>("typed"); // empty: saved as offered
        QTest::addColumn<QString>("expectedA");
        QTest::addColumn<QString>("expectedB");
        QTest::newRow("saved unchanged: both get the union")
            << QString() << u"A:2|B:0|Work:0 / A,B,Work"_qs << u"A:2|B:0|Work:0 / A,B,Work"_qs;
        QTest::newRow("Work overwritten with Job, no colour")
            << u"A, B, Job"_qs << u"A:2|B:0|Job:0 / A,B,Job"_qs << u"A:2|B:0|Job:0 / A,B,Job"_qs;
        // " a ,\tB" splits at the comma and is trimmed to "a" and "B". The first matches the
        // stored A:2 and takes over its spelling and colour. "Work" is not in the text, so it is
        // removed.
        QTest::newRow("a repeat keeps the stored colour")
            << u" a ,\tB"_qs << u"A:2|B:0 / A,B"_qs << u"A:2|B:0 / A,B"_qs;
        QTest::newRow("everything deleted") << u" , "_qs << u"- / -"_qs << u"- / -"_qs;
    }

    void editTagsEditsTheUnion()
    {
        QFETCH(QString, typed);
        QFETCH(QString, expectedA);
        QFETCH(QString, expectedB);
        QVERIFY(!FinderTag::write({{u"A"_qs, 2}, {u"B"_qs, 0}}, file(u"a.txt"_qs)));
        // "b" is the same tag as the "B" of a.txt. The union lists it once, with the spelling and
        // colour 0 of the first file, so colour 5 disappears once the dialog is saved.
        QVERIFY(!FinderTag::write({{u"b"_qs, 5}, {u"Work"_qs, 0}}, file(u"b.txt"_qs)));
        showSelecting({u"a.txt"_qs, u"b.txt"_qs});
        QString offered;
        QString message;
        ModalAnswer<EditTagsDialog> answer([&](EditTagsDialog* dialog) {
            offered = dialog->namesField()->text();
            message = dialog->message();
            // isNull() separates the row that leaves the field alone from rows that supply text,
            // even text without any name in it.
            if (!typed.isNull())
                dialog->namesField()->setText(typed);
            dialog->accept();
        });
        menuItem(openTagsMenu(), L(u"Upravit značky…"))->trigger();
        QVERIFY(answer.answered());
        QTRY_VERIFY(!panel->isListing());
        QCOMPARE(offered, u"A, B, Work"_qs);
        QCOMPARE(message, L(u"Značky %@ položek", 2));
        QCOMPARE(tagsOnDisk(file(u"a.txt"_qs)), expectedA);
        QCOMPARE(tagsOnDisk(file(u"b.txt"_qs)), expectedB);
    }

    void editTagsTakesTheStandardColourOfANewName()
    {
        QVERIFY(!FinderTag::write({{u"Work"_qs, 0}}, file(u"a.txt"_qs)));
        showSelecting({u"a.txt"_qs});
        QString message;
        ModalAnswer<EditTagsDialog> answer([&](EditTagsDialog* dialog) {
            message = dialog->message();
            // The upper-case name is not among the file's tags, so it is looked up in the standard
            // ones and gets their spelling and colour 7. "Work" is overwritten and goes away.
            dialog->namesField()->setText(orange.name.toUpper());
            dialog->accept();
        });
        menuItem(openTagsMenu(), L(u"Upravit značky…"))->trigger();
        QVERIFY(answer.answered());
        QTRY_VERIFY(!panel->isListing());
        QCOMPARE(message, L(u"Značky položky „%@“", u"a.txt"_qs));
        QCOMPARE(tagsOnDisk(file(u"a.txt"_qs)), orange.name + u":7 / "_qs + orange.name);
    }

    void removeAllTagsOnlyWhenSomethingIsTagged()
    {
        showSelecting({u"a.txt"_qs, u"b.txt"_qs});
        QVERIFY(!menuItem(openTagsMenu(), L(u"Odstranit všechny značky"))->isEnabled());
        // Adding needs only a selection, so it stays available where removing is not.
        QVERIFY(menuItem(openTagsMenu(), L(u"Přidat značku…"))->isEnabled());

        // One tagged file in the selection is enough to enable the command, and the untagged one
        // must come through it unharmed.
        QVERIFY(!FinderTag::write({{u"Work"_qs, 3}}, file(u"b.txt"_qs)));
        showSelecting({u"a.txt"_qs, u"b.txt"_qs});
        QAction* removeAll = menuItem(openTagsMenu(), L(u"Odstranit všechny značky"));
        QVERIFY(removeAll->isEnabled());
        removeAll->trigger();
        QTRY_VERIFY(!panel->isListing());
        QCOMPARE(tagsOnDisk(file(u"a.txt"_qs)), u"- / -"_qs);
        QCOMPARE(tagsOnDisk(file(u"b.txt"_qs)), u"- / -"_qs);
    }

    void withoutTargetsOnlyTheHint()
    {
        showSelecting({});
        QMenu* menu = openTagsMenu();
        QCOMPARE(menu->actions().size(), 1);
        QCOMPARE(menu->actions().first()->text(), L(u"Vyberte soubor nebo složku"));
        QVERIFY(!menu->actions().first()->isEnabled());

        // The computer view has no tag targets, whatever is selected.
        panel->showComputer();
        QTRY_VERIFY(!panel->isListing() && panel->isComputerView());
        // A row is selected on purpose: the hint must come from the kind of view, not from an
        // empty selection.
        select(*panel, {panel->items().first()->name});
        menu = openTagsMenu();
        QCOMPARE(menu->actions().size(), 1);
        QVERIFY(!menu->actions().first()->isEnabled());
    }

    void aNameThatIsNoUtf8KeepsItsBytes()
    {
        const QByteArray name = "caf\xe9.txt";
        const QByteArray path = QFile::encodeName(folder) + '/' + name;
        const int fd = ::open(path.constData(), O_CREAT | O_WRONLY, 0644);
        QVERIFY(fd >= 0);
        ::close(fd);
        panel->reloadInPlace();
        QTRY_VERIFY(!panel->isListing());
        QList<int> rows;
        // Compares the end of the native path as bytes, and the count below makes sure that
        // exactly one row stands for the file.
        for (int row = 0; row < panel->rows().size(); ++row)
            if (FileItemPtr item = panel->fileItem(row); item && item->nativePath().endsWith(name))
                rows.append(row);
        QCOMPARE(rows.size(), 1);
        panel->tableView()->selectRow(rows.first());
        menuItem(openTagsMenu(), red.name)->trigger();
        QTRY_VERIFY(!panel->isListing());
        QCOMPARE(tagsOnDisk(path), red.name + u":6 / "_qs + red.name);
        QCOMPARE(::unlink(path.constData()), 0); // QTemporaryDir cannot remove such a name
    }

    void aFailedWriteIsReportedAndTheOthersAreWritten()
    {
        // The kernel keeps user attributes off symbolic links.
        QVERIFY(QFile::link(file(u"a.txt"_qs), file(u"link"_qs)));
        showSelecting({u"b.txt"_qs, u"link"_qs});
        menuItem(openTagsMenu(), red.name)->trigger();
        QTRY_VERIFY(!panel->isListing());
        QCOMPARE(prompt.alerts.size(), 1);
        // The message has to name the item that failed, as the other one was tagged.
        QVERIFY(prompt.alerts.first().title.contains(u"link"_qs));
        prompt.alerts.clear();
        QCOMPARE(tagsOnDisk(file(u"b.txt"_qs)), red.name + u":6 / "_qs + red.name);
        // The link points at a.txt. An untagged a.txt proves that the write did not go through the
        // link to its target.
        QCOMPARE(tagsOnDisk(file(u"a.txt"_qs)), u"- / -"_qs);
        // The failed write must also end the busy state, or the panel would go on looking
        // occupied.
        QCOMPARE(panel->busyCount(), 0);
    }
};

TANDRO_TEST_MAIN(TestPanelTags)
#include "tst_panel_tags.moc"
