// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/Error.h"

#include <QString>
#include <QStringList>

#include <optional>

/// The command line: `tandro [FOLDER [FOLDER]]`, `--help`, `--version`. The folders (paths or
/// file URLs, as a desktop entry's %U passes them) open in the left and right panel for this
/// start only.
struct CommandLine
{
    enum class Action
    {
        run,
        help,
        version,
        error,
    };

    Action action = Action::run;
    /// The folders for the left and the right panel, as given; at most two.
    QStringList locations;
    /// What is wrong with the command line (Action::error).
    QString error;

    /// `arguments` without the program's name. Help and version win over everything else.
    static CommandLine parse(const QStringList& arguments);
    static QString helpText();
    static QString versionText(const QString& version);
};

/// Where a panel starts for one location of the command line: a folder, or the folder of a
/// file with the file selected.
struct StartLocation
{
    QString folder;
    std::optional<QString> selectedName;
    /// Why the location cannot be opened; the panel keeps its stored folder then.
    std::optional<Error> error;

    /// `argument` is a path (relative ones to `workingDirectory`) or a file URL.
    static StartLocation resolve(const QString& argument, const QString& workingDirectory);
};
