// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/QuickLookContent.h"

#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QMimeDatabase>
#include <QStringDecoder>

#include <poppler-qt6.h>

#include <memory>

namespace {

// Turns a path into something the preview can draw: read picks one of three readers by MIME type,
// and each fills the shared QuickLookContent and returns true, or returns false. After a false,
// read falls back to the plain item, so an unreadable file still gives a result. The readers bound
// their work by the size to show, a byte limit or a page limit.
bool readImage(QuickLookContent& content, const QString& path, QSize fit)
{
    QImageReader reader(path);
    reader.setAutoTransform(true);
    if (!reader.canRead())
        return false;
    // Large pictures are decoded at the size they are shown, not at full size.
    QSize size = reader.size();
    // An invalid size means the format does not tell it in advance. A 4000 x 2000 picture for 800
    // x 600 is decoded at 800 x 400.
    if (size.isValid() && (size.width() > fit.width() || size.height() > fit.height()) &&
        reader.supportsOption(QImageIOHandler::ScaledSize)) {
        size.scale(fit, Qt::KeepAspectRatio);
        reader.setScaledSize(size);
    }
    QImage image = reader.read();
    if (image.isNull())
        return false;
    // Still needed after scaled decoding, as that size is set before the orientation is applied: a
    // 4000 x 3000 photo stored sideways decodes to 800 x 600, turns into 600 x 800 and is reduced
    // here to 450 x 600. It also serves formats that cannot decode to a given size.
    if (image.width() > fit.width() || image.height() > fit.height())
        image = image.scaled(fit, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    content.kind = QuickLookContent::Kind::image;
    content.images = {image};
    return true;
}

bool readText(QuickLookContent& content, const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // One byte more than is shown, only to learn whether the file goes on: exactly 262144 bytes is
    // not truncated, 262145 is.
    const QByteArray data = file.read(QuickLookContent::textLimit + 1);
    // A NUL byte means a binary file whatever its name says.
    if (data.contains('\0'))
        return false;
    content.truncated = data.size() > QuickLookContent::textLimit;
    const QByteArray shown = data.left(QuickLookContent::textLimit);
    // A character cut by the limit stays in the decoder's state and is no error.
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8(shown);
    // Latin-1 gives every byte a character, so this second decoding cannot fail.
    if (utf8.hasError())
        text = QString::fromLatin1(shown);
    content.kind = QuickLookContent::Kind::text;
    content.text = std::move(text);
    return true;
}

bool readPdf(QuickLookContent& content, const QString& path, QSize fit)
{
    std::unique_ptr<Poppler::Document> document = Poppler::Document::load(path);
    // A locked document needs a password, which the preview does not ask for.
    if (!document || document->isLocked())
        return false;
    document->setRenderHint(Poppler::Document::Antialiasing);
    document->setRenderHint(Poppler::Document::TextAntialiasing);
    content.pageCount = document->numPages();
    // Stopping at a bad page keeps those before it: if the third fails, two are shown.
    for (int i = 0; i < std::min(content.pageCount, QuickLookContent::pdfPages); ++i) {
        std::unique_ptr<Poppler::Page> page = document->page(i);
        if (!page)
            break;
        // Pages are rendered as wide as the window (points are 1/72 inch).
        const QSizeF points = page->pageSizeF();
        if (points.width() <= 0 || points.height() <= 0)
            break;
        // A page 612 points wide in a window of 1224 pixels gives 144 dpi. The height follows from
        // the same value.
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

} // namespace

QuickLookContent QuickLookContent::read(const QString& path, QSize fit)
{
    QuickLookContent content;
    content.item = std::make_shared<const FileItem>(path);
    // Folders, and anything but a regular file (reading a FIFO would wait forever).
    if (content.item->isDirectory || !QFileInfo(path).isFile())
        return content;
    const QMimeType type = QMimeDatabase().mimeTypeForFile(path);
    if (type.inherits(QStringLiteral("application/pdf"))) {
        if (readPdf(content, path, fit))
            return content;
    } else if (type.name().startsWith(QLatin1String("image/"))) {
        if (readImage(content, path, fit))
            return content;
    } else if (type.inherits(QStringLiteral("text/plain"))) {
        if (readText(content, path))
            return content;
    }
    // Starts afresh because a failed reader may have left values behind, such as readPdf's
    // pageCount; only the item is carried over.
    content = QuickLookContent{.kind = Kind::item, .item = content.item};
    return content;
}
