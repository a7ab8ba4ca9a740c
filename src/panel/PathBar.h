// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QIcon>
#include <QStringList>
#include <QWidget>

class QHBoxLayout;
class QToolButton;

/// The breadcrumb above a panel's table: one flat button per path component; a click gives
/// that component's path. When space is short the leading components give way.
class PathBar : public QWidget
{
    Q_OBJECT
public:
    explicit PathBar(QWidget* parent = nullptr);

    /// Shows a local folder's components.
    void setPath(const QString& path);
    /// Shows one item without a path (the computer view).
    void setSingleItem(const QString& title, const QIcon& icon);
    struct Item
    {
        QString title;
        QString path; ///< what a click gives
        QIcon icon;
    };
    /// Shows the given components (a server folder).
    void setItems(const QList<Item>& items);

    /// The path of each shown component, in order (empty for a single item).
    QStringList componentPaths() const;
    /// The titles of the components, in order.
    QStringList componentTitles() const;

    QSize minimumSizeHint() const override;

Q_SIGNALS:
    /// A component was clicked; empty for the single item.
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
