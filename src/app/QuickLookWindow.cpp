// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/QuickLookWindow.h"

#include "core/Localization.h"
#include "platform/BackgroundPool.h"
#include "platform/NativePath.h"
#include "widgets/ThemeIcon.h"

#include <QFontDatabase>
#include <QFrame>
#include <QFutureWatcher>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScreen>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

/// A picture drawn as large as the view allows, never larger than itself (a small icon stays
/// small), keeping its proportions. As a PDF page it fills the width instead.
class ScaledImageView : public QWidget
{
public:
    // The size policy differs by use: a picture takes all the space it is given in both
    // directions, while a PDF page only stretches in width and leaves its height to
    // heightForWidth().
    explicit ScaledImageView(bool fillWidth, QWidget* parent = nullptr) : QWidget(parent), fill(fillWidth)
    {
        setSizePolicy(QSizePolicy::Expanding, fillWidth ? QSizePolicy::Preferred : QSizePolicy::Expanding);
    }

    // The size hint and hasHeightForWidth() depend on the picture, so the layout has to be told as
    // well as the view repainted.
    void setImage(const QImage& picture)
    {
        image = picture;
        updateGeometry();
        update();
    }

    bool hasHeightForWidth() const override { return fill && !image.isNull(); }
    // Keeps the page's proportions for the width the layout offers: a 600 × 800 image at width 300
    // gets int(300.0 * 800 / 600) = 400. Without an image the height is 0, and the lower bound of
    // 1 keeps the division defined.
    int heightForWidth(int width) const override
    {
        return image.isNull() ? 0 : int(double(width) * image.height() / std::max(1, image.width()));
    }
    QSize sizeHint() const override { return fill ? QSize(400, heightForWidth(400)) : QSize(400, 300); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        if (image.isNull())
            return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        const qreal ratio = devicePixelRatioF();
        // One image pixel is meant to cover one screen pixel, so the natural size is the pixel
        // size divided by the ratio: 800 × 600 pixels at ratio 2 take 400 × 300 points.
        QSizeF shown = QSizeF(image.size()) / ratio;
        // A picture is scaled only when it does not fit. A page is scaled to the width even when
        // that enlarges it; the huge height bound leaves the width as the only limit, so a 600 ×
        // 800 page in a view 300 wide becomes 300 × 400.
        if (fill || shown.width() > width() || shown.height() > height())
            shown.scale(fill ? QSizeF(width(), 1e9) : QSizeF(QWidget::size()), Qt::KeepAspectRatio);
        QRectF target(QPointF(), shown);
        target.moveCenter(QRectF(rect()).center());
        // A page starts at the top edge, since its height already follows from the width; a
        // picture stays centred both ways.
        if (fill)
            target.moveTop(0);
        painter.drawImage(target, image);
    }

private:
    bool fill;
    QImage image;
};

namespace {

QLabel* centredLabel(QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setAlignment(Qt::AlignCenter);
    label->setTextInteractionFlags(Qt::NoTextInteraction);
    label->setWordWrap(true);
    return label;
}

} // namespace

// The pages of the stack are built once and reused; showItem(), apply() and clear() only change
// their contents and pick which one is in front. Every widget has a parent inside the window, so
// Qt deletes them with it.
QuickLookWindow::QuickLookWindow(QWidget* parent) : QWidget(parent, Qt::Tool)
{
    setObjectName(QStringLiteral("QuickLookWindow"));
    setWindowTitle(L(u"Rychlý náhled"));
    setFocusPolicy(Qt::StrongFocus);
    resize(760, 580);
    setMinimumSize(320, 240);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    navigation = new QFrame(this);
    auto* bar = new QHBoxLayout(navigation);
    bar->setContentsMargins(8, 4, 8, 4);
    previousButton = new QToolButton(navigation);
    previousButton->setIcon(themeIcon(QStringLiteral("go-previous")));
    nextButton = new QToolButton(navigation);
    nextButton->setIcon(themeIcon(QStringLiteral("go-next")));
    counter = new QLabel(navigation);
    counter->setObjectName(QStringLiteral("counter"));
    previousButton->setObjectName(QStringLiteral("previous"));
    nextButton->setObjectName(QStringLiteral("next"));
    for (QToolButton* button : {previousButton, nextButton}) {
        button->setAutoRaise(true);
        // A click on a button must not take the focus, or the next key would go to the button
        // instead of keyPressEvent().
        button->setFocusPolicy(Qt::NoFocus);
    }
    // Neither button checks the range here: setCurrentPreviewItemIndex() ignores an index before
    // the first or after the last item.
    connect(previousButton, &QToolButton::clicked, this, [this] { setCurrentPreviewItemIndex(current - 1); });
    connect(nextButton, &QToolButton::clicked, this, [this] { setCurrentPreviewItemIndex(current + 1); });
    bar->addWidget(previousButton);
    bar->addWidget(nextButton);
    bar->addWidget(counter);
    bar->addStretch();
    navigation->hide();
    layout->addWidget(navigation);

    pages = new QStackedWidget(this);
    layout->addWidget(pages, 1);

    emptyPage = new QWidget(pages);
    pages->addWidget(emptyPage);

    imageView = new ScaledImageView(false, pages);
    pages->addWidget(imageView);

    textView = new QPlainTextEdit(pages);
    textView->setReadOnly(true);
    textView->setFocusPolicy(Qt::NoFocus); // keys go to the panel's table
    textView->setFrameShape(QFrame::NoFrame);
    textView->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    textView->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    pages->addWidget(textView);

    pdfScroll = new QScrollArea(pages);
    // The inner widget follows the viewport's width, which is what makes the pages fill it and
    // grow in height to match.
    pdfScroll->setWidgetResizable(true);
    pdfScroll->setFocusPolicy(Qt::NoFocus);
    pdfScroll->setFrameShape(QFrame::NoFrame);
    pdfPage = new QWidget(pdfScroll);
    pdfPages = new QVBoxLayout(pdfPage);
    pdfPages->setContentsMargins(12, 12, 12, 12);
    pdfPages->setSpacing(12);
    pdfScroll->setWidget(pdfPage);
    pages->addWidget(pdfScroll);

    itemPage = new QWidget(pages);
    auto* itemLayout = new QVBoxLayout(itemPage);
    // This stretch and the one after the labels share the spare height, which keeps the icon and
    // its lines in the middle.
    itemLayout->addStretch();
    itemIcon = centredLabel(itemPage);
    itemName = centredLabel(itemPage);
    QFont nameFont = itemName->font();
    nameFont.setPixelSize(17);
    nameFont.setBold(true);
    itemName->setFont(nameFont);
    itemSize = centredLabel(itemPage);
    itemKind = centredLabel(itemPage);
    itemLayout->addWidget(itemIcon);
    itemLayout->addSpacing(12);
    itemLayout->addWidget(itemName);
    itemLayout->addWidget(itemSize);
    itemLayout->addWidget(itemKind);
    itemLayout->addStretch();
    pages->addWidget(itemPage);
}

QuickLookWindow::~QuickLookWindow() = default;

// The source is only pointed to, not owned, and may be null. Nothing changes on screen until
// reloadData() is called.
void QuickLookWindow::setDataSource(QuickLookDataSource* dataSource)
{
    source = dataSource;
}

// Keeps the index where it was if it still exists, otherwise moves it to the last item: index 4
// with 3 items left becomes 2. The item is shown again even if the index did not change, so its
// file is read anew.
void QuickLookWindow::reloadData()
{
    count = source ? std::max(0, source->numberOfPreviewItems()) : 0;
    current = count == 0 ? 0 : std::clamp(current, 0, count - 1);
    showItem();
}

// The range is checked against the count taken by the last reloadData(), not against the source's
// present number of items.
void QuickLookWindow::setCurrentPreviewItemIndex(int index)
{
    if (count == 0 || index < 0 || index >= count || index == current)
        return;
    current = index;
    showItem();
}

void QuickLookWindow::makeKeyAndOrderFront()
{
    // Placed before it is shown, so it does not appear elsewhere and jump. Once placed, it reopens
    // where it was last left.
    if (!isVisible() && !placed && source)
        placeNear(source->sourceFrameOnScreenFor(current));
    show();
    raise();
    activateWindow();
    setFocus(Qt::ActiveWindowFocusReason);
}

// Updates the buttons at once but leaves the old content on screen until the new file has been
// read in the background; apply() then swaps it in.
void QuickLookWindow::showItem()
{
    navigation->setVisible(count > 1);
    counter->setText(QStringLiteral("%1 / %2").arg(current + 1).arg(count));
    previousButton->setEnabled(current > 0);
    nextButton->setEnabled(current + 1 < count);

    const QUrl url = count > 0 && source ? source->previewItemAt(current) : QUrl();
    // Reached both with no items and when the source has no item at this index. A read still under
    // way is dropped, so it cannot fill the emptied window later.
    if (url.isEmpty()) {
        requested = QUrl();
        delete reading;
        reading = nullptr;
        clear();
        return;
    }
    // The same item again (a reload after a selection change that kept it): read it anew,
    // it may have changed, but keep it on screen meanwhile.
    requested = url;
    // Deleting the watcher does not stop the background read, it only drops its result. That is
    // harmless to the window because the job holds copies of the path and size and no pointer to
    // it.
    delete reading;
    reading = new QFutureWatcher<QuickLookContent>(this);
    QFutureWatcher<QuickLookContent>* watcher = reading;
    // Connected before setFuture(), so that a read which ends at once is still reported.
    connect(watcher, &QFutureWatcher<QuickLookContent>::finished, this, [this, watcher, url] {
        if (watcher != reading)
            return;
        // Cleared before apply(), whose contentShown() may lead a listener to reload: showItem()
        // would otherwise delete the watcher whose signal is still being handled. For the same
        // reason it goes by deleteLater().
        reading = nullptr;
        watcher->deleteLater();
        apply(url, watcher->result());
    });
    const qreal ratio = devicePixelRatioF();
    // The size passed to the read is in screen pixels: 1200 points at ratio 2 make 2400 × 2400.
    const QSize fit = QSize(1200, 1200) * ratio;
    // A file on a mount that stopped answering holds a background thread, never the window.
    // By the URL's bytes: a name that is not UTF-8 is still the same file.
    watcher->setFuture(QtConcurrent::run(BackgroundPool::instance(), [path = NativePath::fromUrl(url), fit] {
        return QuickLookContent::read(path, fit);
    }));
}

// Taken from the label, so it is the temporary text while a folder is being counted. It describes
// the shown item only when shownKind() is item.
QString QuickLookWindow::sizeText() const
{
    return itemSize->text();
}

// Expects shown and shownContent to be set already. Any earlier count is dropped first, also when
// the new content is not a folder.
void QuickLookWindow::countShownFolder()
{
    delete counting;
    counting = nullptr;
    if (shownContent.kind != QuickLookContent::Kind::item || !shownContent.item ||
        !shownContent.item->isDirectory)
        return;
    // A large tree takes a while: the item shows at once, its count when it is known, and
    // the counting stops at the limit with what it found.
    itemSize->setText(L(u"Počítám…"));
    auto* watcher = new QFutureWatcher<QuickLookContent::FolderCount>(this);
    counting = watcher;
    const QUrl folder = shown;
    connect(watcher, &QFutureWatcher<QuickLookContent::FolderCount>::finished, this, [this, watcher, folder] {
        if (watcher != counting)
            return;
        counting = nullptr;
        watcher->deleteLater();
        // The total is written only if the folder it was counted for is still the one on screen.
        if (shown != folder)
            return;
        itemSize->setText(QuickLookContent::folderSummary(watcher->result()));
        Q_EMIT folderCounted();
    });
    watcher->setFuture(QtConcurrent::run(BackgroundPool::instance(), [path = NativePath::fromUrl(folder)] {
        return QuickLookContent::countFolder(path, folderCountLimit);
    }));
}

// Also emits contentShown(), so listeners hear about an emptied window the same way as about a new
// item.
void QuickLookWindow::clear()
{
    delete counting;
    counting = nullptr;
    shown = QUrl();
    shownContent = QuickLookContent();
    imageView->setImage(QImage());
    textView->clear();
    setWindowTitle(L(u"Rychlý náhled"));
    pages->setCurrentWidget(emptyPage);
    Q_EMIT contentShown();
}

void QuickLookWindow::apply(const QUrl& url, QuickLookContent content)
{
    shown = url;
    shownContent = std::move(content);
    const QuickLookContent& c = shownContent;
    setWindowTitle(c.item ? c.item->name : url.fileName());
    const qreal ratio = devicePixelRatioF();
    switch (c.kind) {
    case QuickLookContent::Kind::image: {
        // An empty list gives a null image, which ScaledImageView draws as nothing.
        QImage image = c.images.value(0);
        image.setDevicePixelRatio(ratio);
        imageView->setImage(image);
        pages->setCurrentWidget(imageView);
        break;
    }
    case QuickLookContent::Kind::text:
        textView->setPlainText(c.text);
        pages->setCurrentWidget(textView);
        break;
    case QuickLookContent::Kind::pdf: {
        // takeAt() hands over only the layout item, so the page widget has to be deleted
        // separately. For the closing stretch widget() is null, and deleting null does nothing.
        while (QLayoutItem* old = pdfPages->takeAt(0)) {
            delete old->widget();
            delete old;
        }
        for (const QImage& page : c.images) {
            auto* view = new ScaledImageView(true, pdfPage);
            view->setImage(page);
            pdfPages->addWidget(view);
        }
        // Takes the height left over by a short document, so its pages stay together at the top.
        pdfPages->addStretch();
        pages->setCurrentWidget(pdfScroll);
        break;
    }
    case QuickLookContent::Kind::item:
        itemIcon->setPixmap(c.item ? c.item->icon().pixmap(QSize(128, 128), ratio) : QPixmap());
        itemName->setText(c.item ? c.item->name : url.fileName());
        itemSize->setText(c.item ? c.item->text(ColumnID::size) : QString());
        itemKind->setText(c.item ? c.item->kind : QString());
        pages->setCurrentWidget(itemPage);
        break;
    }
    // Has to follow the switch: for a folder it replaces the size text just written. For other
    // content it ends the count of the folder shown before.
    countShownFolder();
    Q_EMIT contentShown();
}

void QuickLookWindow::placeNear(const QRect& sourceFrame)
{
    // Opens in the middle of the screen that shows the selected row (or the parent window).
    QScreen* screen = nullptr;
    if (!sourceFrame.isEmpty())
        screen = QGuiApplication::screenAt(sourceFrame.center());
    if (!screen && parentWidget())
        screen = parentWidget()->screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    // Centred in the area free of panels and docks: 760 × 580 in an available area of 1920 × 1040
    // at the origin lands at (580, 230).
    QRect frame(QPoint(), size());
    frame.moveCenter(screen->availableGeometry().center());
    move(frame.topLeft());
    // Set only once a screen was found; without one, the next opening tries again.
    placed = true;
}

bool QuickLookWindow::event(QEvent* event)
{
    // Tab would move the focus within this window; it switches panels, as in the main window.
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Handled here because QWidget::event() uses Tab for moving the focus before
        // keyPressEvent() would see it. A Tab the source declines still gets that default
        // handling.
        if ((key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) && source && source->handle(key)) {
            event->accept();
            return true;
        }
    }
    return QWidget::event(event);
}

// The source is asked first, so Escape and Space close the window here only when there is no
// source or it returned false.
void QuickLookWindow::keyPressEvent(QKeyEvent* event)
{
    if (source && source->handle(event)) {
        event->accept();
        return;
    }
    // Nothing serves the window: its own keys close it.
    if (event->key() == Qt::Key_Escape || event->key() == Qt::Key_Space) {
        close();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void QuickLookWindow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    setFocus(Qt::ActiveWindowFocusReason);
}

// Runs for close() and for the title bar alike, but not for a plain hide(), which emits no
// closed().
void QuickLookWindow::closeEvent(QCloseEvent* event)
{
    Q_EMIT closed();
    QWidget::closeEvent(event);
}
