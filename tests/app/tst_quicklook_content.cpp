// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/QuickLookContent.h"
#include "support/TestMain.h"

#include <QPainter>
#include <QPdfWriter>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The parameter types keep this apart from the POSIX write() of unistd.h, which is called with a
// leading :: below. A failed check returns from this helper only; the calling test is marked
// failed but runs on.
void write(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

// QImage::save() picks the format from the file suffix, so the name decides between PNG and JPEG.
void writeImage(const QString& path, QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::red);
    QVERIFY(image.save(path));
}

// A PDF of `pages` pages, each with a black square in its top left quarter.
void writePdf(const QString& path, int pages)
{
    QPdfWriter writer(path);
    writer.setPageSize(QPageSize(QPageSize::A4));
    // Declared after the writer, so it is destroyed first and ends the painting before the writer
    // goes.
    QPainter painter(&writer);
    for (int i = 0; i < pages; ++i) {
        // The writer starts on page one, so newPage() runs one time fewer than there are pages:
        // six times for seven.
        if (i > 0)
            writer.newPage();
        painter.fillRect(QRect(0, 0, writer.width() / 2, writer.height() / 2), Qt::black);
    }
}

bool isDark(QRgb pixel)
{
    // qGray() runs from 0 for black to 255 for white; a limit of 64 leaves room for smoothing when
    // the page is scaled.
    return qGray(pixel) < 64;
}

} // namespace

/// What the preview window is given for each kind of file, read from real files.
class TestQuickLookContent : public QObject
{
    Q_OBJECT

    QTemporaryDir fixture;
    // The size in pixels handed to each read. The picture and PDF tests work out their expected
    // sizes from it.
    const QSize fit{1200, 1200};

    QString path(const QString& name) const { return fixture.filePath(name); }

private Q_SLOTS:
    void initTestCase()
    {
        writeImage(path(u"photo.png"_qs), QSize(400, 300));
        writeImage(path(u"panorama.jpg"_qs), QSize(3000, 1000));
        write(path(u"notes.txt"_qs), u"Příliš žluťoučký kůň úpěl ďábelské ódy.\n"_qs.toUtf8());
        // The bytes E9 and E8 stand before ASCII characters here, which UTF-8 does not allow, so
        // the reader has to fall back to another encoding.
        write(path(u"latin1.txt"_qs), QByteArray("Caf\xe9 cr\xe8me\n"));
        write(path(u"script.sh"_qs), QByteArray("#!/bin/sh\necho hi\n"));
        // The length is given because the constructor would otherwise stop at the NUL: 4 + 1 + 10
        // = 15 bytes.
        write(path(u"zeros.txt"_qs), QByteArray("text\0with a NUL", 15));
        // The literal is split because E is a hex digit and would be read as part of the \x7f
        // escape. The ten bytes are checked again as the item's size in the last test.
        write(path(u"program.bin"_qs), QByteArray("\x7f"
                                                  "ELF\x02\x01\x01\0\0\0",
                                                  10));
        // This file and the next carry a promising name or first bytes but nothing that decodes,
        // so they test the way back to a plain item.
        write(path(u"broken.png"_qs), QByteArray("not a picture at all"));
        write(path(u"broken.pdf"_qs), QByteArray("%PDF-1.4 nothing else"));
        writePdf(path(u"report.pdf"_qs), 7);
        QVERIFY(QDir().mkpath(path(u"Projects"_qs)));
        // Opening a FIFO for reading blocks until somebody writes to it, so a reader that tried
        // would hang the test here.
        QCOMPARE(::mkfifo(QFile::encodeName(path(u"pipe"_qs)).constData(), 0600), 0);
    }

    void kindByContent_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QuickLookContent::Kind>("kind");
        using K = QuickLookContent::Kind;
        QTest::newRow("PNG") << u"photo.png"_qs << K::image;
        QTest::newRow("JPEG") << u"panorama.jpg"_qs << K::image;
        QTest::newRow("UTF-8 text") << u"notes.txt"_qs << K::text;
        QTest::newRow("Latin-1 text") << u"latin1.txt"_qs << K::text;
        QTest::newRow("shell script") << u"script.sh"_qs << K::text;
        QTest::newRow("PDF") << u"report.pdf"_qs << K::pdf;
        QTest::newRow("text name, binary content") << u"zeros.txt"_qs << K::item;
        QTest::newRow("program") << u"program.bin"_qs << K::item;
        QTest::newRow("picture that does not decode") << u"broken.png"_qs << K::item;
        QTest::newRow("PDF that does not parse") << u"broken.pdf"_qs << K::item;
        QTest::newRow("folder") << u"Projects"_qs << K::item;
        QTest::newRow("FIFO is not opened") << u"pipe"_qs << K::item;
    }

    void kindByContent()
    {
        QFETCH(QString, name);
        QFETCH(QuickLookContent::Kind, kind);
        const QuickLookContent content = QuickLookContent::read(path(name), fit);
        QCOMPARE(content.kind, kind);
        // Whatever the kind, and even when decoding failed, the file's own data has to be there.
        QVERIFY(content.item);
        QCOMPARE(content.item->name, name);
        if (kind == QuickLookContent::Kind::item)
            QVERIFY(content.images.isEmpty() && content.text.isEmpty());
    }

    void picturesFitWithoutGrowing()
    {
        const QuickLookContent small = QuickLookContent::read(path(u"photo.png"_qs), fit);
        // value(0) gives a null image for an empty list, so a missing picture fails the comparison
        // and does not stop the program.
        QCOMPARE(small.images.value(0).size(), QSize(400, 300));
        QCOMPARE(small.images.value(0).pixelColor(10, 10), QColor(Qt::red));
        const QuickLookContent wide = QuickLookContent::read(path(u"panorama.jpg"_qs), fit);
        // The width decides: 1200 / 3000 = 0.4, and 1000 × 0.4 = 400. The small photo above keeps
        // its size, as scaling only goes down.
        QCOMPARE(wide.images.value(0).size(), QSize(1200, 400));
    }

    void textIsDecoded_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("text");
        QTest::newRow("UTF-8") << u"notes.txt"_qs << u"Příliš žluťoučký kůň úpěl ďábelské ódy.\n"_qs;
        QTest::newRow("not UTF-8: Latin-1") << u"latin1.txt"_qs << u"Café crème\n"_qs;
    }

    void textIsDecoded()
    {
        QFETCH(QString, name);
        QFETCH(QString, text);
        const QuickLookContent content = QuickLookContent::read(path(name), fit);
        QCOMPARE(content.text, text);
        QVERIFY(!content.truncated);
    }

    void longTextStopsAtTheLimitWithoutBreakingACharacter()
    {
        // "ž" is two bytes; the limit falls in the middle of the last one that fits.
        QByteArray bytes(QuickLookContent::textLimit - 1, 'a');
        // Adds eight bytes after limit - 1 single ones, so the file is seven bytes too long and
        // the cut leaves half a "ž".
        bytes += u"žžžž"_qs.toUtf8();
        write(path(u"long.log"_qs), bytes);
        const QuickLookContent content = QuickLookContent::read(path(u"long.log"_qs), fit);
        QCOMPARE(content.kind, QuickLookContent::Kind::text);
        QVERIFY(content.truncated);
        // The stray half is dropped, leaving limit - 1 characters. It must not make the whole text
        // count as invalid UTF-8 either: read as Latin-1, that byte would become one more
        // character.
        QCOMPARE(content.text.size(), QuickLookContent::textLimit - 1);
        QVERIFY(!content.text.contains(QChar::ReplacementCharacter));
        QVERIFY(!content.text.contains(u'Ã'));
    }

    void pdfShowsItsFirstPages()
    {
        const QuickLookContent content = QuickLookContent::read(path(u"report.pdf"_qs), fit);
        QCOMPARE(content.kind, QuickLookContent::Kind::pdf);
        // The page count is that of the whole document, while the images stop at pdfPages.
        QCOMPARE(content.pageCount, 7);
        QCOMPARE(content.images.size(), QuickLookContent::pdfPages);
        for (const QImage& page : content.images) {
            // Pages are fitted by width alone: at 1200 wide an A4 page is about 1697 high, more
            // than the height of fit.
            QCOMPARE(page.width(), fit.width());
            // A4 proportions, with the square drawn on the page: dark at the top left,
            // white at the bottom right.
            QVERIFY(qAbs(double(page.height()) / page.width() - 297.0 / 210.0) < 0.01);
            // Sampled an eighth of the page in from the edges, at x = 150 of 1200, well inside the
            // square and away from its border.
            QVERIFY(isDark(page.pixel(page.width() / 8, page.height() / 8)));
            QVERIFY(!isDark(page.pixel(page.width() * 7 / 8, page.height() * 7 / 8)));
        }
    }

    // A name that is not UTF-8 has no QString that finds the file: it is read by its bytes.
    void nameThatIsNotUtf8IsReadByItsBytes()
    {
        const QByteArray odd = QFile::encodeName(fixture.path()) + "/caf\xe9.txt";
        const int fd = ::open(odd.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        QVERIFY(fd >= 0);
        QCOMPARE(::write(fd, "menu of the day\n", 16), ssize_t(16));
        ::close(fd);
        // The path is passed as a QByteArray, so it never goes through a QString on the way in.
        const QuickLookContent content = QuickLookContent::read(odd, fit);
        QCOMPARE(content.kind, QuickLookContent::Kind::text);
        QCOMPARE(content.text, u"menu of the day\n"_qs);
        QCOMPARE(content.item->size, std::optional<qint64>(16));
        QCOMPARE(content.item->nativePath(), odd);
    }

    // Everything below the folder, links not followed; the limit stops the counting.
    void folderContentsAreCounted()
    {
        const QString top = path(u"counted"_qs);
        QVERIFY(QDir().mkpath(top + u"/a/b"_qs));
        write(top + u"/one"_qs, QByteArray(1000, 'x'));
        write(top + u"/a/two"_qs, QByteArray(2000, 'x'));
        write(top + u"/a/b/three"_qs, QByteArray(3000, 'x'));
        // The target is a real PDF with bytes of its own; followed, it would push the total above
        // 6000.
        QVERIFY(QFile::link(path(u"report.pdf"_qs), top + u"/link"_qs));
        // Points back to the folder being counted, so following it would count the same tree again
        // and again.
        QVERIFY(QFile::link(top, top + u"/a/loop"_qs));
        using namespace std::chrono_literals;
        const auto count = QuickLookContent::countFolder(QFile::encodeName(top), 5s);
        QVERIFY(count.complete);
        QCOMPARE(count.items, 7); // one, a, a/two, a/b, a/b/three, link, a/loop
        // 1000 + 2000 + 3000: the links and folders count as items but add no bytes.
        QCOMPARE(count.bytes, 6000);
        // With no time allowed the count has to give up early and say so, keeping whatever it has
        // so far.
        const auto stopped = QuickLookContent::countFolder(QFile::encodeName(top), 0ms);
        QVERIFY(!stopped.complete);
        QVERIFY(stopped.items < 7);
        // The summary has to show that a count was cut short, or a partial total would read as the
        // real one.
        QVERIFY(QuickLookContent::folderSummary(stopped) != QuickLookContent::folderSummary(count));
    }

    void otherItemsCarryTheirTexts()
    {
        const QuickLookContent folder = QuickLookContent::read(path(u"Projects"_qs), fit);
        QVERIFY(folder.item->isDirectory);
        QVERIFY(!folder.item->kind.isEmpty());
        const QuickLookContent program = QuickLookContent::read(path(u"program.bin"_qs), fit);
        // The size column's text below is built from this item, so the size has to be known even
        // for a file that gets no preview.
        QCOMPARE(program.item->size, std::optional<qint64>(10));
        QVERIFY(!program.item->text(ColumnID::size).isEmpty());
    }
};

TANDRO_TEST_MAIN(TestQuickLookContent)
#include "tst_quicklook_content.moc"
