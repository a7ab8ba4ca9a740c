// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/MenuText.h"

#include <QAction>
#include <QMenu>
#include <QSet>
#include <QStringList>

namespace MenuText {

// Both functions work on the text of a QAction, where a tab divides the title on the left from the
// shortcut column on the right. One appends the keys after a tab; the other splits the text there,
// so a letter among the keys is not picked as a mnemonic.
void showKeys(QAction* item, const QList<QKeySequence>& keys)
{
    QStringList texts;
    for (const QKeySequence& key : keys)
        texts.append(key.toString(QKeySequence::NativeText));
    item->setText(item->text() + u'\t' + texts.join(QStringLiteral(", ")));
}

void assignMnemonics(const QList<QAction*>& items)
{
    QSet<QChar> used;
    for (QAction* item : items) {
        if (item->isSeparator())
            continue;
        QString text = item->text();
        const qsizetype tab = text.indexOf(u'\t');
        QString title = tab < 0 ? text : text.left(tab);
        const QString keys = tab < 0 ? QString() : text.mid(tab);
        // An ampersand in the title is taken literally and doubled, so a second run over the same
        // items would double the marks set by the first.
        title.replace(QStringLiteral("&"), QStringLiteral("&&"));
        qsizetype chosen = -1;
        // Pass 0 looks at word starts, pass 1 at any letter: after "Copy" has taken c, "Cut" finds
        // no free word start and becomes "C&ut".
        for (int pass = 0; pass < 2 && chosen < 0; ++pass) {
            for (qsizetype i = 0; i < title.size(); ++i) {
                const QChar c = title[i].toLower();
                const bool wordStart = i == 0 || title[i - 1].isSpace();
                if (c >= u'a' && c <= u'z' && !used.contains(c) && (pass == 1 || wordStart)) {
                    chosen = i;
                    break;
                }
            }
        }
        if (chosen >= 0) {
            used.insert(title[chosen].toLower());
            title.insert(chosen, u'&');
        }
        item->setText(title + keys);
        if (QMenu* menu = item->menu()) {
            menu->setTitle(title);
            assignMnemonics(menu->actions());
        }
    }
}

} // namespace MenuText
