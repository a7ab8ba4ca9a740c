// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QLabel>
#include <QLineEdit>
#include <QWidget>

class QFrame;

/// A one-line label that shows as much of its text as fits, replacing the cut part
/// with an ellipsis on the given side. The full text stays available as text().
class ElidedLabel : public QLabel
{
    Q_OBJECT
public:
    explicit ElidedLabel(Qt::TextElideMode mode, QWidget* parent = nullptr);

    void setText(const QString& text);
    QString text() const { return fullText; }
    /// What is drawn at the current width.
    QString displayedText() const { return QLabel::text(); }

    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void updateDisplayedText();

    QString fullText;
    Qt::TextElideMode mode;
};

/// A folder path the user can select and copy whole. Unfocused it shows the end of a
/// long path after an ellipsis; while focused it behaves as a read-only line edit, so
/// a selection covers the real text and not the shortened one.
class PathLabel : public QLineEdit
{
    Q_OBJECT
public:
    explicit PathLabel(QWidget* parent = nullptr);

    void setText(const QString& text);
    /// What is drawn while the label is not being selected.
    QString displayedText() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
};

/// The two-row strip under the panels: each panel's status text above its folder path,
/// the right column starting exactly where the right panel starts. No behaviour of its
/// own; the main window writes the texts and moves the right column.
class StatusBarView : public QWidget
{
    Q_OBJECT
public:
    static constexpr int barHeight = 46;

    explicit StatusBarView(QWidget* parent = nullptr);

    ElidedLabel* leftLabel;
    ElidedLabel* rightLabel;
    PathLabel* leftPathLabel;
    PathLabel* rightPathLabel;
    /// How many operations run, at the right end of the status row; empty when none.
    QLabel* jobsLabel;
    void setJobsText(const QString& text);

    /// Distance from the bar's leading edge to the right status label and to the right path label.
    int rightLeading() const { return rightLeadingConstant; }
    int rightPathLeading() const { return rightPathLeadingConstant; }
    void setRightLeading(int constant);
    void setRightPathLeading(int constant);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void layoutLabels();
    void applyColours();

    QFrame* topSeparator;
    QFrame* middleSeparator;
    int rightLeadingConstant = 300;
    int rightPathLeadingConstant = 300;
};
