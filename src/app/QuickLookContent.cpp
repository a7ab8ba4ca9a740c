// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/QuickLookContent.h"

#include "core/Localization.h"
#include "core/SaturatingMath.h"
#include "platform/FileIdentity.h"
#include "platform/NativePath.h"

#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QMimeDatabase>
#include <QStringDecoder>

#include <poppler-qt6.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <limits>
#include <memory>

namespace {

// Loads what a preview shows and counts folders within a time limit. read opens a regular file,
// picks a reader by MIME type and falls back to the bare item when that reader returns false. The
// readers, of which this one handles pictures, set the kind last, once they have something to
// show. countFolder opens the top folder and hands its descriptor to countInto, which recurses
// with one shared chain, count and deadline; folderSummary then words the result.
bool readImage(QuickLookContent& content, QIODevice* file, QSize fit)
{
    QImageReader reader(file);
    reader.setAutoTransform(true);
    if (!reader.canRead())
        return false;
    // Large pictures are decoded at the size they are shown, not at full size.
    QSize size = reader.size();
    // A 4000x3000 picture with a fit of 800x600 is decoded straight to 800x600. Formats without
    // this option are decoded in full and reduced below.
    if (size.isValid() && (size.width() > fit.width() || size.height() > fit.height()) &&
        reader.supportsOption(QImageIOHandler::ScaledSize)) {
        size.scale(fit, Qt::KeepAspectRatio);
        reader.setScaledSize(size);
    }
    QImage image = reader.read();
    if (image.isNull())
        return false;
    // Still needed after a scaled decode, because the automatic rotation comes after the scaling:
    // a sideways photo decoded to 800x600 turns into 600x800 and is reduced here to 450x600.
    if (image.width() > fit.width() || image.height() > fit.height())
        image = image.scaled(fit, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    content.kind = QuickLookContent::Kind::image;
    content.images = {image};
    return true;
}

bool readText(QuickLookContent& content, QIODevice* file)
{
    // One byte more than is shown tells a full file from a cut one: 262144 bytes is complete,
    // 262145 is truncated.
    const QByteArray data = file->read(QuickLookContent::textLimit + 1);
    // A NUL byte means a binary file whatever its name says.
    if (data.contains('\0'))
        return false;
    content.truncated = data.size() > QuickLookContent::textLimit;
    const QByteArray shown = data.left(QuickLookContent::textLimit);
    // A character cut by the limit stays in the decoder's state and is no error.
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8(shown);
    // Latin-1 has a character for each byte value, so this second decoding cannot fail. It redoes
    // the whole shown part, not just the bytes after the error.
    if (utf8.hasError())
        text = QString::fromLatin1(shown);
    content.kind = QuickLookContent::Kind::text;
    content.text = std::move(text);
    return true;
}

bool readPdf(QuickLookContent& content, QIODevice* file, QSize fit)
{
    std::unique_ptr<Poppler::Document> document = Poppler::Document::load(file);
    // A locked document needs a password, which the preview does not ask for.
    if (!document || document->isLocked())
        return false;
    document->setRenderHint(Poppler::Document::Antialiasing);
    document->setRenderHint(Poppler::Document::TextAntialiasing);
    content.pageCount = document->numPages();
    // The loop stops at the first page that fails, so the images are an unbroken run from page 1;
    // one good page is enough for success.
    for (int i = 0; i < std::min(content.pageCount, QuickLookContent::pdfPages); ++i) {
        std::unique_ptr<Poppler::Page> page = document->page(i);
        if (!page)
            break;
        // Pages are rendered as wide as the window (points are 1/72 inch).
        const QSizeF points = page->pageSizeF();
        if (points.width() <= 0 || points.height() <= 0)
            break;
        // A page 612 points wide shown in 1224 pixels gives 144 dpi. The height follows from the
        // page's proportions.
        const double dpi = 72.0 * fit.width() / points.width();
        QImage image = page->renderToImage(dpi, dpi);
        if (image.isNull())
            break;
        content.images.append(image);
    }
    if (content.images.isEmpty())
        return false;
    content.kind = QuickLookContent::Kind::pdf;
    return true;
}

// Depth-first through the folder open as `fd` (which it closes), without following links.
void countInto(int fd, FileIdentity::WalkChain& chain, QuickLookContent::FolderCount& count,
               std::chrono::steady_clock::time_point deadline)
{
    // On success the stream owns the descriptor and closedir closes it; on failure it is still
    // ours to close.
    DIR* dir = ::fdopendir(fd);
    if (!dir) {
        ::close(fd);
        return;
    }
    while (const dirent* entry = ::readdir(dir)) {
        // Checked at each entry, so a single huge folder stops in time too. A call that is already
        // blocked is not interrupted.
        if (std::chrono::steady_clock::now() >= deadline) {
            count.complete = false;
            break;
        }
        const char* name = entry->d_name;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
            continue;
        struct stat info;
        // Looked up relative to the open folder, so no path has to be built. An entry that
        // vanished since readdir is skipped uncounted.
        if (::fstatat(::dirfd(dir), name, &info, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        // Folders, links and special files count as items as well, but only regular files add
        // bytes.
        count.items = saturatingAdd(count.items, 1);
        if (S_ISDIR(info.st_mode)) {
            // A bind mount of a folder inside itself, a share's link shown as a folder, or a
            // tree deeper than any real one: not counted twice, or for ever.
            if (chain.enter(info) != FileIdentity::WalkChain::Step::entered)
                continue;
            // The entry may have changed since fstatat; if it is now a link or no folder, the open
            // fails and nothing below it is counted.
            const int child = ::openat(::dirfd(dir), name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (child >= 0)
                countInto(child, chain, count, deadline);
            // Undoes the enter above, and must also run when the folder could not be opened, or
            // the chain would keep a folder the walk has left.
            chain.leave();
            // Passes a timeout up through all levels, so the callers stop as well.
            if (!count.complete)
                break;
        } else if (S_ISREG(info.st_mode)) {
            count.bytes = saturatingAdd(count.bytes, info.st_size);
        }
    }
    ::closedir(dir);
}

} // namespace

QuickLookContent QuickLookContent::read(const QString& path, QSize fit)
{
    return read(QFile::encodeName(path), fit);
}

QuickLookContent QuickLookContent::read(const QByteArray& nativePath, QSize fit)
{
    QuickLookContent content;
    content.item = std::make_shared<const FileItem>(nativePath);
    // Folders, and anything but a regular file (reading a FIFO would wait forever). The file
    // is opened by its bytes: a name that is not UTF-8 has no QString that finds it.
    struct stat info;
    if (content.item->isDirectory || ::stat(nativePath.constData(), &info) != 0 || !S_ISREG(info.st_mode))
        return content;
    // O_NONBLOCK keeps the open from waiting should a FIFO have taken the file's place after the
    // stat.
    const int fd = ::open(nativePath.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return content;
    QFile file;
    // From here the QFile closes the descriptor; if it cannot be opened, that is done by hand.
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return content;
    }
    const QMimeType type = QMimeDatabase().mimeTypeForFileNameAndData(
        NativePath::display(NativePath::fileName(nativePath)), &file);
    // The readers need the first byte, wherever the type detection left the position.
    file.seek(0);
    // One reader is tried per file: a damaged PDF ends up as the bare item and is not tried as
    // text.
    if (type.inherits(QStringLiteral("application/pdf"))) {
        if (readPdf(content, &file, fit))
            return content;
    } else if (type.name().startsWith(QLatin1String("image/"))) {
        if (readImage(content, &file, fit))
            return content;
    } else if (type.inherits(QStringLiteral("text/plain"))) {
        if (readText(content, &file))
            return content;
    }
    // Starts afresh so that nothing a failed reader set, such as a PDF's page count, is left in
    // the result.
    content = QuickLookContent{.kind = Kind::item, .item = content.item};
    return content;
}

QuickLookContent::FolderCount QuickLookContent::countFolder(const QByteArray& nativePath,
                                                            std::chrono::milliseconds limit)
{
    FolderCount count;
    const int fd = ::open(nativePath.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    FileIdentity::WalkChain chain;
    struct stat top;
    // The top folder enters the chain first, so a folder below that leads back to it is
    // recognised. countInto closes the descriptor; the other branch does so when the walk never
    // starts.
    if (fd >= 0 && ::fstat(fd, &top) == 0 && chain.enter(top) == FileIdentity::WalkChain::Step::entered)
        countInto(fd, chain, count, std::chrono::steady_clock::now() + limit);
    else if (fd >= 0)
        ::close(fd);
    return count;
}

QString QuickLookContent::folderSummary(const FolderCount& count)
{
    const QString items = czechPlural(count.items, QStringLiteral("položka"), QStringLiteral("položky"),
                                      QStringLiteral("položek"));
    const QString bytes = FileItem::sizeFormatter().string(count.bytes);
    // After a timeout both numbers are lower bounds, so the text says "at least" for each.
    return count.complete ? L(u"%@, celkem %@", items, bytes)
                          : L(u"nejméně %@, celkem nejméně %@ (počítání trvalo příliš dlouho)", items, bytes);
}
