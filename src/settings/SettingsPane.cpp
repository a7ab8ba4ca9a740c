// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/SettingsPane.h"

#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QShortcut>
#include <QVBoxLayout>

// Gives the settings panes their common frame: deferred building, margins and label styles, plus a
// setup for the windows around them. The first showEvent() calls ensureBuilt(), which runs the
// subclass's build(); that can make its labels with heading() and note() and hand the finished
// content to place().
SettingsPane::SettingsPane(QWidget* parent) : QWidget(parent)
{
    resize(640, 480);
}

void SettingsPane::ensureBuilt()
{
    if (built)
        return;
    // Set before the call, so that a show or ensureBuilt() triggered inside build() does not build
    // twice.
    built = true;
    build();
}

void SettingsPane::showEvent(QShowEvent* event)
{
    ensureBuilt();
    QWidget::showEvent(event);
}

void SettingsPane::place(QWidget* content)
{
    // A widget takes one layout, so build() may call place() once per pane.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(30, 24, 30, 24);
    layout->addWidget(content, 0, Qt::AlignTop);
    layout->addStretch();
}

QLabel* SettingsPane::heading(const QString& text)
{
    auto* label = new QLabel(text);
    QFont font = label->font();
    font.setPixelSize(13);
    font.setBold(true);
    label->setFont(font);
    return label;
}

QLabel* SettingsPane::note(const QString& text)
{
    auto* label = new QLabel(text);
    label->setWordWrap(true);
    QFont font = label->font();
    font.setPixelSize(11);
    label->setFont(font);
    makeSecondary(label);
    return label;
}

void SettingsPane::makeSecondary(QLabel* label)
{
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, palette.color(QPalette::PlaceholderText));
    label->setPalette(palette);
}

void setUpAuxiliaryWindow(QWidget* window, QSize size)
{
    window->setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowCloseButtonHint);
    window->setAttribute(Qt::WA_QuitOnClose, false);
    window->setFixedSize(size);
    // Escape closes it, as it closes a dialog.
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), window);
    escape->setContext(Qt::WindowShortcut);
    QObject::connect(escape, &QShortcut::activated, window, &QWidget::close);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame(QPoint(), size);
        // On an available area of 1920 × 1040 at the origin, a 640 × 520 window gets its top left
        // corner at (640, 260).
        frame.moveCenter(screen->availableGeometry().center());
        window->move(frame.topLeft());
    }
}
