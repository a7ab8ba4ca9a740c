// SPDX-License-Identifier: GPL-3.0-or-later
#include "operations/FileOperations.h"
// tandro-test: bilingual
#include "support/ScriptedPrompt.h"
#include "support/TestMain.h"

// ScriptedPrompt records what showErrors asks to display, and the tests read it back: with a
// window the message lands in alerts, without one in questions. The expected count line depends on
// the test language.
class TestErrorReport : public QObject
{
    Q_OBJECT
    bool english() const { return testsupport::testLanguage() == u"en"; }

private Q_SLOTS:
    // The number in the text is the count less the one shown as the title: 12 errors give 11 more,
    // and a single error gives an empty text.
    void firstErrorInFullAndTheCountOfTheRest_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("text");
        QTest::newRow("one") << 1 << QString();
        QTest::newRow("two of five failed") << 2
                                            << (english() ? u"\n\n(and 1 more errors)"_qs
                                                          : u"\n\n(a další chyby: 1)"_qs);
        QTest::newRow("twelve") << 12
                                << (english() ? u"\n\n(and 11 more errors)"_qs
                                              : u"\n\n(a další chyby: 11)"_qs);
    }
    void firstErrorInFullAndTheCountOfTheRest()
    {
        QFETCH(int, count);
        QFETCH(QString, text);
        QList<Error> errors;
        // Numbered paths make each message different, so the details can be checked for order as
        // well as for completeness.
        for (int i = 0; i < count; ++i)
            errors.append(Error::fromErrno(EACCES, u"/tmp/item%1.txt"_qs.arg(i)));

        ScriptedPrompt prompt;
        QObject window;
        FileOperations::showErrors(errors, &window);

        QCOMPARE(prompt.alerts.size(), 1);
        QCOMPARE(prompt.alertWindows.first(), &window);
        QVERIFY(prompt.questions.isEmpty()); // a sheet: nothing waits for it
        QCOMPARE(prompt.alerts.first().title, errors.first().message);
        QCOMPARE(prompt.alerts.first().text, text);
        // Behind the first one, every error in the details.
        const QStringList details = prompt.alerts.first().details.split(u'\n', Qt::SkipEmptyParts);
        // A single error without tool text has no details, as the title already says it all.
        // Skipping empty parts makes the split of an empty string an empty list and not one blank
        // entry.
        QCOMPARE(details.size(), count > 1 ? count : 0);
        for (int i = 0; count > 1 && i < count; ++i)
            QCOMPARE(details[i], errors[i].message);
    }

    // What a tool said is kept behind Show Details, under the error it belongs to, also
    // when it is the only error.
    void toolTextsBehindTheirErrors()
    {
        ScriptedPrompt prompt;
        QObject window;
        FileOperations::showErrors({Error(0, u"Server neodpověděl včas."_qs, u"curl: (28) Operation timed out"_qs)},
                                   &window);
        QCOMPARE(prompt.alerts.size(), 1);
        QCOMPARE(prompt.alerts.first().title, u"Server neodpověděl včas."_qs);
        // Tool text brings the details up even for one error: the message is repeated and the
        // tool's line follows, indented by four spaces.
        QCOMPARE(prompt.alerts.first().details, u"Server neodpověděl včas.\n    curl: (28) Operation timed out"_qs);

        // The prompt collects alerts, so without clearing them first() would still return the
        // earlier one.
        prompt.alerts.clear();
        FileOperations::showErrors({Error::withMessage(u"„a“: první"_qs),
                                    Error(0, u"„b“: druhá"_qs, u"line one\nline two"_qs)},
                                   &window);
        // Each line of a tool text of several lines gets its own indent, and an error without tool
        // text takes just its message line.
        QCOMPARE(prompt.alerts.first().details,
                 u"„a“: první\n„b“: druhá\n    line one\n    line two"_qs);
    }

    // An empty list must stay silent on both paths, with a window and without.
    void noErrorsShowNothing()
    {
        ScriptedPrompt prompt;
        QObject window;
        FileOperations::showErrors({}, &window);
        FileOperations::showErrors({}, nullptr);
        QVERIFY(prompt.alerts.isEmpty());
        QVERIFY(prompt.questions.isEmpty());
    }

    // With no window to attach a sheet to, the same title arrives as a question and the alerts
    // stay empty.
    void withoutWindowTheAlertIsModal()
    {
        ScriptedPrompt prompt;
        FileOperations::showErrors({Error::withMessage(u"Disk je plný."_qs)}, nullptr);
        QVERIFY(prompt.alerts.isEmpty());
        QCOMPARE(prompt.questions.size(), 1);
        QCOMPARE(prompt.questions.first().title, u"Disk je plný."_qs);
    }
};

TANDRO_TEST_MAIN(TestErrorReport)
#include "tst_error_report.moc"
