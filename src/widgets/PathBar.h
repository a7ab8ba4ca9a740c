// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QIcon>
#include <QStringList>
#include <QWidget>

class QHBoxLayout;
class QToolButton;

/// A breadcrumb bar: one flat button per path component; a click gives that component's path.
/// When space is short the leading components give way.
class PathBar : public QWidget
{
    Q_OBJECT
public:
    explicit PathBar(QWidget* parent = nullptr);

    struct Item
    {
        QString title;
        QString path; ///< what a click gives
        QIcon icon;
    };
    /// Shows the given components, the outermost first.
    void setItems(const QList<Item>& items);

    /// The path of each shown component, in order.
    QStringList componentPaths() const;
    /// The titles of the components, in order.
    QStringList componentTitles() const;

    QSize minimumSizeHint() const override;

Q_SIGNALS:
    /// A component was clicked, with its path.
    void clicked(const QString& path);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void clear();
    QToolButton* addButton(const QString& title, const QString& path, const QIcon& icon);
    void fit();

    QHBoxLayout* layout = nullptr;
    QList<QToolButton*> buttons;
    QList<QWidget*> separators;
};
