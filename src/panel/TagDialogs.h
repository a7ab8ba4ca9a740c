// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDialog>
#include <QStringList>

class QComboBox;
class QLabel;
class QLineEdit;
class QVBoxLayout;

/// The look of the tag questions: a bold message, an informative text, the question's own
/// controls, then the two buttons, the first the default.
class TagAlertDialog : public QDialog
{
    Q_OBJECT
public:
    TagAlertDialog(QWidget* parent, const QString& message, const QString& informative,
                   const QString& acceptTitle);

    QString message() const;

protected:
    QVBoxLayout* accessory() const { return controls; }

private:
    QLabel* messageLabel;
    QVBoxLayout* controls;
};

/// "Add Tag": a name and a colour.
class AddTagDialog final : public TagAlertDialog
{
    Q_OBJECT
public:
    explicit AddTagDialog(QWidget* parent);

    /// Without white space and line breaks around it.
    QString name() const;
    /// The chosen colour number; 0 for "No color".
    int colorIndex() const;

    QLineEdit* nameField() const { return field; }
    QComboBox* colorBox() const { return colors; }

private:
    QLineEdit* field;
    QComboBox* colors;
};

/// "Edit Tags": the names as one comma-separated list.
class EditTagsDialog final : public TagAlertDialog
{
    Q_OBJECT
public:
    EditTagsDialog(QWidget* parent, const QString& message, const QStringList& names);

    /// The names in the field, in order, without spaces and tabs around them, empty ones left
    /// out; repeats are kept as typed.
    QStringList names() const;

    QLineEdit* namesField() const { return field; }

private:
    QLineEdit* field;
};
