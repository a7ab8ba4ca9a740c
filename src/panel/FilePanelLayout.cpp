// SPDX-License-Identifier: GPL-3.0-or-later
// The panel's controls: header bar, table configuration, action buttons and the busy state.
#include "panel/BusyOverlayView.h"
#include "panel/FilePanelView.h"
#include "panel/PanelItemDelegate.h"
#include "panel/PanelTableModel.h"
#include "panel/PanelTableView.h"
#include "panel/PathBar.h"
#include "panel/ThemeIcon.h"

#include "core/Localization.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

/// The strip above the table; its background shows whether the panel is active.
class HeaderBar : public QWidget
{
public:
    using QWidget::QWidget;
    // Alpha 0, the default, makes paintEvent draw nothing. Setting the field alone does not
    // repaint, so updateActiveAppearance calls update() after it.
    QColor tint = Qt::transparent;

protected:
    void paintEvent(QPaintEvent*) override
    {
        if (tint.alpha() == 0)
            return;
        QPainter(this).fillRect(rect(), tint);
    }
};

// The caller connects the returned button and places it in a layout. An empty icon name leaves the
// icon unset, which Copy and Move rely on: theirs depends on the side of the other panel and comes
// from updateArrowImages.
QToolButton* makeActionButton(QWidget* parent, const QString& title, const QString& iconName,
                              const QString& toolTip)
{
    auto* button = new QToolButton(parent);
    button->setText(title);
    button->setToolTip(toolTip);
    button->setAccessibleName(title);
    button->setAutoRaise(true);
    // A click must not take the keyboard focus away from the table.
    button->setFocusPolicy(Qt::NoFocus);
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setIconSize(QSize(14, 14));
    if (!iconName.isEmpty())
        button->setIcon(themeIcon(iconName));
    QFont font = button->font();
    font.setPixelSize(11);
    button->setFont(font);
    button->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    return button;
}

} // namespace

// The button becomes a child of headerBar, so setupUI has to assign headerBar before the first
// call. These buttons start without text, so the tooltip also serves as the accessible name.
QToolButton* FilePanelView::makeButton(const QString& iconName, const QString& toolTip,
                                       void (FilePanelView::*action)())
{
    auto* button = new QToolButton(headerBar);
    button->setIcon(themeIcon(iconName));
    button->setIconSize(QSize(16, 16));
    button->setToolTip(toolTip);
    button->setAccessibleName(toolTip);
    button->setAutoRaise(true); // the border shows only while the mouse is inside
    button->setFocusPolicy(Qt::NoFocus);
    button->setFixedWidth(28);
    // The lambda drops the checked flag that clicked carries and calls the member function on this
    // panel.
    connect(button, &QToolButton::clicked, this, [this, action] { (this->*action)(); });
    return button;
}

// Builds the panel from top to bottom: header bar, separator, table, then the overlay above them
// all. The order matters: headerBar exists before makeButton uses it, the model is set before the
// selection model is connected, and the two update calls at the end need the finished buttons and
// bar.
void FilePanelView::setupUI()
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    auto* bar = new HeaderBar(this);
    // updateActiveAppearance casts this pointer back to HeaderBar with static_cast, so no other
    // kind of widget may be stored here.
    headerBar = bar;
    // Of the 62 pixels, 6 go to the vertical margins and 4 to the spacing, which leaves 52 for the
    // navigation and action rows together.
    bar->setFixedHeight(62);
    auto* barLayout = new QVBoxLayout(bar);
    barLayout->setContentsMargins(6, 3, 6, 3);
    barLayout->setSpacing(4);

    auto* navigation = new QHBoxLayout();
    navigation->setSpacing(2);
    navigation->addWidget(
        makeButton(QStringLiteral("go-home"), L(u"Domovská složka (Ctrl+Shift+H)"), &FilePanelView::goHome));
    navigation->addWidget(makeButton(QStringLiteral("drive-harddisk"), L(u"Disky a síť (Ctrl+Shift+C)"),
                                     &FilePanelView::goComputer));
    navigation->addWidget(makeButton(QStringLiteral("network-workgroup"),
                                     L(u"Připojit k serveru SMB (Ctrl+K)"), &FilePanelView::connectToServer));
    auto* ftp =
        makeButton(QStringLiteral("network-workgroup"),
                   L(u"Připojit k serveru FTP / FTP SSL / SFTP (Ctrl+Shift+K)"), &FilePanelView::connectFTP);
    // SMB and FTP share one icon, so the text tells them apart. It needs the width of 48 set below
    // in place of the 28 from makeButton.
    ftp->setText(QStringLiteral("FTP"));
    ftp->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    QFont ftpFont = ftp->font();
    ftpFont.setPixelSize(9);
    ftpFont.setBold(true);
    ftp->setFont(ftpFont);
    ftp->setFixedWidth(48);
    navigation->addWidget(ftp);
    navigation->addWidget(
        makeButton(QStringLiteral("go-up"), L(u"Nadřazená složka (Backspace)"), &FilePanelView::goUp));
    navigation->addWidget(
        makeButton(QStringLiteral("folder-new"), L(u"Nová složka"), &FilePanelView::newFolder));
    navigation->addWidget(makeButton(QStringLiteral("view-refresh"), L(u"Obnovit"), &FilePanelView::refresh));
    navigation->addSpacing(10);
    pathControl = new PathBar(bar);
    connect(pathControl, &PathBar::clicked, this, &FilePanelView::pathClicked);
    // Stretch 1 gives the path bar all the width the fixed-size buttons leave over.
    navigation->addWidget(pathControl, 1);
    barLayout->addLayout(navigation);

    auto* actions = new QHBoxLayout();
    actions->setSpacing(4);
    copyBtn = makeActionButton(bar, L(u"Kopírovat [F5]"), QString(),
                               L(u"Kopírovat vybrané do druhého panelu (F5)"));
    moveBtn = makeActionButton(bar, L(u"Přesunout [F6]"), QString(),
                               L(u"Přesunout vybrané do druhého panelu (F6)"));
    deleteBtn = makeActionButton(bar, L(u"Smazat [Del]"), QStringLiteral("user-trash"),
                                 L(u"Přesunout vybrané do koše (Del nebo Ctrl+Backspace)"));
    renameBtn =
        makeActionButton(bar, L(u"Přejmenovat [F2]"), QStringLiteral("edit-rename"), L(u"Přejmenovat (F2)"));
    shareBtn = makeActionButton(bar, L(u"Sdílet"), QStringLiteral("document-send"), L(u"Sdílet vybrané"));
    connect(copyBtn, &QToolButton::clicked, this, &FilePanelView::copyToOtherPanel);
    connect(moveBtn, &QToolButton::clicked, this, &FilePanelView::moveToOtherPanel);
    connect(deleteBtn, &QToolButton::clicked, this, &FilePanelView::moveSelectedToTrash);
    connect(renameBtn, &QToolButton::clicked, this, &FilePanelView::renameSelected);
    connect(shareBtn, &QToolButton::clicked, this, &FilePanelView::shareSelected);
    for (QToolButton* b : {copyBtn, moveBtn, deleteBtn, renameBtn, shareBtn})
        actions->addWidget(b);
    actions->addStretch(1);
    barLayout->addLayout(actions);
    outer->addWidget(bar);

    auto* separator = new QFrame(this);
    separator->setFrameShape(QFrame::HLine);
    separator->setFrameShadow(QFrame::Sunken);
    outer->addWidget(separator);

    table = new PanelTableView(this);
    // The model is handed the address of panelRows, a member of the panel, so the rows it is given
    // stay owned by the panel.
    model = new PanelTableModel(&panelRows, this);
    model->onSort = [this] { sortDescriptorsDidChange(); };
    table->setModel(model);
    auto* cells = new PanelItemDelegate(table);
    // The delegate asks the panel by group title whether a group is open, and toggleRequested
    // brings clicks back here, so the open groups are recorded in one place, the expanded member.
    cells->isExpanded = [this](const QString& title) { return expanded.contains(title); };
    connect(cells, &PanelItemDelegate::toggleRequested, this, &FilePanelView::toggleGroupFromButton);
    // The table does not take ownership of a delegate set this way; cells lives as long as the
    // table because the table is its parent. setupRename connects to table->itemDelegate(), so it
    // has to run after this line.
    table->setItemDelegate(cells);
    table->setFrameShape(QFrame::NoFrame);
    table->setShowGrid(false);
    table->setAlternatingRowColors(true);
    table->setWordWrap(false);
    table->setTextElideMode(Qt::ElideMiddle);
    table->setIconSize(QSize(16, 16));
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::ExtendedSelection);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    table->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    table->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    table->verticalHeader()->hide();
    // Fixed row heights keep 100 000 rows cheap to lay out.
    table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    table->verticalHeader()->setDefaultSectionSize(20);
    table->horizontalHeader()->setHighlightSections(false);
    table->setContextMenuPolicy(Qt::DefaultContextMenu);
    connect(table, &QAbstractItemView::doubleClicked, this,
            [this](const QModelIndex& index) { doubleClicked(index.row()); });
    // setModel gives the view a new selection model, so this connection has to follow it. Another
    // setModel later would leave the connection on the old selection model.
    connect(table->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &FilePanelView::selectionDidChange);
    outer->addWidget(table, 1);
    // Giving focus to the panel puts it on the table, where the keys are handled.
    setFocusProxy(table);

    // The overlay is in no layout, since it has to cover the other controls. Its geometry is
    // therefore set by hand here, in resizeEvent and when setBusy shows it.
    overlay = new BusyOverlayView(this);
    overlay->setGeometry(rect());

    updateArrowImages();
    updateActiveAppearance();
}

// No layout moves the overlay, so it follows the panel here. It is used without a null check,
// which means setupUI must have run before the first resize event.
void FilePanelView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    overlay->setGeometry(rect());
}

void FilePanelView::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // The tint is a colour copied out of the palette, so a new palette or style reaches the header
    // only when it is computed again.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange)
        updateActiveAppearance();
}

QAbstractButton* FilePanelView::copyButton() const
{
    return copyBtn;
}
QAbstractButton* FilePanelView::moveButton() const
{
    return moveBtn;
}
QAbstractButton* FilePanelView::deleteButton() const
{
    return deleteBtn;
}
QAbstractButton* FilePanelView::renameButton() const
{
    return renameBtn;
}
QAbstractButton* FilePanelView::shareButton() const
{
    return shareBtn;
}

void FilePanelView::setActive(bool isActive)
{
    active = isActive;
    updateActiveAppearance();
}

void FilePanelView::updateActiveAppearance()
{
    auto* bar = static_cast<HeaderBar*>(headerBar);
    // Change events can arrive before setupUI has built the bar; there is nothing to tint then.
    if (!bar)
        return;
    QColor tint = Qt::transparent;
    if (active) {
        tint = palette().color(QPalette::Highlight);
        // At 18 % opacity the highlight colour only washes over the background, and the buttons
        // and path on it stay readable.
        tint.setAlphaF(0.18f);
    }
    bar->tint = tint;
    bar->update();
}

// Enables the buttons from the selection and from what the two panels show. With three local rows
// selected and a local folder opposite, all are enabled but Rename, which needs exactly one row.
void FilePanelView::updateActionButtons()
{
    if (!copyBtn)
        return;
    // The computer view counts as an empty selection, which disables all five buttons whatever
    // rows are selected.
    const int selected = computerView ? 0 : selectedRowCount();
    bool transferAllowed = false;
    // Without a delegate or a second panel the transfer stays disallowed. One remote side is
    // accepted, in either direction, but two remote panels are not, nor is a computer view as the
    // target.
    if (FilePanelDelegate* d = delegate())
        if (FilePanelView* other = d->otherPanel(this))
            transferAllowed = !other->isComputerView() && !(isRemote() && other->isRemote());
    copyBtn->setEnabled(transferAllowed && selected > 0);
    moveBtn->setEnabled(transferAllowed && selected > 0);
    deleteBtn->setEnabled(selected > 0);
    renameBtn->setEnabled(selected == 1);
    shareBtn->setEnabled(selected >= 1 && !isRemote());
}

// Points the arrows of Copy and Move at the other panel. With that panel on the right, go-next
// stands after the title; otherwise go-previous stands before it. It has to run again whenever
// otherOnRight changes.
void FilePanelView::updateArrowImages()
{
    for (QToolButton* button : {copyBtn, moveBtn}) {
        if (!button)
            continue;
        // Right-to-left layout puts the arrow after the title.
        button->setIcon(themeIcon(otherOnRight ? QStringLiteral("go-next") : QStringLiteral("go-previous")));
        button->setLayoutDirection(otherOnRight ? Qt::RightToLeft : Qt::LeftToRight);
    }
}

// ---- Busy state ------------------------------------------------------------------------------

void FilePanelView::setBusy(const std::optional<QString>& message)
{
    // Calls nest, and each message must be matched by one std::nullopt. After "A", "B" and one
    // nullopt, busyLevel is 1 and the overlay still shows "B", since earlier messages are not
    // restored; the second nullopt hides it.
    if (message) {
        overlay->setMessage(*message);
        if (busyLevel == 0) {
            overlay->setGeometry(rect());
            overlay->raise();
            overlay->show();
            overlay->startSpinner();
            overlay->resetProgress();
            // Keys typed on the busy panel must reach the overlay, which beeps.
            QWidget* focus = window()->focusWidget();
            // Focus moves only if it was inside this panel, so work here does not interrupt typing
            // in the other one.
            if (focus && (focus == this || isAncestorOf(focus)))
                overlay->setFocus(Qt::OtherFocusReason);
        }
        ++busyLevel;
        // Paints at once instead of waiting for the event loop, because a caller such as
        // modifyTags goes straight on with blocking work.
        if (isVisible())
            repaint();
        return;
    }
    // An end without a matching start is ignored, which keeps busyLevel from going below 0.
    if (busyLevel < 1)
        return;
    if (--busyLevel > 0)
        return;
    overlay->stopSpinner();
    // Give the focus back before hiding, or Qt would pass it to the next widget in the chain.
    if (window()->focusWidget() == overlay)
        table->setFocus(Qt::OtherFocusReason);
    overlay->hide();
}

void FilePanelView::setProgress(std::optional<double> fraction, const QString& detail)
{
    // Progress that arrives while the panel is not busy is dropped.
    if (busyLevel == 0)
        return;
    overlay->setFraction(fraction);
    overlay->setDetail(detail);
}
