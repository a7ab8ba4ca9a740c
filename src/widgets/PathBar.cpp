// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/PathBar.h"

#include "widgets/PathEditor.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QToolButton>

namespace {
// Shows a path as a row of buttons or as a text field, two widgets sharing one layout of which one
// is hidden at a time. Setting the items rebuilds the buttons, and a fitting step, repeated on
// resize and after editing, hides leading ones that lack room. A left press that no button takes
// only emits a signal; the receiver has to call beginEditing to bring up the field.
const char* pathProperty = "tandroPath";
}

PathBar::PathBar(QWidget* parent) : QWidget(parent)
{
    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    crumbs = new QWidget(this);
    // With the width ignored, a long path does not push the bar wider; fit() hides buttons
    // instead.
    crumbs->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    layout = new QHBoxLayout(crumbs);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // This stretch stays the last item: addButton() inserts at count() - 1, just before it, which
    // keeps the components packed to the left.
    layout->addStretch(1);
    outer->addWidget(crumbs, 1);
    pathEditor = new PathEditor(this);
    pathEditor->hide();
    outer->addWidget(pathEditor, 1);
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
}

void PathBar::beginEditing(const QString& text, const QByteArray& base, bool showHidden)
{
    crumbs->hide();
    pathEditor->show();
    pathEditor->begin(text, base, showHidden);
}

void PathBar::endEditing()
{
    // Makes a repeated call harmless. isHidden() tells whether the field itself was hidden, so the
    // answer holds even while the window is not on screen.
    if (pathEditor->isHidden())
        return;
    pathEditor->forget(); // what was typed goes, a password in an address too
    pathEditor->hide();
    crumbs->show();
    fit();
}

bool PathBar::isEditing() const
{
    return !pathEditor->isHidden();
}

void PathBar::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && !isEditing()) {
        event->accept();
        Q_EMIT editRequested();
        return;
    }
    QWidget::mousePressEvent(event);
}

QSize PathBar::minimumSizeHint() const
{
    return QSize(40, 22);
}

void PathBar::clear()
{
    for (QToolButton* b : buttons)
        delete b;
    for (QWidget* s : separators)
        delete s;
    // Deleting a widget also takes it out of its layout, so just the stretch remains there; the
    // lists must be emptied too, or they would keep dangling pointers.
    buttons.clear();
    separators.clear();
}

QToolButton* PathBar::addButton(const QString& title, const QString& path, const QIcon& icon)
{
    // The first button gets no separator, so separators[i - 1] stands before buttons[i]; fit()
    // relies on this pairing.
    if (!buttons.isEmpty()) {
        auto* separator = new QLabel(QStringLiteral("›"), crumbs);
        separator->setContentsMargins(2, 0, 2, 0);
        separator->setEnabled(false);
        layout->insertWidget(layout->count() - 1, separator);
        separators.append(separator);
    }
    auto* button = new QToolButton(crumbs);
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::NoFocus);
    button->setText(title);
    button->setToolTip(path);
    button->setProperty(pathProperty, path);
    if (!icon.isNull()) {
        button->setIcon(icon);
        button->setIconSize(QSize(14, 14));
        button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    }
    QFont font = button->font();
    font.setPixelSize(11);
    button->setFont(font);
    connect(button, &QToolButton::clicked, this, [this, path] { Q_EMIT clicked(path); });
    layout->insertWidget(layout->count() - 1, button);
    buttons.append(button);
    return button;
}

void PathBar::setItems(const QList<Item>& items)
{
    clear();
    for (const Item& item : items)
        addButton(item.title, item.path, item.icon);
    fit();
}

QStringList PathBar::componentPaths() const
{
    QStringList paths;
    for (QToolButton* b : buttons)
        paths.append(b->property(pathProperty).toString());
    return paths;
}

QStringList PathBar::componentTitles() const
{
    QStringList titles;
    for (QToolButton* b : buttons)
        titles.append(b->text());
    return titles;
}

void PathBar::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    fit();
}

void PathBar::fit()
{
    // Show as many trailing components as fit; the last one always shows.
    int available = width();
    // Starts past the end, so with no buttons both loops are skipped.
    int first = static_cast<int>(buttons.size());
    for (int i = static_cast<int>(buttons.size()) - 1; i >= 0; --i) {
        int needed = buttons[i]->sizeHint().width();
        if (i > 0)
            needed += separators[i - 1]->sizeHint().width();
        // The last button is exempt, even if it leaves the remainder negative. With width 100,
        // buttons of 40, 40 and 50 and separators of 8, the last takes 58 and leaves 42; the
        // middle one needs 48, so the loop stops with first = 2.
        if (available < needed && i != static_cast<int>(buttons.size()) - 1)
            break;
        available -= needed;
        first = i;
    }
    for (int i = 0; i < buttons.size(); ++i) {
        buttons[i]->setVisible(i >= first);
        // The separator before the first visible button is hidden as well, so the row does not
        // start with one.
        if (i > 0)
            separators[i - 1]->setVisible(i > first);
    }
}
