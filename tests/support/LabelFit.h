// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QLabel>
#include <QStringList>

namespace testsupport {

/// The texts of the visible labels under `root` that do not fit the room their layout gave
/// them: a wrapped line without room is cut off without a trace.
inline QStringList cutLabels(const QWidget* root)
{
    QStringList cut;
    for (const QLabel* label : root->findChildren<QLabel*>()) {
        if (label->text().isEmpty() || !label->isVisible())
            continue;
        const int needed =
            label->wordWrap() ? label->heightForWidth(label->width()) : label->sizeHint().height();
        if (label->height() < needed || label->width() < label->minimumSizeHint().width())
            cut.append(label->text());
    }
    return cut;
}

} // namespace testsupport
