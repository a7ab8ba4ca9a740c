// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

/// One failure shown to the user: what failed, in the language in force. Work that can
/// fail collects these and goes on; the list is shown once, at the end.
struct Error
{
    Error() = default;
    Error(int code, QString message, QString detail = QString())
        : code(code), message(std::move(message)), detail(std::move(detail))
    {
    }

    int code = 0;        ///< errno value where the failure came from the system, else 0
    QString message;     ///< the full, localized sentence shown in the alert
    QString detail;      ///< what the failing tool said, shown on request; may be empty

    /// A system error on a path, e.g. "„dopis.txt“ nelze otevřít: Permission denied".
    static Error fromErrno(int errnum, const QString& path);
    static Error withMessage(const QString& message) { return Error{0, message}; }
    /// The reason for an errno value alone, in the language in force ("Na disku není dost místa.").
    static QString reason(int errnum);
};
