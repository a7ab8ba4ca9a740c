// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/SMBKeychain.h"

#include <QStringDecoder>

#include <libsecret/secret.h>

#include <chrono>
#include <cstring>
#include <memory>

namespace {

using namespace std::chrono_literals;

// A key ring that hangs (a stuck daemon, a bus that accepts but never answers) must not
// freeze the window for D-Bus's 25-second default; a healthy one answers in milliseconds.
constexpr auto waitLimit = 10s;
// After cancelling, GIO still calls back; wait a little for that before giving up on it.
constexpr auto cancelGrace = 2s;

/// Runs one libsecret call on a private GLib context and waits for it, bounded.
class BoundedCall
{
public:
    // An asynchronous GIO call answers on the context that was the thread's default when it
    // started. With a private one, wait() runs this call's callback without handling the window's
    // events in between.
    BoundedCall() : context(g_main_context_new()), cancellable(g_cancellable_new()), pending(new Pending)
    {
        g_main_context_push_thread_default(context);
    }
    ~BoundedCall()
    {
        // Push and pop must pair up on one thread, so a BoundedCall has to be destroyed on the
        // thread that made it, the latest first.
        g_main_context_pop_thread_default(context);
        // A call that never came back keeps its slot: its callback may still write into it.
        if (pending->finished) {
            if (pending->result)
                g_object_unref(pending->result);
            delete pending;
        }
        g_object_unref(cancellable);
        g_main_context_unref(context);
    }
    BoundedCall(const BoundedCall&) = delete;
    BoundedCall& operator=(const BoundedCall&) = delete;

    GCancellable* cancel() const { return cancellable; }
    GAsyncReadyCallback callback() const { return &BoundedCall::ready; }
    gpointer data() const { return pending; }

    /// The call's result once it answered, else null (also after a cancel).
    GAsyncResult* wait()
    {
        // The steady clock does not jump when the system time is set, so the limits hold.
        const auto start = std::chrono::steady_clock::now();
        bool cancelled = false;
        while (!pending->finished) {
            const auto elapsed = std::chrono::steady_clock::now() - start;
            // At 10 s the call is cancelled, at 12 s wait() gives up and returns null. A cancelled
            // call that answers in between still hands back its result, so callers must also look
            // at the error from the finish function.
            if (!cancelled && elapsed >= waitLimit) {
                g_cancellable_cancel(cancellable);
                cancelled = true;
            }
            if (elapsed >= waitLimit + cancelGrace)
                return nullptr;
            // Wake at least every 100 ms to look at the clock.
            GSource* tick = g_timeout_source_new(100);
            // The callback does nothing but end the source; its firing is what makes the blocking
            // iteration below return. Each round makes a new timer and destroys it, or unused ones
            // would pile up in the context.
            g_source_set_callback(
                tick, [](gpointer) { return G_SOURCE_REMOVE; }, nullptr, nullptr);
            g_source_attach(tick, context);
            g_main_context_iteration(context, TRUE);
            g_source_destroy(tick);
            g_source_unref(tick);
        }
        return pending->result;
    }

private:
    // On the heap and apart from BoundedCall, because a callback that comes too late may need it
    // after the BoundedCall is gone.
    struct Pending
    {
        bool finished = false;
        GAsyncResult* result = nullptr;
    };
    static void ready(GObject*, GAsyncResult* result, gpointer data)
    {
        auto* pending = static_cast<Pending*>(data);
        // The result is only lent for the length of the callback, so a reference is taken; the
        // destructor drops it. No lock is needed, as wait() runs this on its own thread.
        pending->result = G_ASYNC_RESULT(g_object_ref(result));
        pending->finished = true;
    }

    GMainContext* context;
    GCancellable* cancellable;
    Pending* pending;
};

struct HashTableDeleter
{
    void operator()(GHashTable* table) const { g_hash_table_unref(table); }
};
using Attributes = std::unique_ptr<GHashTable, HashTableDeleter>;

Attributes attributes(const QString& host, SMBKeychain::Protocol protocol, const std::optional<QString>& user,
                      std::optional<qint64> port = std::nullopt)
{
    Attributes table(g_hash_table_new_full(g_str_hash, g_str_equal, g_free, g_free));
    auto put = [&](const char* key, const QString& value) {
        g_hash_table_insert(table.get(), g_strdup(key), g_strdup(value.toUtf8().constData()));
    };
    put("server", host);
    put("protocol", SMBKeychain::protocolName(protocol));
    if (user)
        put("user", *user);
    if (port)
        put("port", QString::number(*port));
    return table;
}

const SecretSchema* schema()
{
    return SECRET_SCHEMA_COMPAT_NETWORK;
}

std::optional<QString> strictUtf8(const char* data, gsize length)
{
    // Stateless makes a sequence cut off at the end an error instead of the start of more input.
    // The decoding happens on assignment to the QString, so hasError() has to be asked after it. A
    // password with replacement characters would be a wrong one, hence nothing at all.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(QByteArrayView(data, qsizetype(length)));
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

} // namespace

namespace SMBKeychain {

QString protocolName(Protocol protocol)
{
    switch (protocol) {
    case Protocol::smb:
        return QStringLiteral("smb");
    case Protocol::ftp:
        return QStringLiteral("ftp");
    case Protocol::ftps:
        return QStringLiteral("ftps");
    case Protocol::ssh:
        return QStringLiteral("ssh");
    }
    // The switch has no default, so a compiler that warns about unhandled enumerators points out a
    // protocol added without its text.
    return {};
}

namespace {

// The credentials of the first item that `accept`s its attributes, among those matching `query`.
std::optional<Credentials> find(const Attributes& query, bool (*accept)(GHashTable*))
{
    BoundedCall call;
    secret_service_search(
        nullptr, schema(), query.get(),
        SecretSearchFlags(SECRET_SEARCH_ALL | SECRET_SEARCH_LOAD_SECRETS | SECRET_SEARCH_UNLOCK),
        call.cancel(), call.callback(), call.data());
    GAsyncResult* result = call.wait();
    if (!result)
        return std::nullopt;
    GError* error = nullptr;
    GList* items = secret_service_search_finish(nullptr, result, &error);
    if (error)
        g_error_free(error);
    std::optional<Credentials> found;
    for (GList* entry = items; entry && !found; entry = entry->next) {
        auto* item = SECRET_ITEM(entry->data);
        GHashTable* itemAttributes = secret_item_get_attributes(item);
        if (!itemAttributes)
            continue;
        const char* user = static_cast<const char*>(g_hash_table_lookup(itemAttributes, "user"));
        SecretValue* secret = user && accept(itemAttributes) ? secret_item_get_secret(item) : nullptr;
        if (secret) {
            gsize length = 0;
            const char* data = secret_value_get(secret, &length);
            const std::optional<QString> userText = strictUtf8(user, std::strlen(user));
            const std::optional<QString> password = strictUtf8(data, length);
            if (userText && password)
                found = Credentials{*userText, *password};
            secret_value_unref(secret);
        }
        g_hash_table_unref(itemAttributes);
    }
    g_list_free_full(items, g_object_unref);
    return found;
}

} // namespace

std::optional<Credentials> load(const QString& host, const std::optional<QString>& preferredUser,
                                Protocol protocol, std::optional<qint64> port)
{
    auto any = [](GHashTable*) { return true; };
    if (!port)
        return find(attributes(host, protocol, preferredUser), any);
    if (std::optional<Credentials> exact = find(attributes(host, protocol, preferredUser, port), any))
        return exact;
    // Items stored before they carried a port: only one without a port of its own, never
    // another server's on the same host.
    auto withoutPort = [](GHashTable* item) {
        const char* value = static_cast<const char*>(g_hash_table_lookup(item, "port"));
        return !value || !*value || std::strcmp(value, "0") == 0;
    };
    return find(attributes(host, protocol, preferredUser), withoutPort);
}

void save(const QString& host, const QString& user, const QString& password, Protocol protocol,
          std::optional<qint64> port)
{
    const Attributes item = attributes(host, protocol, user, port);
    {
        BoundedCall call;
        secret_password_clearv(schema(), item.get(), call.cancel(), call.callback(), call.data());
        GAsyncResult* result = call.wait();
        if (!result)
            return; // no key ring answering: storing would not get through either
        GError* error = nullptr;
        secret_password_clear_finish(result, &error);
        const bool timedOut = error && g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED);
        if (error)
            g_error_free(error);
        if (timedOut)
            return;
    }
    const QByteArray label = QStringLiteral("Tandro – %1").arg(host).toUtf8();
    const QByteArray secret = password.toUtf8();
    BoundedCall call;
    secret_password_storev(schema(), item.get(), SECRET_COLLECTION_DEFAULT, label.constData(),
                           secret.constData(), call.cancel(), call.callback(), call.data());
    if (GAsyncResult* result = call.wait()) {
        GError* error = nullptr;
        secret_password_store_finish(result, &error);
        if (error)
            g_error_free(error);
    }
}

} // namespace SMBKeychain
