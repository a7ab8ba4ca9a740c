// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/BusyOverlayView.h"

#include "platform/Prompt.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QTimer>
#include <QVBoxLayout>

namespace {
// Lays a translucent veil over its area with a centred box for a spinner, a message, a progress
// bar and a detail line, and swallows mouse, key and drag input so nothing beneath reacts. The box
// is in no layout: the setters change a child and then call placeBox, as does a resize, while
// paintEvent draws the box's background from its geometry. The spinner is started and stopped
// separately. The overlay begins hidden, and its own methods never show it.
constexpr int barSteps = 1000;
}

/// Twelve fading spokes turning while a job runs.
class BusyOverlayView::Spinner : public QWidget
{
public:
    explicit Spinner(QWidget* parent) : QWidget(parent), timer(new QTimer(this))
    {
        setFixedSize(32, 32);
        timer->setInterval(80);
        QObject::connect(timer, &QTimer::timeout, this, [this] {
            // Runs from 0 to 11 and wraps; at 80 ms a step, one full turn takes 960 ms.
            step = (step + 1) % 12;
            update();
        });
    }
    void start() { timer->start(); }
    void stop() { timer->stop(); }
    bool isSpinning() const { return timer->isActive(); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // With the origin in the middle, each rotate(30) below turns about the centre, and twelve
        // of them make a full circle.
        p.translate(width() / 2.0, height() / 2.0);
        const QColor base = palette().color(QPalette::WindowText);
        for (int i = 0; i < 12; ++i) {
            QColor c = base;
            // The spoke at step is the faintest (0.15) and the one just before it is fully opaque,
            // since 11 / 11 gives 0.15 + 0.85. Adding 12 keeps the remainder from going negative
            // when i is below step.
            c.setAlphaF(0.15f + 0.85f * static_cast<float>((i - step + 12) % 12) / 11.0f);
            p.setPen(QPen(c, 2.5, Qt::SolidLine, Qt::RoundCap));
            p.drawLine(QPointF(0, -7), QPointF(0, -13));
            p.rotate(30);
        }
    }

private:
    QTimer* timer;
    int step = 0;
};

BusyOverlayView::BusyOverlayView(QWidget* parent) : QWidget(parent)
{
    // Keeps mouse events from travelling on to the parent widget, even where a handler does not
    // accept them.
    setAttribute(Qt::WA_NoMousePropagation);
    // The overlay must be able to hold the focus, or key presses would not arrive here to be
    // stopped.
    setFocusPolicy(Qt::ClickFocus);
    // Needed although drops are refused: without it Qt would offer the drag to the widgets behind.
    setAcceptDrops(true);
    setCursor(Qt::ArrowCursor);
    setContextMenuPolicy(Qt::DefaultContextMenu);

    box = new QWidget(this);
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(16, 18, 16, 16);
    layout->setSpacing(0);

    spinner = new Spinner(box);
    layout->addWidget(spinner, 0, Qt::AlignHCenter);
    layout->addSpacing(10);

    label = new QLabel(box);
    // Wrapping makes the label's height depend on its width, which decides the order of steps in
    // placeBox.
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignCenter);
    QFont font = label->font();
    font.setPixelSize(12);
    label->setFont(font);
    layout->addWidget(label, 0, Qt::AlignHCenter);
    layout->addSpacing(10);

    bar = new QProgressBar(box);
    // The bar counts whole steps, so a fraction is kept to a thousandth.
    bar->setRange(0, barSteps);
    bar->setTextVisible(false);
    bar->setFixedHeight(8);
    bar->hide();
    layout->addWidget(bar);
    layout->addSpacing(6);

    detailLabel = new QLabel(box);
    detailLabel->setAlignment(Qt::AlignCenter);
    QFont detailFont = font;
    detailFont.setPixelSize(11);
    detailFont.setStyleHint(QFont::TypeWriter, QFont::PreferDefault);
    detailLabel->setFont(detailFont);
    QPalette secondary = detailLabel->palette();
    QColor text = secondary.color(QPalette::WindowText);
    text.setAlphaF(0.62f);
    secondary.setColor(QPalette::WindowText, text);
    detailLabel->setPalette(secondary);
    detailLabel->hide();
    layout->addWidget(detailLabel);

    hide();
}

// A new text can change both the width and the number of lines, so the box is measured again.
void BusyOverlayView::setMessage(const QString& message)
{
    label->setText(message);
    placeBox();
}

QString BusyOverlayView::message() const
{
    return label->text();
}

void BusyOverlayView::setFraction(std::optional<double> fraction)
{
    // No fraction means the progress is unknown. The bar keeps its last value while hidden, and
    // fraction() still returns it.
    if (!fraction) {
        bar->hide();
    } else {
        // Limited first, then cut to a whole step: 0.4567 becomes 456, and 1.7 becomes 1000.
        bar->setValue(static_cast<int>(qBound(0.0, *fraction, 1.0) * barSteps));
        bar->show();
    }
    placeBox();
}

void BusyOverlayView::setDetail(const QString& detail)
{
    // Shows the line even for an empty text; resetProgress is what hides it again.
    detailLabel->setText(detail);
    detailLabel->show();
    placeBox();
}

// Readies bar and detail line for another job. The message and the spinner stay as they are.
void BusyOverlayView::resetProgress()
{
    bar->setValue(0);
    bar->hide();
    detailLabel->clear();
    detailLabel->hide();
    placeBox();
}

void BusyOverlayView::startSpinner()
{
    spinner->start();
}
void BusyOverlayView::stopSpinner()
{
    spinner->stop();
}
bool BusyOverlayView::isSpinning() const
{
    return spinner->isSpinning();
}
bool BusyOverlayView::isBarShown() const
{
    // isHidden tells whether the bar itself was hidden. isVisible would also be false whenever the
    // overlay is not on screen.
    return !bar->isHidden();
}
double BusyOverlayView::fraction() const
{
    return static_cast<double>(bar->value()) / barSteps;
}
bool BusyOverlayView::isDetailShown() const
{
    return !detailLabel->isHidden();
}
QString BusyOverlayView::detail() const
{
    return detailLabel->text();
}

void BusyOverlayView::placeBox()
{
    // At least 240 wide, at most the overlay's width minus 40; the message wraps at 320.
    const int maxWidth = qMax(0, width() - 40);
    // The 4 extra pixels leave a little room so a one-line message does not wrap by a hair.
    const int message = qMin(label->fontMetrics().horizontalAdvance(label->text()) + 4, 320);
    const int detail = detailLabel->isHidden() ? 0 : detailLabel->sizeHint().width();
    // 32 is the layout's left and right margin together. A message 500 wide counts as 320 and asks
    // for a box of 352; one 100 wide asks for 136 and gets 240.
    const int wanted = qMax(240, qMax(message, detail) + 32);
    // The overlay's width wins over the minimum: an overlay 200 wide leaves 160 for the box and
    // 128 for the label.
    const int boxWidth = qMin(wanted, maxWidth);
    // Set before the height is asked for, because the wrapped message's height follows from this
    // width.
    label->setFixedWidth(qMax(0, qMin(boxWidth - 32, 320)));
    const int boxHeight = box->layout()->hasHeightForWidth() ? box->layout()->totalHeightForWidth(boxWidth)
                                                             : box->sizeHint().height();
    box->setGeometry((width() - boxWidth) / 2, (height() - boxHeight) / 2, boxWidth, boxHeight);
    // The rounded background is painted by the overlay, not by the box, so moving the box needs a
    // repaint here.
    update();
}

void BusyOverlayView::resizeEvent(QResizeEvent*)
{
    placeBox();
}

void BusyOverlayView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    QColor veil = palette().color(QPalette::Window);
    veil.setAlphaF(0.55f);
    // The veil goes first and the box's background over it; the child widgets are painted
    // afterwards, on top of both.
    p.fillRect(rect(), veil);

    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(box->geometry()), 12, 12);
    QColor fill = palette().color(QPalette::Window);
    fill.setAlphaF(0.92f);
    p.fillPath(path, fill);
    QColor edge = palette().color(QPalette::WindowText);
    edge.setAlphaF(0.15f);
    p.setPen(edge);
    p.drawPath(path);
}

bool BusyOverlayView::event(QEvent* event)
{
    switch (event->type()) {
    case QEvent::PaletteChange:
    case QEvent::ApplicationPaletteChange:
    case QEvent::StyleChange:
        // paintEvent reads its colours from the palette each time, so a repaint is enough to
        // follow a new theme.
        update();
        break;
    case QEvent::KeyPress:
        // Tab would move the focus to the other panel, and the next key would act there:
        // like every other key, it only beeps while the panel is busy.
        if (const int key = static_cast<QKeyEvent*>(event)->key();
            key == Qt::Key_Tab || key == Qt::Key_Backtab) {
            // Called directly, since QWidget::event would try to move the focus before passing Tab
            // to keyPressEvent. Returning true ends the handling.
            keyPressEvent(static_cast<QKeyEvent*>(event));
            return true;
        }
        break;
    default:
        break;
    }
    return QWidget::event(event);
}

void BusyOverlayView::mousePressEvent(QMouseEvent* event)
{
    // Takes the focus from whatever had it, so the keys pressed after a click also end here.
    setFocus(Qt::MouseFocusReason);
    event->accept();
}
void BusyOverlayView::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
}
void BusyOverlayView::mouseDoubleClickEvent(QMouseEvent* event)
{
    event->accept();
}
void BusyOverlayView::mouseMoveEvent(QMouseEvent* event)
{
    event->accept();
}
// Accepted so that scrolling does not move a view behind the overlay.
void BusyOverlayView::wheelEvent(QWheelEvent* event)
{
    event->accept();
}

void BusyOverlayView::keyPressEvent(QKeyEvent* event)
{
    // The beep tells the user the key was noticed but has no effect. Accepting the event keeps it
    // from reaching the parent.
    Prompt::instance().beep();
    event->accept();
}

void BusyOverlayView::contextMenuEvent(QContextMenuEvent* event)
{
    // Accepting it keeps the parent from opening its own menu for this click.
    event->accept();
}

// The drag is taken (so it does not reach the widgets below or the window) and refused.
void BusyOverlayView::dragEnterEvent(QDragEnterEvent* event)
{
    event->setDropAction(Qt::IgnoreAction);
    event->accept();
}

void BusyOverlayView::dragMoveEvent(QDragMoveEvent* event)
{
    // Sent repeatedly while the pointer is over the overlay; each time the drag's source learns
    // that nothing can be dropped here.
    event->setDropAction(Qt::IgnoreAction);
    event->ignore();
}

void BusyOverlayView::dropEvent(QDropEvent* event)
{
    // Reports that no action took place, so the source of a move has no reason to remove its data.
    event->setDropAction(Qt::IgnoreAction);
    event->ignore();
}
