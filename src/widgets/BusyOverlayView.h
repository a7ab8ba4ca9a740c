// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QWidget>

#include <optional>

class QLabel;
class QProgressBar;
class QTimer;

/// Covers a busy panel: a rounded box with a spinner, the job's message, a progress bar and a
/// detail line. While shown it swallows the panel's mouse, wheel, keys (with a beep), context
/// menus and drops.
class BusyOverlayView : public QWidget
{
    Q_OBJECT
public:
    explicit BusyOverlayView(QWidget* parent = nullptr);

    void setMessage(const QString& message);
    QString message() const;
    /// The bar shows the fraction (0…1); absent hides it.
    void setFraction(std::optional<double> fraction);
    /// Shows the detail line with the text.
    void setDetail(const QString& detail);
    /// Hides the bar at 0 and clears and hides the detail line.
    void resetProgress();
    void startSpinner();
    void stopSpinner();

    bool isSpinning() const;
    bool isBarShown() const;
    double fraction() const;
    bool isDetailShown() const;
    QString detail() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void placeBox();

    class Spinner;
    QWidget* box = nullptr;
    Spinner* spinner = nullptr;
    QLabel* label = nullptr;
    QProgressBar* bar = nullptr;
    QLabel* detailLabel = nullptr;
};
