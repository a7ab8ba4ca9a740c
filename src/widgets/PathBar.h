// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QIcon>
#include <QStringList>
#include <QWidget>

class PathEditor;
class QHBoxLayout;
class QToolButton;

/// A breadcrumb bar: one flat button per path component; a click gives that component's path.
/// When space is short the leading components give way. For typing a path it turns into a
/// text field (PathEditor) until the path is entered or given up.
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

    /// Shows the text field in place of the components, holding `text`; see PathEditor::begin.
    void beginEditing(const QString& text, const QByteArray& base, bool showHidden);
    /// The components again.
    void endEditing();
    bool isEditing() const;
    PathEditor* editor() const { return pathEditor; }

Q_SIGNALS:
    /// A component was clicked, with its path.
    void clicked(const QString& path);
    /// The empty part beside the components was clicked: the user wants to type a path.
    void editRequested();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void clear();
    QToolButton* addButton(const QString& title, const QString& path, const QIcon& icon);
    void fit();

    QWidget* crumbs = nullptr;
    QHBoxLayout* layout = nullptr; ///< the components'
    PathEditor* pathEditor = nullptr;
    QList<QToolButton*> buttons;
    QList<QWidget*> separators;
};
