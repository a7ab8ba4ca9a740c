// SPDX-License-Identifier: GPL-3.0-or-later
#include "smb/SMBMountService.h"

#include "core/Localization.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QFile>
#include <QPointer>
#include <QThread>
#include <QTimer>

#include <gio/gio.h>

#include <sys/stat.h>

#include <clocale>
#include <cstring>
#include <locale.h>
#include <memory>

namespace {

/// One mount in progress; owns itself until GIO calls back.
struct Request
{
    GFile* file = nullptr;
    GMountOperation* operation = nullptr;
    std::optional<QString> user;
    std::optional<QString> password;
    // askPassword() sets this with its first reply; a further question then sets askedAgain, which
    // statusFor() turns into refused.
    bool answered = false;
    bool askedAgain = false;
    // Turns null when the receiver is destroyed, in which case mounted() drops the result.
    QPointer<QObject> receiver;
    SMBMountService::Completion done;

    ~Request()
    {
        // GIO may still hold a reference to the operation after ours is gone, so the handlers are
        // cut off before the request they point to disappears.
        g_signal_handlers_disconnect_by_data(operation, this);
        g_object_unref(operation);
        g_object_unref(file);
    }
};

// Raised in mount(), lowered in mounted(); the pump in keepGLibTurning() stops once it is back at
// zero.
int pendingRequests = 0;

constexpr int folderPollMs = 50;
constexpr int folderWaitMs = 5000;

// Without Qt's GLib dispatcher nothing would run GIO's callbacks: turn the context by hand.
void keepGLibTurning()
{
    // One pump serves all mounts in progress. The pointer is reset when the pump ends, so that the
    // next mount creates a new one.
    static QTimer* pump = nullptr;
    if (SMBMountService::eventLoopServesGLib() || pump)
        return;
    pump = new QTimer(QCoreApplication::instance());
    pump->setInterval(20);
    QObject::connect(pump, &QTimer::timeout, [] {
        // Handles everything that is ready without waiting: FALSE makes an iteration return at
        // once when nothing is pending, which ends the loop.
        while (g_main_context_iteration(nullptr, FALSE)) {
        }
        if (pendingRequests == 0) {
            pump->deleteLater();
            pump = nullptr;
        }
    });
    pump->start();
}

// Answers GIO's request for credentials from those stored in the request. Each path ends in
// g_mount_operation_reply(), since the mount waits until a reply comes. A named user takes
// precedence over anonymous access, which is chosen when no name was given and the flags offer it.
void askPassword(GMountOperation* operation, const char*, const char*, const char*, GAskPasswordFlags flags,
                 gpointer data)
{
    auto* request = static_cast<Request*>(data);
    // A second question means the first answer was refused; asking the user is our caller's job.
    if (request->answered) {
        request->askedAgain = true;
        g_mount_operation_reply(operation, G_MOUNT_OPERATION_ABORTED);
        return;
    }
    request->answered = true;
    if (request->user && !request->user->isEmpty()) {
        QString user = *request->user;
        const qsizetype semicolon = user.indexOf(u';');
        // "WORK;jan" has its semicolon at 4, which gives the domain "WORK" and the user "jan".
        if (semicolon >= 0) {
            g_mount_operation_set_domain(operation, user.left(semicolon).toUtf8().constData());
            user = user.mid(semicolon + 1);
        }
        g_mount_operation_set_username(operation, user.toUtf8().constData());
        g_mount_operation_set_password(operation, request->password.value_or(QString()).toUtf8().constData());
    } else if (flags & G_ASK_PASSWORD_ANONYMOUS_SUPPORTED) {
        g_mount_operation_set_anonymous(operation, TRUE);
    } else {
        // The address names the user; try it without a password.
        g_mount_operation_set_password(operation, request->password.value_or(QString()).toUtf8().constData());
    }
    g_mount_operation_set_password_save(operation, G_PASSWORD_SAVE_NEVER);
    g_mount_operation_reply(operation, G_MOUNT_OPERATION_HANDLED);
}

// No question is passed on to the user; it is aborted rather than left open, which would keep the
// mount waiting.
void askQuestion(GMountOperation* operation, const char*, const char**, gpointer)
{
    g_mount_operation_reply(operation, G_MOUNT_OPERATION_ABORTED);
}

// GVfs reports most SMB failures as G_IO_ERROR_FAILED with the system's text for the error
// number ("Failed to mount Windows share: Connection refused"); recover the number from it.
int errnoInMessage(const QString& message)
{
    static const int candidates[] = {ENOENT,    ECONNREFUSED, ETIMEDOUT, EHOSTUNREACH, ENETUNREACH,
                                     EHOSTDOWN, ENETDOWN,     EACCES,    EPERM,        EINVAL};
    // Created once and kept. The message may carry the error text in English while g_strerror()
    // follows the program's locale, so both wordings are compared.
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", nullptr);
    for (const int candidate : candidates) {
        const QString local = QString::fromUtf8(g_strerror(candidate));
        const QString english = cLocale ? QString::fromLocal8Bit(strerror_l(candidate, cLocale)) : QString();
        if (message.endsWith(local, Qt::CaseInsensitive) ||
            (!english.isEmpty() && message.endsWith(english, Qt::CaseInsensitive)))
            return candidate;
    }
    // Zero is no error number, so statusFor() can take it as "not recognised".
    return 0;
}

int statusFor(const GError* error, bool askedAgain)
{
    if (!error)
        return SMBStatus::mounted;
    // Comes before the error code: askPassword() aborted the second question itself, and the
    // resulting code would not tell of a refused login.
    if (askedAgain)
        return SMBStatus::refused;
    // Codes are numbered per domain, so those of another domain must not reach the switch.
    if (error->domain != G_IO_ERROR)
        return EIO;
    switch (error->code) {
    case G_IO_ERROR_NOT_FOUND:
        return SMBStatus::noSuchShare;
    case G_IO_ERROR_ALREADY_MOUNTED:
        return SMBStatus::alreadyMounted;
    case G_IO_ERROR_HOST_NOT_FOUND:
    case G_IO_ERROR_HOST_UNREACHABLE:
        return EHOSTUNREACH;
    case G_IO_ERROR_NETWORK_UNREACHABLE:
        return ENETUNREACH;
    case G_IO_ERROR_CONNECTION_REFUSED:
        return ECONNREFUSED;
    case G_IO_ERROR_TIMED_OUT:
        return ETIMEDOUT;
    case G_IO_ERROR_CANCELLED:
    case G_IO_ERROR_FAILED_HANDLED:
        return SMBStatus::cancelled;
    case G_IO_ERROR_PERMISSION_DENIED:
        return SMBStatus::refused;
    case G_IO_ERROR_FAILED:
        if (const int number = errnoInMessage(QString::fromUtf8(error->message)))
            return number == EPERM ? SMBStatus::refused : number;
        return EIO;
    default:
        return EIO;
    }
}

QString localPath(GFile* file)
{
    char* path = g_file_get_path(file);
    const QString result = path ? QString::fromUtf8(path) : QString();
    g_free(path);
    return result;
}

// The mounted folder of the mount that holds `file`, if the service gives it a local path.
QString mountFolder(GFile* file)
{
    GMount* mount = g_file_find_enclosing_mount(file, nullptr, nullptr);
    if (!mount)
        return {};
    GFile* root = g_mount_get_root(mount);
    const QString path = localPath(root);
    g_object_unref(root);
    g_object_unref(mount);
    return path;
}

bool answers(const QString& folder)
{
    struct stat st;
    return stat(QFile::encodeName(folder).constData(), &st) == 0;
}

// GVfs's FUSE folder answers "I/O error" for a moment after a mount has completed (the FUSE
// side learns of the new mount a little later); the panel must not meet that. Waits without
// blocking, bounded.
void whenFolderAnswers(const QString& folder, QObject* receiver, std::function<void()> then)
{
    if (answers(folder)) {
        // Queued even when the folder answers at once, so the callback runs from the event loop
        // and not inside this call.
        QMetaObject::invokeMethod(receiver, then, Qt::QueuedConnection);
        return;
    }
    // As a child of the receiver the timer dies with it, which ends the wait without a callback.
    auto* poll = new QTimer(receiver);
    poll->setInterval(folderPollMs);
    auto waited = std::make_shared<int>(0);
    QObject::connect(poll, &QTimer::timeout, receiver, [poll, folder, then, waited] {
        *waited += folderPollMs;
        // After 100 polls of 50 ms, 5000 ms in all, the callback runs even if the folder still
        // gives no answer.
        if (!answers(folder) && *waited < folderWaitMs)
            return;
        // Stopped first: if the callback runs an event loop of its own, the timer would otherwise
        // fire again during it.
        poll->stop();
        poll->deleteLater();
        then();
    });
    poll->start();
}

// Receives the end of a mount from GIO, successful or not, and deletes the request. What the
// delivery needs is copied or moved out before that. The completion runs later from the event
// loop: queued directly when there is no folder to wait for, else through whenFolderAnswers().
void mounted(GObject* source, GAsyncResult* result, gpointer data)
{
    auto* request = static_cast<Request*>(data);
    --pendingRequests;
    GError* error = nullptr;
    g_file_mount_enclosing_volume_finish(G_FILE(source), result, &error);
    const int status = statusFor(error, request->askedAgain);
    if (error)
        g_error_free(error);
    QStringList points;
    if (status == SMBStatus::mounted) {
        const QString folder = mountFolder(request->file);
        if (!folder.isEmpty())
            points.append(folder);
    }
    QPointer<QObject> receiver = request->receiver;
    SMBMountService::Completion done = std::move(request->done);
    delete request;
    if (!receiver)
        return;
    // The receiver is checked again on delivery because it may be destroyed while the call is
    // queued or the folder is polled.
    auto deliver = [receiver, done, status, points] {
        if (receiver)
            done(status, points);
    };
    if (points.isEmpty())
        QMetaObject::invokeMethod(receiver.data(), deliver, Qt::QueuedConnection);
    else
        whenFolderAnswers(points.first(), receiver.data(), deliver);
}

QString shareOfMountRoot(const QUrl& root)
{
    // For the path "/Data%20A/" the only part is "Data%20A", returned as "Data A"; a root without
    // a path gives an empty string.
    const QStringList parts = root.path(QUrl::FullyEncoded).split(u'/', Qt::SkipEmptyParts);
    return parts.isEmpty() ? QString() : QUrl::fromPercentEncoding(parts.first().toUtf8());
}

} // namespace

namespace SMBStatus {
bool isNotReachable(int status)
{
    switch (status) {
    case ENETDOWN:
    case ENETUNREACH:
    case ETIMEDOUT:
    case ECONNREFUSED:
    case EHOSTDOWN:
    case EHOSTUNREACH:
        return true;
    default:
        return false;
    }
}
} // namespace SMBStatus

namespace SMBMountService {

bool eventLoopServesGLib()
{
    QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance(QThread::currentThread());
    return dispatcher && dispatcher->inherits("QEventDispatcherGlib");
}

void mount(const QUrl& url, const std::optional<QString>& user, const std::optional<QString>& password,
           QObject* receiver, Completion done)
{
    auto* request = new Request;
    request->file = g_file_new_for_uri(url.toString(QUrl::FullyEncoded).toUtf8().constData());
    request->operation = g_mount_operation_new();
    request->user = user;
    request->password = password;
    request->receiver = receiver;
    request->done = std::move(done);
    g_signal_connect(request->operation, "ask-password", G_CALLBACK(askPassword), request);
    g_signal_connect(request->operation, "ask-question", G_CALLBACK(askQuestion), request);
    ++pendingRequests;
    keepGLibTurning();
    g_file_mount_enclosing_volume(request->file, G_MOUNT_MOUNT_NONE, request->operation, nullptr, mounted,
                                  request);
}

// Finds the local folder of a share in two steps: the mounts known to the volume monitor are
// searched first, and when none with a local path matches, the path under GVfs's FUSE folder is
// put together from the arguments. That second result is a computed name, returned without a check
// that it exists.
QString existingMountPoint(const QString& host, const QString& share, const std::optional<int>& port,
                           const std::optional<QString>& user)
{
    constexpr int defaultPort = 445;
    GVolumeMonitor* monitor = g_volume_monitor_get();
    GList* mounts = g_volume_monitor_get_mounts(monitor);
    QString found;
    for (GList* item = mounts; item && found.isEmpty(); item = item->next) {
        GFile* root = g_mount_get_root(G_MOUNT(item->data));
        char* uri = g_file_get_uri(root);
        const QUrl rootURL(QString::fromUtf8(uri));
        g_free(uri);
        // Another port on the same host is another server, whose share of that name is not ours.
        if (rootURL.scheme() == u"smb" && rootURL.host().compare(host, Qt::CaseInsensitive) == 0 &&
            rootURL.port(defaultPort) == port.value_or(defaultPort) && !share.isEmpty() &&
            shareOfMountRoot(rootURL).compare(share, Qt::CaseInsensitive) == 0)
            found = localPath(root);
        g_object_unref(root);
    }
    g_list_free_full(mounts, g_object_unref);
    g_object_unref(monitor);
    if (!found.isEmpty())
        return found;

    // Where GVfs's FUSE folder shows a share: the mount's keys in order, values escaped.
    auto value = [](const QString& text) {
        return QString::fromLatin1(QUrl::toPercentEncoding(text.toLower()));
    };
    // Port 1445, host "NAS", share "Data" and user "jan" give
    // "smb-share:port=1445,server=nas,share=data,user=jan"; an unset port or user leaves its key
    // out.
    QString name = QStringLiteral("smb-share:");
    if (port)
        name += QStringLiteral("port=%1,").arg(*port);
    name += u"server="_qs + value(host) + u",share="_qs + value(share);
    if (user && !user->isEmpty())
        name += u",user="_qs + QString::fromLatin1(QUrl::toPercentEncoding(*user));
    return QString::fromUtf8(g_get_user_runtime_dir()) + u"/gvfs/"_qs + name;
}

QString describe(int status)
{
    QString text;
    // Positive statuses are system error numbers, and cancelled borrows the text of ECANCELED; any
    // other status is shown by its code alone.
    if (status > 0)
        text = QString::fromUtf8(g_strerror(status));
    else if (status == SMBStatus::cancelled)
        text = QString::fromUtf8(g_strerror(ECANCELED));
    return text + L(u" (kód %@)", QString::number(status));
}

// Empty for a status that names no network or login failure, for example cancelled or EIO.
std::optional<NetworkFailure> failureOf(int status)
{
    switch (status) {
    case ECONNREFUSED:
        return NetworkFailure::refused;
    case ETIMEDOUT:
        return NetworkFailure::timedOut;
    case ENETDOWN:
    case ENETUNREACH:
    case EHOSTDOWN:
    case EHOSTUNREACH:
        return NetworkFailure::unreachable;
    case SMBStatus::refused:
        return NetworkFailure::login;
    default:
        return std::nullopt;
    }
}

} // namespace SMBMountService
