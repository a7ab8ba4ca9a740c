// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/StatusBarView.h"

#include <QEvent>
#include <QFocusEvent>
#include <QFontDatabase>
#include <QFrame>
#include <QPainter>
#include <QStyleOptionFrame>

#include <algorithm>

namespace {

// The strip's geometry, in points from its top and leading edges.
constexpr int sideInset = 10;
// The least space left between a left label and the right one beside it, and between the right
// status text and the jobs count.
constexpr int columnGap = 16;
// With separators at 0 and 23 and a bar 46 high, the rows span 1 to 23 and 24 to 46, which puts
// their centres at 12 and 35. Changing the bar's height or the middle separator means changing
// these too.
constexpr int statusRowCentre = 12;
constexpr int pathRowCentre = 35;
constexpr int middleSeparatorTop = 23;

// Small text: 11-point labels against a 13-point system font.
QFont smallFont(QFont font)
{
    // A font is sized either in points or in pixels, and the unused measure is -1, so the one in
    // use is scaled. 13 points become 11, while 8 points would give about 6.8 and are held at 7.
    if (font.pointSizeF() > 0)
        font.setPointSizeF(std::max(7.0, font.pointSizeF() * 11.0 / 13.0));
    else if (font.pixelSize() > 0)
        font.setPixelSize(std::max(9, font.pixelSize() * 11 / 13));
    return font;
}

// Secondary label colour: the text colour, faded towards the background.
QColor secondaryColour(const QPalette& palette)
{
    QColor colour = palette.color(QPalette::WindowText);
    colour.setAlphaF(0.6);
    return colour;
}

} // namespace

// Plain text keeps markup in a name from being interpreted, and the ignored width policy keeps a
// long text from asking for more room.
ElidedLabel::ElidedLabel(Qt::TextElideMode mode, QWidget* parent) : QLabel(parent), mode(mode)
{
    setTextFormat(Qt::PlainText);
    setWordWrap(false);
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

// Hides QLabel::setText(), which is not virtual: called through a QLabel pointer, the text would
// bypass fullText and be lost at the next resize.
void ElidedLabel::setText(const QString& text)
{
    if (text == fullText)
        return;
    fullText = text;
    updateDisplayedText();
}

// No minimum width, so the label can shrink to nothing; the height stays that of a normal label.
QSize ElidedLabel::minimumSizeHint() const
{
    return QSize(0, QLabel::minimumSizeHint().height());
}

void ElidedLabel::resizeEvent(QResizeEvent* event)
{
    QLabel::resizeEvent(event);
    updateDisplayedText();
}

// Always shortens the full text, not the text shown before, so widening the label brings the cut
// part back. The tooltip is set only while something is cut.
void ElidedLabel::updateDisplayedText()
{
    const QString shown = fontMetrics().elidedText(fullText, mode, std::max(0, contentsRect().width()));
    QLabel::setText(shown);
    setToolTip(shown == fullText ? QString() : fullText);
}

// Focus comes by click only, so Tab passes the label by. The transparent base lets the bar's
// background show through the line edit.
PathLabel::PathLabel(QWidget* parent) : QLineEdit(parent)
{
    setReadOnly(true);
    setFrame(false);
    setFocusPolicy(Qt::ClickFocus);
    setContextMenuPolicy(Qt::DefaultContextMenu);
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Base, Qt::transparent);
    setPalette(palette);
    setAutoFillBackground(false);
}

void PathLabel::setText(const QString& text)
{
    if (text == QLineEdit::text())
        return;
    QLineEdit::setText(text);
    // The end of a path says most about it; keep it in view while selecting, too.
    setCursorPosition(text.size());
    setToolTip(text);
    update();
}

QString PathLabel::displayedText() const
{
    // The 4 pixels taken off here are the 2 on each side that paintEvent() leaves free; the two
    // have to change together.
    const QRect area = contentsRect().marginsRemoved(textMargins());
    // QLineEdit keeps two pixels between its edge and the text; the shortened text sits
    // where the full text would, so starting a selection does not move anything.
    return fontMetrics().elidedText(text(), Qt::ElideLeft, std::max(0, area.width() - 4));
}

void PathLabel::paintEvent(QPaintEvent* event)
{
    // With the focus the real line edit is drawn, with its full text, cursor and selection.
    // Otherwise only the shortened text is painted, and the text held by the line edit stays
    // whole.
    if (hasFocus()) {
        QLineEdit::paintEvent(event);
        return;
    }
    QPainter painter(this);
    const QRect area = contentsRect().marginsRemoved(textMargins()).adjusted(2, 0, -2, 0);
    painter.setPen(palette().color(QPalette::Text));
    painter.setFont(font());
    painter.drawText(area, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, displayedText());
}

void PathLabel::focusOutEvent(QFocusEvent* event)
{
    QLineEdit::focusOutEvent(event);
    // A context menu takes the focus only for a moment; keep the selection for its Copy.
    if (event->reason() != Qt::PopupFocusReason) {
        deselect();
        setCursorPosition(text().size());
    }
    // Needed for every reason of losing focus, as the painting switches back from the line edit to
    // the shortened text.
    update();
}

StatusBarView::StatusBarView(QWidget* parent)
    : QWidget(parent), leftLabel(new ElidedLabel(Qt::ElideRight, this)),
      rightLabel(new ElidedLabel(Qt::ElideRight, this)), leftPathLabel(new PathLabel(this)),
      rightPathLabel(new PathLabel(this)), jobsLabel(new QLabel(this)), topSeparator(new QFrame(this)), middleSeparator(new QFrame(this))
{
    setObjectName(u"statusBar"_qs);
    leftLabel->setObjectName(u"leftLabel"_qs);
    rightLabel->setObjectName(u"rightLabel"_qs);
    leftPathLabel->setObjectName(u"leftPathLabel"_qs);
    rightPathLabel->setObjectName(u"rightPathLabel"_qs);
    jobsLabel->setObjectName(u"jobsLabel"_qs);
    // Stays hidden until setJobsText() gets a text; layoutLabels() gives it room only when it is
    // not hidden.
    jobsLabel->hide();
    for (QFrame* line : {topSeparator, middleSeparator}) {
        line->setFrameShape(QFrame::HLine);
        line->setFrameShadow(QFrame::Sunken);
        line->setFixedHeight(1);
    }

    const QFont status = smallFont(font());
    leftLabel->setFont(status);
    rightLabel->setFont(status);
    jobsLabel->setFont(status);
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    // If the interface font is sized in pixels, its point size is -1 and the fixed-width font
    // keeps its own size.
    mono.setPointSizeF(status.pointSizeF() > 0 ? status.pointSizeF() : mono.pointSizeF());
    mono.setWeight(QFont::Normal);
    leftPathLabel->setFont(mono);
    rightPathLabel->setFont(mono);
    applyColours();

    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    setFixedHeight(barHeight);
    layoutLabels();
}

void StatusBarView::setRightLeading(int constant)
{
    if (constant == rightLeadingConstant)
        return;
    rightLeadingConstant = constant;
    layoutLabels();
}

void StatusBarView::setRightPathLeading(int constant)
{
    if (constant == rightPathLeadingConstant)
        return;
    rightPathLeadingConstant = constant;
    layoutLabels();
}

QSize StatusBarView::sizeHint() const
{
    return QSize(600, barHeight);
}

QSize StatusBarView::minimumSizeHint() const
{
    return QSize(0, barHeight);
}

void StatusBarView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layoutLabels();
}

void StatusBarView::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // The status labels carry a colour of their own, so they would not follow a new theme by
    // themselves.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange)
        applyColours();
}

void StatusBarView::applyColours()
{
    for (QLabel* label : {static_cast<QLabel*>(leftLabel), static_cast<QLabel*>(rightLabel)}) {
        QPalette palette = label->palette();
        // Derived from the bar's palette, because the label's own already holds the faded colour
        // set last time.
        palette.setColor(QPalette::WindowText, secondaryColour(this->palette()));
        label->setPalette(palette);
    }
}

// There is no Qt layout here: positions are computed from the bar's width and the two leading
// distances, so each change to one of these has to end in this call.
void StatusBarView::layoutLabels()
{
    const int barWidth = width();
    topSeparator->setGeometry(0, 0, barWidth, 1);
    middleSeparator->setGeometry(0, middleSeparatorTop, barWidth, 1);

    // Each left label ends at least a gap before its right counterpart; a label squeezed
    // to nothing simply shows nothing.
    auto place = [&](QWidget* left, QWidget* right, int rightLeading, int centre) {
        const int leftHeight = left->sizeHint().height();
        const int rightHeight = right->sizeHint().height();
        // With a bar 600 wide and a right leading of 300, the left label starts at 10 and is 300 -
        // 16 - 10 = 274 wide, ending at 284; the right one runs from 300 for 600 - 10 - 300 = 290.
        left->setGeometry(sideInset, centre - leftHeight / 2,
                          std::max(0, rightLeading - columnGap - sideInset), leftHeight);
        right->setGeometry(rightLeading, centre - rightHeight / 2,
                           std::max(0, barWidth - sideInset - rightLeading), rightHeight);
    };
    place(leftLabel, rightLabel, rightLeadingConstant, statusRowCentre);
    place(leftPathLabel, rightPathLabel, rightPathLeadingConstant, pathRowCentre);
    // isHidden() rather than isVisible(): before the bar itself is on screen no child counts as
    // visible, yet the room must already be reserved.
    if (!jobsLabel->isHidden()) {
        // The right panel's text gives way to the count of running operations.
        const QSize size = jobsLabel->sizeHint();
        // A count 80 wide in a bar of 600 starts at 600 - 10 - 80 = 510, leaving the right label
        // 510 - 16 - 300 = 194. A count too wide for the column starts at the column's edge, and
        // the right label shrinks to 0.
        const int left = std::max(rightLeadingConstant, barWidth - sideInset - size.width());
        jobsLabel->setGeometry(left, statusRowCentre - size.height() / 2, barWidth - sideInset - left,
                               size.height());
        // Has to come after place(), which gives the label its full width again on each pass.
        rightLabel->resize(std::max(0, left - columnGap - rightLeadingConstant), rightLabel->height());
    }
}

void StatusBarView::setJobsText(const QString& text)
{
    jobsLabel->setText(text);
    // Visibility is set before the layout, which tests it. An empty text hides the count and
    // thereby returns the full width to the right label.
    jobsLabel->setVisible(!text.isEmpty());
    layoutLabels();
}
