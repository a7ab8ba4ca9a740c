// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/ExtendedAttributes.h"

#include <sys/xattr.h>

#include <cerrno>
#include <cstring>

namespace ExtendedAttributes {

namespace {
// Most items have no or few attributes: one call into a stack buffer is the common case.
constexpr ssize_t stackSize = 1024;
} // namespace

QList<QByteArray> names(const char* path)
{
    char small[stackSize];
    ssize_t n = ::llistxattr(path, small, sizeof small);
    QByteArray large;
    // ERANGE means the buffer was too small. The list can grow between the size query and the
    // read, so both are repeated until it fits.
    while (n < 0 && errno == ERANGE) {
        const ssize_t needed = ::llistxattr(path, nullptr, 0);
        if (needed <= 0)
            return {};
        large.resize(needed);
        n = ::llistxattr(path, large.data(), needed);
    }
    if (n <= 0)
        return {};
    // `large` is still empty when the first call sufficed.
    const char* data = large.isEmpty() ? small : large.constData();
    QList<QByteArray> out;
    // The names lie one after another, each ended by a zero byte: "user.a" and "user.bc" fill 15
    // bytes, and i goes 0, 7, 15. The length limit keeps the scan inside the n bytes returned.
    for (ssize_t i = 0; i < n;) {
        const size_t len = ::strnlen(data + i, size_t(n - i));
        if (len > 0)
            out.append(QByteArray(data + i, qsizetype(len)));
        i += ssize_t(len) + 1;
    }
    return out;
}

std::optional<QByteArray> value(const char* path, const char* name)
{
    char small[stackSize];
    ssize_t n = ::lgetxattr(path, name, small, sizeof small);
    // Zero counts as success: an attribute with an empty value gives an empty array, not nullopt.
    if (n >= 0)
        return QByteArray(small, n);
    // The value may grow between asking for its size and reading it: ask again.
    while (errno == ERANGE) {
        const ssize_t needed = ::lgetxattr(path, name, nullptr, 0);
        if (needed < 0)
            return std::nullopt;
        QByteArray large(needed, Qt::Uninitialized);
        n = ::lgetxattr(path, name, large.data(), size_t(needed));
        if (n >= 0) {
            // The value may also have shrunk since its size was asked for.
            large.truncate(n);
            return large;
        }
    }
    return std::nullopt;
}

int set(const char* path, const char* name, const QByteArray& value)
{
    // Flags of 0 create the attribute or replace an existing value.
    return ::lsetxattr(path, name, value.constData(), size_t(value.size()), 0) == 0 ? 0 : errno;
}

int remove(const char* path, const char* name)
{
    if (::lremovexattr(path, name) == 0 || errno == ENODATA)
        return 0;
    return errno;
}

} // namespace ExtendedAttributes
