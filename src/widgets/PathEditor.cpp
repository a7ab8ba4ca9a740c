// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/PathEditor.h"

#include "core/Localization.h"
#include "platform/BackgroundPool.h"
#include "platform/NativePath.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QDir>
#include <QFile>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QListView>
#include <QStandardItemModel>
#include <QTimer>

#include <algorithm>
#include <dirent.h>
#include <pwd.h>
#include <sys/stat.h>

namespace {

/// The folders in a folder (links to folders too), in the file system's order; runs on a
/// pool thread, where a folder that never answers holds only that thread.
QList<QByteArray> readFolders(const QByteArray& path)
{
    QList<QByteArray> folders;
    DIR* dir = ::opendir(path.constData());
    if (!dir)
        return folders;
    while (const dirent* entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (name == "." || name == "..")
            continue;
        bool isFolder = entry->d_type == DT_DIR;
        if (entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN) {
            struct stat st;
            isFolder = ::stat(NativePath::child(path, name).constData(), &st) == 0 && S_ISDIR(st.st_mode);
        }
        if (isFolder)
            folders.append(name);
        if (folders.size() >= PathEditor::maxCompletions)
            break;
    }
    ::closedir(dir);
    return folders;
}

QString withoutTrailingSlashes(QString text)
{
    while (text.size() > 1 && text.endsWith(u'/'))
        text.chop(1);
    return text;
}

/// "~", "~/x", "~anna/x" with the home folder put in; nothing for any other text.
std::optional<QByteArray> expandHome(const QString& text)
{
    if (!text.startsWith(u'~'))
        return std::nullopt;
    const qsizetype slash = text.indexOf(u'/');
    const QString user = text.mid(1, slash < 0 ? -1 : slash - 1);
    const QByteArray rest = slash < 0 ? QByteArray() : QFile::encodeName(text.mid(slash));
    if (user.isEmpty())
        return QFile::encodeName(QDir::homePath()) + rest;
    if (const passwd* entry = ::getpwnam(QFile::encodeName(user).constData()))
        return QByteArray(entry->pw_dir) + rest;
    return std::nullopt;
}

} // namespace

PathEditor::PathEditor(QWidget* parent)
    : QLineEdit(parent), model(new QStandardItemModel(this)), completer(new QCompleter(this))
{
    setObjectName(QStringLiteral("pathEditor"));
    setPlaceholderText(L(u"Cesta ke složce nebo adresa serveru (ftp://, sftp://, smb://)"));
    setClearButtonEnabled(false);
    completer->setModel(model);
    completer->setCompletionMode(QCompleter::PopupCompletion);
    completer->setCaseSensitivity(Qt::CaseInsensitive);
    completer->setModelSorting(QCompleter::UnsortedModel);
    completer->setMaxVisibleItems(12);
    // Thousands of folders: rows of one height are laid out without measuring each.
    if (auto* list = qobject_cast<QListView*>(completer->popup()))
        list->setUniformItemSizes(true);
    setCompleter(completer);
    // After the completer's own filter has been installed, so this one sees the keys first.
    completer->popup()->installEventFilter(this);
    connect(this, &QLineEdit::textEdited, this, &PathEditor::textWasEdited);
    // The text of a chosen completion stands for that entry's bytes, whatever other names
    // look the same; the field takes the text after these signals.
    auto choose = [this](const QModelIndex& index) {
        const QString text = withoutTrailingSlashes(index.data(Qt::EditRole).toString());
        chosen.insert(text, index.data(bytesRole).toByteArray());
    };
    connect(completer, qOverload<const QModelIndex&>(&QCompleter::highlighted), this, choose);
    connect(completer, qOverload<const QModelIndex&>(&QCompleter::activated), this,
            [this, choose](const QModelIndex& index) {
                choose(index);
                // The chosen folder's own folders come next.
                QMetaObject::invokeMethod(
                    this, [this] { textWasEdited(text()); }, Qt::QueuedConnection);
            });
}

void PathEditor::forget()
{
    if (QAbstractItemView* popup = completer->popup())
        popup->hide();
    basePath.clear();
    hiddenWanted = false;
    requestedFolder.reset();
    shownFolder.clear();
    shownPath.clear();
    shownFolders.clear();
    model->clear();
    known.clear();
    ambiguous.clear();
    chosen.clear();
    // setText, unlike clear(), also drops the undo history, which would bring a password back.
    setText(QString());
    setModified(false);
}

void PathEditor::begin(const QString& text, const QByteArray& base, bool showHidden)
{
    forget();
    basePath = base;
    hiddenShown = showHidden;
    // The folders of the path shown: their texts stand for their bytes.
    if (!base.isEmpty() && text == NativePath::display(base)) {
        QByteArray walked;
        for (const QByteArray& part : base.split('/')) {
            if (part.isEmpty())
                continue;
            walked += '/' + part;
            chosen.insert(NativePath::display(walked), walked);
        }
    }
    setText(text);
    selectAll();
    setFocus(Qt::ShortcutFocusReason);
}

QByteArray PathEditor::localPath(const QString& typed) const
{
    const QString text = withoutTrailingSlashes(typed);
    if (text.isEmpty())
        return basePath;
    // The longest part of the text that stands for known bytes, the rest as typed.
    for (qsizetype cut = text.size(); cut > 0; cut = text.lastIndexOf(u'/', cut - 1)) {
        const QString prefix = text.left(cut);
        const QByteArray rest = QFile::encodeName(text.mid(cut));
        if (const auto it = chosen.constFind(prefix); it != chosen.cend())
            return NativePath::clean(*it + rest);
        if (ambiguous.contains(prefix))
            continue;
        if (const auto it = known.constFind(prefix); it != known.cend())
            return NativePath::clean(*it + rest);
    }
    if (const std::optional<QByteArray> home = expandHome(text))
        return NativePath::clean(*home);
    if (text.startsWith(u'/'))
        return NativePath::clean(QFile::encodeName(text));
    if (basePath.isEmpty())
        return QByteArray();
    return NativePath::clean(basePath + '/' + QFile::encodeName(text));
}

void PathEditor::textWasEdited(const QString& text)
{
    // An address has no local folders to offer.
    if (text.contains(u"://")) {
        requestedFolder.reset();
        model->clear();
        return;
    }
    const qsizetype slash = text.lastIndexOf(u'/');
    const QString folder = slash < 0 ? QString() : text.left(slash + 1);
    const bool dot = text.mid(slash + 1).startsWith(u'.');
    if (dot != hiddenWanted) {
        hiddenWanted = dot;
        if (requestedFolder == folder && shownFolder == folder)
            fillModel();
    }
    if (requestedFolder == folder)
        return;
    requestedFolder = folder;
    const QByteArray path = localPath(folder);
    if (path.isEmpty()) {
        model->clear();
        return;
    }
    if (reading.contains(path))
        return;
    reading.insert(path);
    BackgroundPool::run(
        this,
        [path] {
            // Sorted here too: a folder of many thousand folders costs the window nothing.
            QList<Folder> folders;
            for (const QByteArray& name : readFolders(path))
                folders.append(Folder{name, NativePath::display(name), name.startsWith('.')});
            std::sort(folders.begin(), folders.end(), [](const Folder& a, const Folder& b) {
                return a.shown.compare(b.shown, Qt::CaseInsensitive) < 0;
            });
            return folders;
        },
        [this, path](const QList<Folder>& folders) { listed(path, folders); });
}

void PathEditor::listed(const QByteArray& path, const QList<Folder>& folders)
{
    reading.remove(path);
    // Only the folder typed now: another one typed since, or editing ended meanwhile.
    if (!requestedFolder || localPath(*requestedFolder) != path)
        return;
    const QString folder = *requestedFolder;
    shownFolder = folder;
    shownPath = path;
    shownFolders = folders;
    for (const Folder& each : std::as_const(shownFolders))
        remember(folder + each.shown, NativePath::child(path, each.name));
    fillModel();
    if (hasFocus() && isVisible()) {
        completer->setCompletionPrefix(text());
        if (completer->completionCount() > 0)
            completer->complete();
    }
}

void PathEditor::fillModel()
{
    QList<QStandardItem*> rows;
    rows.reserve(shownFolders.size());
    for (const Folder& each : std::as_const(shownFolders)) {
        if (each.hidden && !hiddenShown && !hiddenWanted)
            continue;
        auto* row = new QStandardItem(shownFolder + each.shown + u'/');
        row->setData(NativePath::child(shownPath, each.name), bytesRole);
        row->setEditable(false);
        rows.append(row);
    }
    model->clear();
    model->invisibleRootItem()->appendRows(rows);
}

void PathEditor::remember(const QString& typed, const QByteArray& path)
{
    const auto it = known.constFind(typed);
    if (it != known.cend() && *it != path)
        ambiguous.insert(typed);
    else
        known.insert(typed, path);
}

bool PathEditor::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == completer->popup() && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        const bool onRow = completer->popup()->currentIndex().isValid();
        if (key == Qt::Key_Escape || ((key == Qt::Key_Return || key == Qt::Key_Enter) && onRow)) {
            keyForList = key;
            QTimer::singleShot(0, this, [this] { keyForList = 0; });
        }
    }
    return QLineEdit::eventFilter(watched, event);
}

void PathEditor::keyPressEvent(QKeyEvent* event)
{
    // Return on a completion and Escape are the list's (the completer hands them here
    // first): ignored, it completes or closes; the path is not entered yet.
    if (keyForList != 0 && event->key() == keyForList) {
        keyForList = 0;
        event->ignore();
        return;
    }
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        completer->popup()->hide();
        Q_EMIT entered(text());
        return;
    case Qt::Key_Escape:
        Q_EMIT cancelled();
        return;
    default:
        QLineEdit::keyPressEvent(event);
    }
}

void PathEditor::focusOutEvent(QFocusEvent* event)
{
    QLineEdit::focusOutEvent(event);
    // The completion list and an alert over the window take the focus for a moment only.
    if (event->reason() != Qt::PopupFocusReason && event->reason() != Qt::ActiveWindowFocusReason &&
        isVisible())
        Q_EMIT cancelled();
}
