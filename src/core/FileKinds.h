// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringView>

/// Kind descriptions and icon names of file types, by file name alone (the contents are
/// never read), in the language in force. Cached, so a folder of 100 000 entries costs a
/// handful of type-database lookups. Safe from any thread.
namespace FileKinds {

struct Kind
{
    QString description; ///< "Prostý textový dokument"; "Dokument" when no type is known
    QString iconName;
    QString genericIconName;
};

/// The type that the name's extension (or whole name: "Makefile") suggests.
Kind byName(QStringView name);
/// A type by its MIME name: "inode/directory", "inode/fifo", ...
Kind byMimeName(const QString& mimeName);
/// The folder kind, "Složka".
Kind folder();

} // namespace FileKinds
