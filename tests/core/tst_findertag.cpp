// SPDX-License-Identifier: GPL-3.0-or-later
// tandro-test: bilingual
#include "core/FileItem.h"
#include "core/FinderTag.h"
#include "support/TestMain.h"

#include <QElapsedTimer>
#include <QProcess>

#include <sys/xattr.h>

#include <cerrno>

namespace {

// Checks how FinderTag stores and reads file tags by working on real extended attributes of
// temporary files. Reading tests plant raw attribute bytes and compare what FinderTag::read and
// FileItem report; writing tests call FinderTag::write and then look at the raw attributes.
// Python's plistlib makes and decodes property lists, so the code under test is not checked
// against itself. initTestCase must have found a directory that keeps user attributes before
// freshFile can hand out files in it. The closing tests cover the standard tags, the styled text
// and the dot image, and need no files.
constexpr char tagAttribute[] = "user.com.apple.metadata:_kMDItemUserTags";
// The fallback attribute holds names joined by commas and has no place for a colour, so tags read
// from it get colour 0.
constexpr char xdgAttribute[] = "user.xdg.tags";

QByteArray native(const QString& path)
{
    return QFile::encodeName(path);
}

// The size is passed explicitly because a binary property list may contain zero bytes. Flags of 0
// let the call create the attribute or replace an existing one, and lsetxattr acts on a link
// itself, not on its target.
bool setRaw(const QString& path, const char* name, const QByteArray& value)
{
    return ::lsetxattr(native(path).constData(), name, value.constData(), size_t(value.size()), 0) == 0;
}

std::optional<QByteArray> getRaw(const QString& path, const char* name)
{
    // A value that does not fit makes lgetxattr fail, and the result is then nullopt just as for a
    // missing attribute, so values checked through this helper must stay within 4096 bytes.
    char buffer[4096];
    const ssize_t n = ::lgetxattr(native(path).constData(), name, buffer, sizeof buffer);
    if (n < 0)
        return std::nullopt;
    return QByteArray(buffer, n);
}

// Runs a short python3 program (an independent property-list codec) and returns its output.
QByteArray python(const QString& program, const QByteArray& input = {})
{
    QProcess p;
    p.start(QStringLiteral("python3"), {QStringLiteral("-c"), program});
    // This text takes the place of the output, so the probe in initTestCase gets something other
    // than "ok" and skips the tests.
    if (!p.waitForStarted())
        return "python3 did not start";
    p.write(input);
    // A program that reads standard input to its end would keep waiting if this channel stayed
    // open.
    p.closeWriteChannel();
    p.waitForFinished();
    // Error output is appended so that a python traceback shows up in the failing comparison.
    return p.readAllStandardOutput() + p.readAllStandardError();
}

// A property list of the strings, made by python's plistlib in the given format.
QByteArray plistOf(const QStringList& strings, const char* format = "FMT_BINARY")
{
    const QString program =
        QStringLiteral("import plistlib,sys,json\n"
                       "sys.stdout.buffer.write(plistlib.dumps(json.loads(sys.stdin.read()),"
                       " fmt=plistlib.%1))")
            .arg(QLatin1String(format));
    QByteArray json = "[";
    for (int i = 0; i < strings.size(); ++i) {
        QString s = strings[i];
        // Backslashes must go first: replaced later, they would also double the ones just added
        // for quotes and line feeds.
        s.replace(u'\\', QStringLiteral("\\\\"))
            .replace(u'"', QStringLiteral("\\\""))
            .replace(u'\n', QStringLiteral("\\n"));
        // The comma precedes every element but the first, so an empty list becomes [] and ends up
        // as an empty array in the property list.
        json += (i ? ",\"" : "\"") + s.toUtf8() + "\"";
    }
    json += "]";
    return python(program, json);
}

FinderTag tag(const char* name, int colour)
{
    return FinderTag{QString::fromUtf8(name), colour};
}

} // namespace

// QTest runs initTestCase before the other slots, and a skip there skips them all, so they may use
// dir without checking it. The directory and its files go away with the test object.
class TestFinderTag : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> dir;
    // Shared by files and links, so no number is used twice in the directory.
    int counter = 0;

    // Creates an empty file under a new name, so attributes set by an earlier test or data row
    // cannot leak into this one. The file is closed when f goes out of scope.
    QString freshFile()
    {
        const QString path = dir->filePath(QStringLiteral("f%1.txt").arg(++counter));
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        return path;
    }

private Q_SLOTS:
    void initTestCase()
    {
        // User attributes need a file system that keeps them (tmpfs may not): try the
        // isolated home first, then the build folder on the real disk.
        for (const QString& base : {QDir::homePath(), QDir::currentPath()}) {
            auto candidate = std::make_unique<QTemporaryDir>(base + QStringLiteral("/tags-XXXXXX"));
            if (!candidate->isValid())
                continue;
            const QString probe = candidate->filePath(QStringLiteral("probe"));
            QFile f(probe);
            f.open(QIODevice::WriteOnly);
            f.close();
            // Only a real write tells whether the file system takes user attributes. If it fails,
            // candidate goes out of scope and removes its directory before the next base is tried.
            if (setRaw(probe, "user.probe", "1")) {
                dir = std::move(candidate);
                break;
            }
        }
        if (!dir)
            QSKIP("No file system here keeps user extended attributes (user.*); tag tests need one.");
        if (python(QStringLiteral("import plistlib; print('ok')")).trimmed() != "ok")
            QSKIP("python3 with plistlib is needed as the independent property-list codec.");
    }

    void readParsesNamesAndColours_data()
    {
        QTest::addColumn<QByteArray>("attribute");
        QTest::addColumn<QByteArray>("xdg");
        QTest::addColumn<QList<FinderTag>>("expected");
        // A stored string is the name, a line feed and the colour number. A missing number (B) or
        // one that does not parse (C) gives 0, while -1 and 12 come through unchanged: reading
        // does not limit the range.
        const QStringList storedCase{QStringLiteral("A\n2"), QStringLiteral("B"), QStringLiteral("C\nx"),
                                     QStringLiteral("D\n-1"), QStringLiteral("E\n12")};
        const QList<FinderTag> storedTags{tag("A", 2), tag("B", 0), tag("C", 0), tag("D", -1), tag("E", 12)};
        QTest::newRow("colours") << plistOf(storedCase) << QByteArray() << storedTags;
        QTest::newRow("xml format accepted") << plistOf(storedCase, "FMT_XML") << QByteArray() << storedTags;
        // An empty array is a valid answer meaning no tags, so X and Y must not be picked up.
        QTest::newRow("empty array beats xdg") << plistOf({}) << QByteArray("X,Y") << QList<FinderTag>{};
        QTest::newRow("xdg fallback")
            << QByteArray() << QByteArray("X,Y") << QList<FinderTag>{tag("X", 0), tag("Y", 0)};
        QTest::newRow("undecodable falls back")
            << QByteArray("bplist00garbage") << QByteArray("X") << QList<FinderTag>{tag("X", 0)};
        // Only the second line is parsed as the colour: "+6" gives 6 and "extra" is ignored. An
        // empty second line gives 0 although a 3 follows, and the space before the 4 makes that
        // number invalid.
        QTest::newRow("second line feed, sign, unicode")
            << plistOf(
                   {QStringLiteral("Práce\n+6\nextra"), QStringLiteral("Z\n\n3"), QStringLiteral("Q\n 4")})
            << QByteArray() << QList<FinderTag>{tag("Práce", 6), tag("Z", 0), tag("Q", 0)};
        QTest::newRow("nothing") << QByteArray() << QByteArray() << QList<FinderTag>{};
    }
    void readParsesNamesAndColours()
    {
        QFETCH(QByteArray, attribute);
        QFETCH(QByteArray, xdg);
        QFETCH(QList<FinderTag>, expected);
        const QString path = freshFile();
        // An empty column leaves the attribute unset; it does not store an empty value.
        if (!attribute.isEmpty())
            QVERIFY(setRaw(path, tagAttribute, attribute));
        if (!xdg.isEmpty())
            QVERIFY(setRaw(path, xdgAttribute, xdg));
        QCOMPARE(FinderTag::read(path), expected);
        QCOMPARE(FileItem(QUrl::fromLocalFile(path)).tags, expected);
    }

    void nonStringArrayFallsBack()
    {
        const QString path = freshFile();
        const QByteArray mixed =
            python(QStringLiteral("import plistlib,sys; sys.stdout.buffer.write(plistlib.dumps(['A\\n2', 3], "
                                  "fmt=plistlib.FMT_BINARY))"));
        // One number in the array rejects the whole value: the valid "A" beside it is not kept,
        // and the name from the other attribute is returned.
        QVERIFY(setRaw(path, tagAttribute, mixed));
        QVERIFY(setRaw(path, xdgAttribute, "Fallback"));
        QCOMPARE(FinderTag::read(path), QList<FinderTag>{tag("Fallback", 0)});
    }

    // Binary property lists whose containers are shared or nested expand without bound in a
    // plain decoder; such a value reads as no tags (the fallback applies) in bounded time.
    void hostileAttributesAreRefusedQuickly_data()
    {
        QTest::addColumn<QByteArray>("attribute");
        QTest::addColumn<QList<FinderTag>>("expected");
        const QList<FinderTag> fallback{tag("Fallback", 0)};
        QTest::newRow("22 levels of arrays sharing their sub-arrays, 131 bytes")
            << QByteArray::fromHex("62706c6973743030a20101a20202a20303a20404a20505a20606a20707a20808a20909a20a0aa20b"
                                   "0ba20c0ca20d0da20e0ea20f0fa21010a21111a21212a21313a21414a21515a216165178080b0e11"
                                   "14171a1d202326292c2f3235383b3e4144474a0000000000000101000000000000001700000000"
                                   "00000000000000000000004c")
            << fallback;
        QTest::newRow("an array that holds itself")
            << QByteArray::fromHex("62706c6973743030a10008000000000000010100000000000000010000000000000000000000000000000a")
            << fallback;
        // Sharing is refused for containers only. A repeated string is legal, and the two equal
        // tags are both kept, not merged.
        QTest::newRow("a shared string is fine")
            << python(QStringLiteral("import plistlib,sys; sys.stdout.buffer.write(plistlib.dumps(['A\\n2', "
                                     "'A\\n2'], fmt=plistlib.FMT_BINARY))"))
            << QList<FinderTag>{tag("A", 2), tag("A", 2)};
    }

    void hostileAttributesAreRefusedQuickly()
    {
        QFETCH(QByteArray, attribute);
        QFETCH(QList<FinderTag>, expected);
        const QString path = freshFile();
        QVERIFY(setRaw(path, tagAttribute, attribute));
        // With a fallback present, a refused value gives "Fallback", which differs from a value
        // that was accepted as an empty array.
        QVERIFY(setRaw(path, xdgAttribute, "Fallback"));
        QElapsedTimer timer;
        timer.start();
        QCOMPARE(FinderTag::read(path), expected);
        QCOMPARE(FileItem(QUrl::fromLocalFile(path)).tags, expected);
        // The limit spans both the direct read and the FileItem. If work doubled at each of 22
        // levels, a plain decoder would reach 2^22 = 4194304 leaves.
        QVERIFY2(timer.elapsed() < 100, qPrintable(QString::number(timer.elapsed()) + u" ms"_qs));
    }

    void colours()
    {
        QCOMPARE(tag("A", 2).color(), QColor(40, 205, 65));
        // Colours exist for 1 to 7 only; 0 means no colour, and numbers outside the range, which
        // reading lets through, have none either.
        for (int i : {0, -1, 8, 12})
            QVERIFY(!tag("A", i).color());
        QSet<QRgb> distinct;
        for (int i = 1; i <= 7; ++i)
            distinct.insert(tag("A", i).color()->rgb());
        // A set drops duplicates, so a size of 7 proves that no two indexes share a colour.
        QCOMPARE(distinct.size(), 7);
    }

    void writeStoresBinaryPlistAndXdgMirror()
    {
        const QString path = freshFile();
        const QList<FinderTag> tags{tag("Idea", 0), tag("Work", 6), tag("Příští týden", 4)};
        QCOMPARE(FinderTag::write(tags, path), std::nullopt);
        const auto stored = getRaw(path, tagAttribute);
        QVERIFY(stored);
        // The binary format begins with these eight bytes; an XML list would be readable too but
        // must not be written.
        QVERIFY(stored->startsWith("bplist00"));
        // An independent reader sees exactly the stored strings.
        const QByteArray decoded =
            python(QStringLiteral("import plistlib,sys,json; v=plistlib.loads(sys.stdin.buffer.read());"
                                  " print(json.dumps(v, ensure_ascii=False))"),
                   *stored);
        // In the raw literal \n is the JSON escape for a line feed. Colour 0 is written out as
        // well, although reading also accepts a bare name.
        QCOMPARE(QString::fromUtf8(decoded).trimmed(),
                 QStringLiteral(R"(["Idea\n0", "Work\n6", "Příští týden\n4"])"));
        // The mirror keeps the order and the names but loses the colours.
        QCOMPARE(getRaw(path, xdgAttribute), QByteArray("Idea,Work,Příští týden"));
        QCOMPARE(FinderTag::read(path), tags);

        // Replacing overwrites both.
        QCOMPARE(FinderTag::write({tag("Jen", 1)}, path), std::nullopt);
        QCOMPARE(FinderTag::read(path), QList<FinderTag>{tag("Jen", 1)});
        QCOMPARE(getRaw(path, xdgAttribute), QByteArray("Jen"));
    }

    // Writing an empty list removes both attributes. On a file that never had them this still
    // succeeds, so a missing attribute is not an error.
    void removing()
    {
        const QString untagged = freshFile();
        QCOMPARE(FinderTag::write({}, untagged), std::nullopt);

        const QString tagged = freshFile();
        QCOMPARE(FinderTag::write({tag("A", 2)}, tagged), std::nullopt);
        QCOMPARE(FinderTag::write({}, tagged), std::nullopt);
        // nullopt shows that the attribute is gone, where an empty array left behind would come
        // back as bytes.
        QCOMPARE(getRaw(tagged, tagAttribute), std::nullopt);
        QCOMPARE(getRaw(tagged, xdgAttribute), std::nullopt);
        QVERIFY(FinderTag::read(tagged).isEmpty());
    }

    void writeFailureIsReported()
    {
        const QString missing = dir->filePath(QStringLiteral("missing.txt"));
        const auto error = FinderTag::write({tag("A", 2)}, missing);
        QVERIFY(error);
        // The code is the errno value of the failed call. Removal reports it too: a missing file
        // is an error, unlike a missing attribute on an existing file.
        QCOMPARE(error->code, ENOENT);
        QVERIFY(error->message.contains(QStringLiteral("missing.txt")));
        const auto removal = FinderTag::write({}, missing);
        QVERIFY(removal);
        QCOMPARE(removal->code, ENOENT);
    }

    // Tags belong to the link itself; Linux keeps no user attributes on links, so a link
    // shows none and writing to it fails without touching the target.
    void linksAreNotFollowed()
    {
        const QString target = freshFile();
        QCOMPARE(FinderTag::write({tag("Target", 6)}, target), std::nullopt);
        const QString link = dir->filePath(QStringLiteral("link%1").arg(++counter));
        QVERIFY(QFile::link(target, link));
        // The target is already tagged, so following the link would return "Target" here.
        QVERIFY(FinderTag::read(link).isEmpty());
        QVERIFY(FileItem(QUrl::fromLocalFile(link)).tags.isEmpty());
        const auto error = FinderTag::write({tag("Link", 2)}, link);
        if (!error) {
            // A file system that does keep attributes on links: they stay on the link.
            QCOMPARE(FinderTag::read(link), QList<FinderTag>{tag("Link", 2)});
        }
        QCOMPARE(FinderTag::read(target), QList<FinderTag>{tag("Target", 6)});
        // Removal has to agree with writing: where the link could not be tagged, clearing its tags
        // fails too, and neither call may change the target.
        QCOMPARE(FinderTag::write({}, link).has_value(), error.has_value());
        QCOMPARE(FinderTag::read(target), QList<FinderTag>{tag("Target", 6)});
    }

    void standardTagsFollowSystemLanguage()
    {
        const QList<FinderTag>& tags = FinderTag::standard();
        QCOMPARE(tags.size(), 7);
        const bool czech = testsupport::testLanguage() == u"cs";
        QCOMPARE(tags.first(), FinderTag(czech ? QStringLiteral("Červená") : QStringLiteral("Red"), 6));
        QCOMPARE(tags.last(), FinderTag(czech ? QStringLiteral("Šedá") : QStringLiteral("Gray"), 1));
        QList<int> colours;
        for (const FinderTag& t : tags)
            colours.append(t.colorIndex);
        // The list has its own order, not that of the indexes, and holds each of 1 to 7 once in
        // both languages.
        QCOMPARE(colours, (QList<int>{6, 7, 5, 2, 4, 3, 1}));
    }

    void attributedString()
    {
        const auto runs = FinderTag::attributedString({tag("Work", 6), tag("Later", 0)});
        QString text;
        for (const auto& run : runs)
            text += run.text;
        QCOMPARE(text, QStringLiteral("● Work  ○ Later"));
        // Two tags give a dot and a name each, plus one plain run between them: 2 * 2 + 1 = 5.
        QCOMPARE(runs.size(), 5);
        QCOMPARE(runs[0].style, FinderTag::Run::Style::dot);
        QCOMPARE(runs[0].color, QColor(255, 59, 48));
        QCOMPARE(runs[1].style, FinderTag::Run::Style::name);
        QCOMPARE(runs[2].style, FinderTag::Run::Style::plain);
        // A tag without a colour gets the hollow dot in a style of its own.
        QCOMPARE(runs[3].style, FinderTag::Run::Style::tertiaryDot);
        QVERIFY(FinderTag::attributedString({}).isEmpty());
    }

    void dotImage()
    {
        const QImage filled = FinderTag::dotImage(QColor(255, 0, 0), 2.0);
        // The dot is 12 units wide, so a ratio of 2.0 gives 24 pixels, and 24 / 2.0 leads back to
        // 12 in the next check.
        QCOMPARE(filled.size(), QSize(24, 24));
        QCOMPARE(filled.deviceIndependentSize(), QSizeF(12, 12));
        QCOMPARE(filled.pixelColor(12, 12), QColor(255, 0, 0));
        QCOMPARE(filled.pixelColor(0, 0).alpha(), 0);
        const QImage outline = FinderTag::dotImage(std::nullopt);
        QCOMPARE(outline.size(), QSize(12, 12));
        // Without a colour just the ring is drawn: the centre stays transparent, while the point
        // near the top edge has some ink.
        QCOMPARE(outline.pixelColor(6, 6).alpha(), 0);
        QVERIFY(outline.pixelColor(6, 1).alpha() > 0);
    }
};

TANDRO_TEST_MAIN(TestFinderTag)
#include "tst_findertag.moc"
