// SPDX-License-Identifier: GPL-3.0-or-later
#include "operations/FileOperations.h"

#include "core/Localization.h"
#include "core/Paths.h"
#include "platform/Prompt.h"
#include "platform/Trash.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QSet>
#include <QThreadPool>

#include <cmath>
#include <sys/stat.h>

namespace {

// Links count as items even when they lead nowhere: a name held by a dangling link is
// not free.
bool exists(const QString& path)
{
    struct stat st;
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0;
}

QUrl uniqueURL(const QUrl& url, const QSet<QString>& taken)
{
    const QString path = url.toLocalFile();
    if (!exists(path) && !taken.contains(path))
        return url;
    const QFileInfo info(path);
    const QString folder = info.path();
    const QString name = info.fileName();
    // A leading dot starts a hidden name, not an extension.
    const qsizetype dot = name.lastIndexOf(u'.');
    const bool hasExtension = dot > 0 && dot < name.size() - 1;
    const QString base = hasExtension ? name.left(dot) : name;
    const QString ext = hasExtension ? name.mid(dot + 1) : QString();
    for (qint64 n = 2;; ++n) {
        QString candidate = base + u' ' + QString::number(n);
        if (hasExtension)
            candidate += u'.' + ext;
        const QString candidatePath = folder == u"/" ? folder + candidate : folder + u'/' + candidate;
        if (!exists(candidatePath) && !taken.contains(candidatePath))
            return QUrl::fromLocalFile(candidatePath);
    }
}

using Paths::standardized;

QString childPath(const QString& folder, const QString& name)
{
    return folder == u"/" ? folder + name : folder + u'/' + name;
}

// The folder a source lies in, reached through another path (a link to it).
bool sameFolder(const QString& a, const QString& b)
{
    const QString ca = QFileInfo(a).canonicalFilePath();
    return !ca.isEmpty() && ca == QFileInfo(b).canonicalFilePath();
}

// Lives on the GUI thread from the start of a job to its end; the worker's result comes
// back to it with a queued call. The caller's object is held weakly.
class PendingJob : public QObject
{
public:
    PendingJob(QObject* context, ProgressTimer* timer, FileOperations::CompletionCallback completion)
        : context(context), guarded(context != nullptr), timer(timer), completion(std::move(completion))
    {
    }

    void finish(const QList<Error>& errors)
    {
        timer->stop();
        if (!guarded || context)
            completion(errors);
        deleteLater();
    }

    /// Runs `work` on a pool thread and hands its errors back to finish().
    void start(std::function<QList<Error>()> work)
    {
        QThreadPool::globalInstance()->start([this, work = std::move(work)] {
            const QList<Error> errors = work();
            QMetaObject::invokeMethod(this, [this, errors] { finish(errors); }, Qt::QueuedConnection);
        });
    }

private:
    QPointer<QObject> context;
    bool guarded;
    ProgressTimer* timer;
    FileOperations::CompletionCallback completion;
};

FileOperations::ProgressCallback guardedProgress(QObject* context, FileOperations::ProgressCallback progress)
{
    return [guard = QPointer<QObject>(context), guarded = context != nullptr,
            progress = std::move(progress)](std::optional<double> fraction, const QString& text) {
        if (!guarded || guard)
            progress(fraction, text);
    };
}

} // namespace

namespace FileOperations {

QUrl uniqueURL(const QUrl& url) { return ::uniqueURL(url, {}); }

ConflictChoice askConflict(const QString& name, std::optional<ConflictChoice>& remembered, QObject* window)
{
    Prompt::Message message;
    message.style = Prompt::Style::warning;
    message.title = L(u"Položka „%@“ již v cílové složce existuje.", name);
    message.text = L(u"Chcete ji nahradit? Původní položka bude přesunuta do koše.");
    message.buttons = {L(u"Nahradit"), L(u"Ponechat obě"), L(u"Přeskočit"), L(u"Zrušit")};
    message.checkBox = L(u"Použít pro všechny další kolize");
    const Prompt::Answer answer = Prompt::instance().ask(window, message);
    ConflictChoice choice = ConflictChoice::cancel;
    switch (answer.button) {
    case 0:
        choice = ConflictChoice::replace;
        break;
    case 1:
        choice = ConflictChoice::keepBoth;
        break;
    case 2:
        choice = ConflictChoice::skip;
        break;
    default:
        break;
    }
    if (answer.checked && choice != ConflictChoice::cancel)
        remembered = choice;
    return choice;
}

std::optional<QList<TransferStep>> plan(const QList<QUrl>& sources, const QUrl& destinationFolder,
                                        TransferOperation operation, QObject* window)
{
    QList<TransferStep> steps;
    std::optional<ConflictChoice> remembered;
    // Destinations already given out in this plan, so two items never get the same one.
    QSet<QString> taken;
    const QString folder = standardized(destinationFolder);
    for (const QUrl& source : sources) {
        const QString sourcePath = standardized(source);
        const QFileInfo sourceInfo(sourcePath);
        const QString name = sourceInfo.fileName();
        const QString targetPath = childPath(folder, name);
        const QUrl target = QUrl::fromLocalFile(targetPath);

        if (sourcePath == targetPath || sameFolder(sourceInfo.path(), folder)) {
            // Already in the destination folder: a copy gets a free name, a move does nothing.
            if (operation == TransferOperation::copy) {
                const QUrl dst = ::uniqueURL(target, taken);
                taken.insert(dst.toLocalFile());
                steps.append({source, dst, false});
            }
            continue;
        }
        if (exists(targetPath) || taken.contains(targetPath)) {
            const ConflictChoice choice = remembered ? *remembered : askConflict(name, remembered, window);
            switch (choice) {
            case ConflictChoice::replace:
                steps.append({source, target, true});
                taken.insert(targetPath);
                break;
            case ConflictChoice::keepBoth: {
                const QUrl dst = ::uniqueURL(target, taken);
                taken.insert(dst.toLocalFile());
                steps.append({source, dst, false});
                break;
            }
            case ConflictChoice::skip:
                break;
            case ConflictChoice::cancel:
                return std::nullopt;
            }
            continue;
        }
        steps.append({source, target, false});
        taken.insert(targetPath);
    }
    return steps;
}

void transfer(const QList<QUrl>& sources, const QUrl& destinationFolder, TransferOperation operation,
              QObject* context, ProgressCallback progress, CompletionCallback completion)
{
    const std::optional<QList<TransferStep>> steps = plan(sources, destinationFolder, operation, context);
    // Cancelled, or nothing to do: done at once, without a progress report.
    if (!steps || steps->isEmpty()) {
        completion({});
        return;
    }
    auto tracker = std::make_shared<ProgressTracker>();
    ProgressTimer* timer =
        startProgressTimer(tracker, ProgressUnit::bytes, guardedProgress(context, std::move(progress)));
    auto* job = new PendingJob(context, timer, std::move(completion));
    job->start([steps = *steps, operation, tracker] { return TransferWorker::run(steps, operation, *tracker); });
}

void trash(const QList<QUrl>& urls, QObject* context, ProgressCallback progress, CompletionCallback completion)
{
    auto tracker = std::make_shared<ProgressTracker>();
    // The count is known at once, so the display never says the size is being measured.
    tracker->setTotal(urls.size());
    ProgressTimer* timer =
        startProgressTimer(tracker, ProgressUnit::items, guardedProgress(context, std::move(progress)));
    auto* job = new PendingJob(context, timer, std::move(completion));
    job->start([urls, tracker] {
        QList<Error> errors;
        for (const QUrl& url : urls) {
            if (auto error = Trash::moveToTrash(url.toLocalFile()))
                errors.append(*error);
            tracker->addDone(1);
        }
        return errors;
    });
}

QString formatRemaining(double seconds)
{
    if (!std::isfinite(seconds))
        seconds = 0;
    // std::round rounds halves away from zero.
    const qint64 s = qint64(std::round(seconds));
    if (s <= 4)
        return L(u"méně než 5 s");
    if (s <= 59)
        return L(u"asi %@ s", s);
    const qint64 m = qint64(std::round(seconds / 60.0));
    if (m < 60)
        return L(u"asi %@ min", m);
    const qint64 h = m / 60;
    const qint64 r = m % 60;
    if (r == 0)
        return L(u"asi %@ h", h);
    return L(u"asi %@ h %@ min", h, r);
}

void showErrors(const QList<Error>& errors, QObject* window)
{
    if (errors.isEmpty())
        return;
    Prompt::Message message;
    message.style = Prompt::Style::warning;
    message.title = errors.first().message;
    if (errors.size() > 1)
        message.text += L(u"\n\n(a další chyby: %@)", qint64(errors.size() - 1));
    if (window)
        Prompt::instance().alert(window, message);
    else
        Prompt::instance().ask(nullptr, message);
}

} // namespace FileOperations
