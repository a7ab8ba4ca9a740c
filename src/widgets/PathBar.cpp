// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/PathBar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>

namespace {
const char* pathProperty = "tandroPath";
}

PathBar::PathBar(QWidget* parent) : QWidget(parent)
{
    layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addStretch(1);
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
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
    buttons.clear();
    separators.clear();
}

QToolButton* PathBar::addButton(const QString& title, const QString& path, const QIcon& icon)
{
    if (!buttons.isEmpty()) {
        auto* separator = new QLabel(QStringLiteral("›"), this);
        separator->setContentsMargins(2, 0, 2, 0);
        separator->setEnabled(false);
        layout->insertWidget(layout->count() - 1, separator);
        separators.append(separator);
    }
    auto* button = new QToolButton(this);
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
    int first = static_cast<int>(buttons.size());
    for (int i = static_cast<int>(buttons.size()) - 1; i >= 0; --i) {
        int needed = buttons[i]->sizeHint().width();
        if (i > 0)
            needed += separators[i - 1]->sizeHint().width();
        if (available < needed && i != static_cast<int>(buttons.size()) - 1)
            break;
        available -= needed;
        first = i;
    }
    for (int i = 0; i < buttons.size(); ++i) {
        buttons[i]->setVisible(i >= first);
        if (i > 0)
            separators[i - 1]->setVisible(i > first);
    }
}
