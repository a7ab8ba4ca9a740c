// SPDX-License-Identifier: GPL-3.0-or-later
// tandro-test: bilingual
#include "app/AppDelegate.h"
#include "settings/AboutSettingsViewController.h"
#include "settings/AboutWindowController.h"
#include "settings/AppInfo.h"
#include "support/LabelFit.h"
#include "support/TestMain.h"

#include <QDesktopServices>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Checks the About content and its window in the language the tests run in. Most cases set
// process-wide state first, such as the application version or the "tandro" image search path, and
// only then build a pane, because the pane takes its texts and images from AppInfo while it is
// built. init() puts the version and the search path back before each case. The last helper turns
// a pane's layout into a list of strings, so that order and content are compared in one step.
bool inEnglish()
{
    return testsupport::testLanguage() == u"en";
}

// The pane as the About window or the Settings tab builds it, with AppInfo read now.
std::unique_ptr<AboutSettingsViewController> builtPane()
{
    auto pane = std::make_unique<AboutSettingsViewController>();
    pane->ensureBuilt();
    return pane;
}

// The texts of the pane's labels, top to bottom; "[maker's logo]" stands for that image.
QStringList contentOrder(const AboutSettingsViewController& pane)
{
    QStringList order;
    auto* outer = qobject_cast<QVBoxLayout*>(pane.layout());
    // The texts sit in a layout nested as the second item of the outer one. If the outer layout is
    // of another kind, or that item is no layout, stack is null and the list comes back empty, so
    // the caller's comparison fails.
    QLayout* stack = outer ? outer->itemAt(1)->layout() : nullptr;
    for (int i = 0; stack && i < stack->count(); ++i) {
        QWidget* widget = stack->itemAt(i)->widget();
        // Spacers have no widget and match none of the casts. A label that carries an image is
        // passed over too, which is why the expected lists begin with the program's name and not
        // with its logo.
        if (auto* label = qobject_cast<QLabel*>(widget); label && label->pixmap().isNull())
            order.append(label->text());
        else if (auto* button = qobject_cast<QPushButton*>(widget))
            order.append(button->text());
        else if (qobject_cast<CompanyLogoView*>(widget))
            order.append(u"[maker's logo]"_qs);
    }
    return order;
}

} // namespace

/// Stands in for the user's web browser: records what it is asked to open.
class Browser : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> opened;
    // QDesktopServices looks the handler up by name through the meta-object, so the method has to
    // stay invokable and take a single QUrl.
    Q_INVOKABLE void open(const QUrl& url) { opened.append(url); }
};

/// The About content and window, and the fallbacks of what they show.
class TestAbout : public QObject
{
    Q_OBJECT

    QTemporaryDir images;

    QString description() const
    {
        return inEnglish() ? u"Two-pane file manager for Linux"_qs
                           : u"Dvoupanelový správce souborů pro Linux"_qs;
    }
    QString linkTitle() const
    {
        return inEnglish() ? u"Orvel - IT management of your systems"_qs
                           : u"Orvel - IT správa Vašich systémů"_qs;
    }

private Q_SLOTS:
    void init()
    {
        // The program's own images only.
        AppInfo::logo();
        // Replaces the whole list for the prefix, so the folder that another case adds for the
        // maker's logo no longer counts.
        QDir::setSearchPaths(u"tandro"_qs, {u":/images"_qs});
        QCoreApplication::setApplicationVersion(QString());
    }

    void versionLine_data()
    {
        QTest::addColumn<QString>("set");
        QTest::addColumn<QString>("shown");
        // With no version set, AppInfo falls back to a fixed one, and the pane has to show the
        // same.
        QTest::newRow("none set") << QString() << u"2026.10.1"_qs;
        QTest::newRow("from the build") << u"0.1.0"_qs << u"0.1.0"_qs;
    }

    void versionLine()
    {
        QFETCH(QString, set);
        QFETCH(QString, shown);
        // Must come before builtPane(), since the label gets its text when the pane is built.
        QCoreApplication::setApplicationVersion(set);
        QCOMPARE(AppInfo::version(), shown);
        const auto pane = builtPane();
        QCOMPARE(pane->versionLabel->text(), (inEnglish() ? u"Version "_qs : u"Verze "_qs) + shown);
    }

    void withoutMakersLogoTheLinkFollowsTheDescription()
    {
        QVERIFY(!AppInfo::companyLogo());
        const auto pane = builtPane();
        QVERIFY(!pane->companyLogoView);
        const QString version = (inEnglish() ? u"Version "_qs : u"Verze "_qs) + u"2026.10.1"_qs;
        QCOMPARE(contentOrder(*pane),
                 (QStringList{u"Tandro"_qs, version, description(), linkTitle(), AppInfo::copyright()}));
    }

    // The image is scaled to a height of 48 with its proportions kept: 300 × 100 becomes 48 * 300
    // / 100 = 144 wide. Its own red must not show; only its opacity counts, and the colour comes
    // from the palette.
    void makersLogoIsFortyEightHighInTheTextColour()
    {
        // 300 × 100: the left half drawn, the right half transparent.
        QImage logo(300, 100, QImage::Format_ARGB32);
        logo.fill(Qt::transparent);
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 150; ++x)
                logo.setPixelColor(x, y, Qt::red);
        QVERIFY(logo.save(images.filePath(u"OrvelLogo.png"_qs)));
        // Added behind the program's own images, which are still found.
        QDir::addSearchPath(u"tandro"_qs, images.path());

        const auto pane = builtPane();
        QVERIFY(pane->companyLogoView);
        QCOMPARE(pane->companyLogoView->size(), QSize(144, 48));
        // Skips the name and the version line, then takes the description and the two entries
        // after it.
        QCOMPARE(contentOrder(*pane).mid(2, 3),
                 (QStringList{description(), u"[maker's logo]"_qs, linkTitle()}));

        QPalette palette = pane->companyLogoView->palette();
        palette.setColor(QPalette::WindowText, QColor(20, 40, 200));
        pane->companyLogoView->setPalette(palette);
        const QImage drawn = pane->companyLogoView->grab().toImage();
        // At 144 wide the drawn half covers x from 0 to 71. So x = 30 has to be in the text
        // colour, and x = 120 lies in the transparent half.
        QCOMPARE(drawn.pixelColor(30, 24).rgb(), QColor(20, 40, 200).rgb());
        QVERIFY(drawn.pixelColor(120, 24).rgb() != QColor(20, 40, 200).rgb());
    }

    void everyTextShowsWhole()
    {
        AboutWindowController& about = AboutWindowController::shared();
        about.showWindow();
        QVERIFY(QTest::qWaitForWindowExposed(&about));
        // Without enough labels the check for cut texts would pass on an empty window.
        QVERIFY(about.content()->findChildren<QLabel*>().size() >= 4);
        const QStringList cut = testsupport::cutLabels(about.content());
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(u" | ")));
        about.close();
    }

    void logoFitsItsFrameAndFallsBackToTheIcon()
    {
        QVERIFY(!AppInfo::logo().isNull());
        auto pane = builtPane();
        // The size in layout units, whatever the screen's scale: 520 × 156 pixels at a ratio of 2
        // count as 260 × 78.
        QSizeF shown = QSizeF(pane->logoView->pixmap().size()) / pane->logoView->pixmap().devicePixelRatio();
        QCOMPARE(pane->logoView->size(), QSize(260, 78));
        QVERIFY(shown.width() <= 260 && shown.height() <= 78);
        // At least one side touches the frame, so the logo is scaled up to it and not merely kept
        // inside.
        QVERIFY(qRound(shown.width()) == 260 || qRound(shown.height()) == 78);

        // This folder holds at most the maker's logo, so the program's logo is not found and the
        // square icon takes its place, as high as the frame.
        QDir::setSearchPaths(u"tandro"_qs, {images.path()});
        QVERIFY(AppInfo::logo().isNull());
        pane = builtPane();
        shown = QSizeF(pane->logoView->pixmap().size()) / pane->logoView->pixmap().devicePixelRatio();
        QCOMPARE(shown, QSizeF(78, 78));
    }

    void linkOpensTheWebSite()
    {
        Browser browser;
        QDesktopServices::setUrlHandler(u"https"_qs, &browser, "open");
        const auto pane = builtPane();
        QCOMPARE(pane->linkButton->toolTip(), AppInfo::websiteURL().toString());
        QVERIFY(pane->linkButton->font().underline());
        QTest::mouseClick(pane->linkButton, Qt::LeftButton);
        // The handler is registered for the whole process, while the browser lives only in this
        // case. The comparison below needs just what was recorded, and it also fails if one click
        // opened the address twice.
        QDesktopServices::unsetUrlHandler(u"https"_qs);
        QCOMPARE(browser.opened, QList<QUrl>{AppInfo::websiteURL()});
        QCOMPARE(AppInfo::websiteURL().scheme(), u"https"_qs);
    }

    void aboutWindowOpensFromTheMenu()
    {
        AppDelegate delegate;
        std::unique_ptr<QMenuBar> bar(delegate.buildMainMenu());
        auto* item = bar->findChild<QAction*>(u"showAbout"_qs);
        QVERIFY(item);
        item->trigger();
        AboutWindowController& about = AboutWindowController::shared();
        QVERIFY(QTest::qWaitForWindowExposed(&about));
        QCOMPARE(about.windowTitle(), inEnglish() ? u"About Tandro"_qs : u"O aplikaci Tandro"_qs);
        QCOMPARE(about.size(), QSize(540, 640));
        QVERIFY(about.content()->isBuilt());
        // Again: the same window, in front.
        about.close();
        item->trigger();
        QVERIFY(QTest::qWaitForWindowExposed(&about));
        QCOMPARE(&AboutWindowController::shared(), &about);
        // Escape closes it, wherever its focus is.
        QVERIFY(QTest::qWaitForWindowActive(&about));
        QWidget* focus = QApplication::focusWidget();
        QTest::keyClick(focus ? focus : &about, Qt::Key_Escape);
        QTRY_VERIFY(!about.isVisible());
    }
};

// The Q_OBJECT classes are defined in this source file, so their moc output is included after
// them.
TANDRO_TEST_MAIN(TestAbout)
#include "tst_about.moc"
