// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QHash>
#include <QLineEdit>
#include <QSet>

#include <optional>

class QCompleter;
class QStandardItemModel;

/// The path bar as a text field: a folder path or a server address is typed, and the
/// folders of the folder being typed are offered as completions. Folders are read on
/// BackgroundPool, so a mount that stopped answering holds a pool thread, never the window.
/// Names that are no valid UTF-8 keep their bytes: a completion chosen, or a folder of the
/// path the editing began with, resolves to the bytes it came from.
class PathEditor final : public QLineEdit
{
    Q_OBJECT
public:
    explicit PathEditor(QWidget* parent = nullptr);

    /// Starts editing `text`, all of it selected. Relative paths are taken from `base` (a
    /// local folder in bytes; empty: a relative path names no local folder). Hidden folders
    /// are offered with `showHidden`, or when the typed name begins with ".".
    void begin(const QString& text, const QByteArray& base, bool showHidden);
    /// Forgets the text and everything learnt while it was typed.
    void forget();
    /// The local path `text` names, absolute and clean, in bytes: "~" and "~user" expanded,
    /// a relative path taken from the base, names known from the completions as the file
    /// system holds them. Empty for a relative path without a base.
    QByteArray localPath(const QString& text) const;

    QCompleter* completions() const { return completer; }
    /// The typed folder whose folders the completions hold ("" for the base), once listed.
    const QString& listedFolder() const { return shownFolder; }

    /// The role of a completion's folder path in the file system's bytes.
    static constexpr int bytesRole = Qt::UserRole + 1;
    /// How many folder names a completion list holds at most.
    static constexpr int maxCompletions = 20000;

Q_SIGNALS:
    /// Return: open what the text says.
    void entered(const QString& text);
    /// Escape, or the focus went elsewhere: the path bar shows its path again.
    void cancelled();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    struct Folder
    {
        QByteArray name;
        QString shown; ///< the name as text
        bool hidden = false;
    };
    void textWasEdited(const QString& text);
    void listed(const QByteArray& path, const QList<Folder>& folders);
    void fillModel();
    void remember(const QString& typed, const QByteArray& path);

    QStandardItemModel* model;
    QCompleter* completer;
    QByteArray basePath;
    bool hiddenShown = false;
    bool hiddenWanted = false;              ///< the typed name begins with "."
    std::optional<QString> requestedFolder; ///< the typed folder being listed or listed
    QString shownFolder;                    ///< the typed folder the model holds
    QByteArray shownPath;
    QList<Folder> shownFolders;
    /// Folders being read: one that never answers is asked once, whatever is typed meanwhile,
    /// so a dead mount holds one pool thread per folder, not one per keystroke.
    QSet<QByteArray> reading;
    /// A key the completion list took (Return on a row, Escape), which it passes on to the
    /// field as well: not the field's to act on.
    int keyForList = 0;
    /// Typed paths (no trailing "/") and the bytes they stand for; a text two names share
    /// ("caf\xe9" and "caf\xe8" both show as "caf�") stands for neither, unless one was chosen.
    QHash<QString, QByteArray> known;
    QSet<QString> ambiguous;
    QHash<QString, QByteArray> chosen;
};
