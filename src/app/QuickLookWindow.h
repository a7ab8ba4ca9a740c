// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/QuickLookContent.h"

#include <QRect>
#include <QUrl>
#include <QWidget>

class QFrame;
class QLabel;
class QPlainTextEdit;
class QScrollArea;
class ScaledImageView;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;
template <typename T> class QFutureWatcher;

/// Where the preview window gets its items from and where the keys typed in it go.
class QuickLookDataSource
{
public:
    virtual ~QuickLookDataSource() = default;
    virtual int numberOfPreviewItems() const = 0;
    /// The item at `index`; an empty URL when the index is outside the items.
    virtual QUrl previewItemAt(int index) const = 0;
    /// A key pressed in the preview window; true when it was handled.
    virtual bool handle(QKeyEvent* event) = 0;
    /// Where the item's row is on screen; an empty rectangle when there is none.
    virtual QRect sourceFrameOnScreenFor(int index) const = 0;
};

/// The preview window: one item at a time, as large as the window allows. With several
/// items, buttons step through them. Keys typed here go to the data source first, so the
/// panel's table moves its selection and the preview follows.
class QuickLookWindow : public QWidget
{
    Q_OBJECT
public:
    explicit QuickLookWindow(QWidget* parent = nullptr);
    ~QuickLookWindow() override;

    void setDataSource(QuickLookDataSource* source);
    QuickLookDataSource* dataSource() const { return source; }

    /// Asks the data source for its items again and shows the current one.
    void reloadData();
    int currentPreviewItemIndex() const { return current; }
    void setCurrentPreviewItemIndex(int index);
    /// Shows the window in front and gives it the keyboard.
    void makeKeyAndOrderFront();

    /// The item on screen and how it is shown, once it has been read; an empty URL while
    /// nothing is shown.
    QUrl shownURL() const { return shown; }
    QuickLookContent::Kind shownKind() const { return shownContent.kind; }
    const QuickLookContent& content() const { return shownContent; }
    /// The size line under an item's name: a file's size, a folder's count of items and bytes.
    QString sizeText() const;

    /// How long a folder's contents are counted before the preview gives up.
    static constexpr std::chrono::milliseconds folderCountLimit{5000};

Q_SIGNALS:
    /// An item (or nothing) is now on screen.
    void contentShown();
    /// The window is closing (by the program or from its title bar).
    void closed();
    /// The shown folder's contents have been counted.
    void folderCounted();

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void showItem();
    void apply(const QUrl& url, QuickLookContent content);
    void clear();
    void placeNear(const QRect& source);
    void countShownFolder();

    QuickLookDataSource* source = nullptr;
    int count = 0;
    int current = 0;
    QUrl requested;
    QUrl shown;
    QuickLookContent shownContent;
    bool placed = false;
    QFutureWatcher<QuickLookContent>* reading = nullptr;
    QFutureWatcher<QuickLookContent::FolderCount>* counting = nullptr;

    QToolButton* previousButton = nullptr;
    QToolButton* nextButton = nullptr;
    QLabel* counter = nullptr;
    QFrame* navigation = nullptr;
    QStackedWidget* pages = nullptr;
    QWidget* emptyPage = nullptr;
    ScaledImageView* imageView = nullptr;
    QPlainTextEdit* textView = nullptr;
    QScrollArea* pdfScroll = nullptr;
    QWidget* pdfPage = nullptr;
    QVBoxLayout* pdfPages = nullptr;
    QWidget* itemPage = nullptr;
    QLabel* itemIcon = nullptr;
    QLabel* itemName = nullptr;
    QLabel* itemSize = nullptr;
    QLabel* itemKind = nullptr;
};
