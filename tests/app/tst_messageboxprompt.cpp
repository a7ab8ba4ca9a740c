// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/MessageBoxPrompt.h"
#include "support/TestMain.h"

#include <QCheckBox>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

// Puts real message boxes on screen through MessageBoxPrompt and checks what comes back from them.
// The questions block until their box is answered, so a test queues a zero-delay timer first and
// asks second; the timer then fires inside the waiting box and clicks a button or types a key
// there. Asked in the other order, the question would wait with nobody to answer it. Button
// answers are compared as indexes into the message's own list, typed answers as enum values. An
// alert does not block, so its test looks the box up afterwards among the children of the parent
// window.
class TestMessageBoxPrompt : public QObject
{
    Q_OBJECT

    // Answers the next modal box by clicking the button with the given title.
    static void answerNextBox(const QString& buttonTitle, bool check, QStringList* seenButtons)
    {
        // The lambda copies the title, the flag and the list pointer, because this function has
        // returned long before the timer fires. The list itself belongs to the caller, which keeps
        // it alive by waiting inside the question.
        QTimer::singleShot(0, [=] {
            // Without a modal box the cast gives null, and QVERIFY then marks the test failed and
            // leaves the lambda, not the test function.
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            QVERIFY(box);
            // Buttons appear in the order the caller gave, left to right.
            QList<QAbstractButton*> buttons = box->buttons();
            // QMessageBox::buttons() promises no screen order, so the x positions decide. The
            // collected titles can then be compared with the caller's list for place as well as
            // text.
            std::sort(buttons.begin(), buttons.end(),
                      [](QAbstractButton* a, QAbstractButton* b) { return a->x() < b->x(); });
            for (QAbstractButton* button : buttons)
                seenButtons->append(button->text());
            // Ticked before the click, because the click ends the question and the answer is read
            // right after. Pass check only for a question with a check box, as checkBox() is null
            // without one.
            if (check)
                box->checkBox()->setChecked(true);
            // The title has to equal a button's text exactly. With no match nothing is clicked and
            // the box stays open.
            for (QAbstractButton* button : buttons) {
                if (button->text() == buttonTitle)
                    button->click();
            }
        });
    }

private Q_SLOTS:
    void askReturnsTheClickedButtonAndTheCheckBox_data()
    {
        // The expected number is the place of the clicked title in message.buttons: "Přeskočit" is
        // the third of four, so 2.
        QTest::addColumn<QString>("click");
        QTest::addColumn<int>("expected");
        QTest::addColumn<bool>("check");
        QTest::newRow("first") << u"Nahradit"_qs << 0 << false;
        QTest::newRow("third, apply to all") << u"Přeskočit"_qs << 2 << true;
    }

    void askReturnsTheClickedButtonAndTheCheckBox()
    {
        QFETCH(QString, click);
        QFETCH(int, expected);
        QFETCH(bool, check);
        QWidget window;
        window.show();
        MessageBoxPrompt prompt;
        Prompt::Message message;
        message.title = u"Položka „a.txt“ již existuje"_qs;
        message.buttons = {u"Nahradit"_qs, u"Ponechat obě"_qs, u"Přeskočit"_qs, u"Zrušit"_qs};
        message.checkBox = u"Použít pro všechny"_qs;
        QStringList seen;
        // Has to come before ask(), which does not return until the box is answered.
        answerNextBox(click, check, &seen);
        const Prompt::Answer answer = prompt.ask(&window, message);
        // Compares number, wording and order at once, so a box that rearranged its buttons by
        // platform convention would fail here even if the right index came back.
        QCOMPARE(seen, message.buttons);
        QCOMPARE(answer.button, expected);
        QCOMPARE(answer.checked, check);
    }

    // Each typed question returns the choice of the clicked button, whatever its position.
    void typedQuestionsAnswerTheirChoice_data()
    {
        QTest::addColumn<QString>("question");
        QTest::addColumn<QString>("click");
        // Stored as int so that one column can serve two enum types; the test casts the returned
        // choice the same way.
        QTest::addColumn<int>("expected");
        QTest::addColumn<bool>("check");
        QTest::newRow("conflict, keep both")
            << u"conflict"_qs << u"Ponechat obě"_qs << int(ConflictChoice::keepBoth) << false;
        QTest::newRow("conflict, cancel")
            << u"conflict"_qs << u"Zrušit"_qs << int(ConflictChoice::cancel) << false;
        QTest::newRow("conflict, replace for all")
            << u"conflict"_qs << u"Nahradit"_qs << int(ConflictChoice::replace) << true;
        QTest::newRow("refused trash, delete permanently")
            << u"trash"_qs << u"Trvale smazat"_qs << int(RefusedTrashChoice::deletePermanently) << false;
        QTest::newRow("refused trash, keep both for all")
            << u"trash"_qs << u"Ponechat obě"_qs << int(RefusedTrashChoice::keepBoth) << true;
        QTest::newRow("refused trash, skip")
            << u"trash"_qs << u"Přeskočit"_qs << int(RefusedTrashChoice::skip) << false;
        QTest::newRow("refused trash, cancel")
            << u"trash"_qs << u"Zrušit"_qs << int(RefusedTrashChoice::cancel) << false;
    }

    void typedQuestionsAnswerTheirChoice()
    {
        QFETCH(QString, question);
        QFETCH(QString, click);
        QFETCH(int, expected);
        QFETCH(bool, check);
        MessageBoxPrompt prompt;
        QStringList seen;
        answerNextBox(click, check, &seen);
        // Any text other than "conflict" takes the refused-Trash branch, so a new kind of question
        // needs its own branch as well as its rows.
        if (question == u"conflict") {
            const auto answer = prompt.askConflict(nullptr, u"a.txt"_qs, {});
            // The expected titles come from the same function that describes the question, so this
            // line follows a change of wording by itself. The titles to click in the data rows are
            // literals and have to be changed by hand.
            QCOMPARE(seen, Prompt::conflictMessage(u"a.txt"_qs).buttons);
            QCOMPARE(int(answer.choice), expected);
            QCOMPARE(answer.applyToAll, check);
        } else {
            const auto answer = prompt.askRefusedTrash(nullptr, u"a.txt"_qs, u"tento svazek nemá koš"_qs);
            QCOMPARE(seen, Prompt::refusedTrashMessage(u"a.txt"_qs, u"tento svazek nemá koš"_qs).buttons);
            QCOMPARE(int(answer.choice), expected);
            QCOMPARE(answer.applyToAll, check);
        }
    }

    // Return never gives an answer that destroys data: the refused-Trash question keeps both
    // rather than deleting for good, a conflict keeps both rather than overwriting.
    void returnGivesTheHarmlessAnswer_data()
    {
        QTest::addColumn<QString>("question");
        QTest::addColumn<int>("expected");
        QTest::newRow("refused trash") << u"trash"_qs << int(RefusedTrashChoice::keepBoth);
        QTest::newRow("conflict") << u"conflict"_qs << int(ConflictChoice::keepBoth);
    }

    void returnGivesTheHarmlessAnswer()
    {
        QFETCH(QString, question);
        QFETCH(int, expected);
        MessageBoxPrompt prompt;
        // Return is sent to the box, not to a button, so QDialog's own handling picks the default
        // button. No title is named here, which leaves the choice to the question alone.
        QTimer::singleShot(0, [] { QTest::keyClick(QApplication::activeModalWidget(), Qt::Key_Return); });
        if (question == u"trash")
            QCOMPARE(int(prompt.askRefusedTrash(nullptr, u"a.txt"_qs, u"tento svazek nemá koš"_qs).choice),
                     expected);
        else
            QCOMPARE(int(prompt.askConflict(nullptr, u"a.txt"_qs, {}).choice), expected);
    }

    void escapeAnswersCancel()
    {
        MessageBoxPrompt prompt;
        Prompt::Message message;
        message.title = u"Smazat?"_qs;
        message.buttons = {u"Smazat"_qs, u"Zrušit"_qs};
        QTimer::singleShot(0, [] { QTest::keyClick(QApplication::activeModalWidget(), Qt::Key_Escape); });
        // Index 1 is "Zrušit"; Escape has to end as that button's answer, not as a value outside
        // the list.
        QCOMPARE(prompt.ask(nullptr, message).button, 1);

        // A single-shot timer answers one box, so the second question needs a new one.
        QTimer::singleShot(0, [] { QTest::keyClick(QApplication::activeModalWidget(), Qt::Key_Escape); });
        QCOMPARE(prompt.askRefusedTrash(nullptr, u"a.txt"_qs, u"tento svazek nemá koš"_qs).choice,
                 RefusedTrashChoice::cancel);
    }

    // Return answers the button the question makes the default, whatever its place.
    void returnAnswersTheDefaultButton_data()
    {
        QTest::addColumn<int>("defaultButton");
        QTest::newRow("first") << 0;
        QTest::newRow("second") << 1;
    }

    void returnAnswersTheDefaultButton()
    {
        QFETCH(int, defaultButton);
        MessageBoxPrompt prompt;
        Prompt::Message message;
        message.title = u"Smazat?"_qs;
        message.buttons = {u"Smazat"_qs, u"Zrušit"_qs};
        // The index set here is also the expected answer, since both count in message.buttons: 0
        // gives "Smazat", 1 gives "Zrušit".
        message.defaultButton = defaultButton;
        QTimer::singleShot(0, [] { QTest::keyClick(QApplication::activeModalWidget(), Qt::Key_Return); });
        QCOMPARE(prompt.ask(nullptr, message).button, defaultButton);
    }

    void alertDoesNotWait()
    {
        QWidget window;
        window.show();
        MessageBoxPrompt prompt;
        // The window is passed as parent so that findChild() can reach the box below.
        prompt.alert(&window,
                     Prompt::Message::notice(Prompt::Style::critical, u"Chyba"_qs, u"Podrobnosti"_qs));
        // Returned at once; the box is up, attached to the window.
        auto* box = window.findChild<QMessageBox*>();
        QVERIFY(box);
        QTRY_VERIFY(box->isVisible());
        QCOMPARE(box->text(), u"Chyba"_qs);
        // Window modality blocks the parent window but not the other windows of the program.
        QCOMPARE(box->windowModality(), Qt::WindowModal);
        // The notice was given no details, so the box must not offer any.
        QVERIFY(box->detailedText().isEmpty());
        box->buttons().first()->click();

        // Details (every error of a job) go behind the box's "Show Details" button.
        Prompt::Message many =
            Prompt::Message::notice(Prompt::Style::warning, u"Chyba 1"_qs, u"(a další chyby: 2)"_qs);
        many.details = u"Chyba 1\nChyba 2\nChyba 3"_qs;
        prompt.alert(&window, many);
        QMessageBox* second = nullptr;
        // The closed box may stay a child of the window for a while, and findChild() returns a
        // single match. The loop therefore runs events until that match is a different box. The
        // old pointer is compared but no longer dereferenced, because its box may be deleted by
        // now.
        QTRY_VERIFY((second = window.findChild<QMessageBox*>()) && second != box);
        QCOMPARE(second->detailedText(), many.details);
        second->buttons().first()->click();
    }
};

TANDRO_TEST_MAIN(TestMessageBoxPrompt)
#include "tst_messageboxprompt.moc"
