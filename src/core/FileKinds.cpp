// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/FileKinds.h"

#include "core/Localization.h"

#include <QFile>
#include <QHash>
#include <QLocale>
#include <QMimeDatabase>
#include <QStandardPaths>

#include <mutex>
#include <unordered_map>

namespace FileKinds {

namespace {

struct ViewHash
{
    using is_transparent = void;
    size_t operator()(QStringView s) const noexcept { return qHash(s); }
};
using KindMap = std::unordered_map<QString, Kind, ViewHash, std::equal_to<>>;

// Stands in for the part of a name before its extension; matches no name pattern.
constexpr QStringView probeStem = u"tandroprobe";

// Mime comments come in the default locale's language: make that the language in force.
void useLanguageInForce()
{
    const QLocale::Language current = QLocale().language();
    if (Loc::isEnglish()) {
        if (current != QLocale::English && current != QLocale::C)
            QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    } else if (current != QLocale::Czech) {
        QLocale::setDefault(QLocale(QLocale::Czech, QLocale::Czechia));
    }
}

QString capitalised(QString text)
{
    if (!text.isEmpty() && !text.at(0).isSurrogate())
        text[0] = text.at(0).toUpper();
    return text;
}

class Cache
{
public:
    Cache()
    {
        useLanguageInForce();
        readNamePatterns();
    }

    Kind byName(QStringView name)
    {
        std::lock_guard lock(mutex);
        // Names whose start matters (README*, Makefile.*, pom.xml) are looked up as they are.
        const bool special = stemMatters(name);
        const qsizetype dot = special ? -1 : name.indexOf(u'.', 1);
        if (!special && dot > 0) {
            // Everything from the first dot decides the type ("x.tar.gz"), so one lookup
            // serves every name with that ending.
            const QStringView ending = name.mid(dot);
            if (auto it = byEnding.find(ending); it != byEnding.end())
                return it->second;
            QString probe = probeStem.toString();
            probe.append(ending);
            Kind kind = lookUp(probe);
            byEnding.emplace(ending.toString(), kind);
            return kind;
        }
        if (!special && !endingMatters(name)) {
            if (!plainName)
                plainName = lookUp(probeStem.toString());
            return *plainName;
        }
        if (auto it = byFullName.find(name); it != byFullName.end())
            return it->second;
        Kind kind = lookUp(name.toString());
        // Unusual names stay rare; a runaway cache is worse than a repeated lookup.
        if (byFullName.size() > 4096)
            byFullName.clear();
        byFullName.emplace(name.toString(), kind);
        return kind;
    }

    Kind byMimeName(const QString& mimeName)
    {
        std::lock_guard lock(mutex);
        if (auto it = byMime.find(mimeName); it != byMime.end())
            return it->second;
        Kind kind = describe(database.mimeTypeForName(mimeName));
        byMime.emplace(mimeName, kind);
        return kind;
    }

private:
    Kind lookUp(const QString& name)
    {
        return describe(database.mimeTypeForFile(name, QMimeDatabase::MatchExtension));
    }

    static Kind describe(const QMimeType& type)
    {
        Kind kind;
        if (!type.isValid() || type.isDefault()) {
            kind.description = L(u"Dokument");
            kind.iconName = QStringLiteral("application-octet-stream");
            kind.genericIconName = QStringLiteral("text-x-generic");
            return kind;
        }
        const QString comment = type.comment();
        if (comment.isEmpty() || comment == type.name())
            kind.description = type.name() == u"inode/directory" ? L(u"Složka") : L(u"Dokument");
        else
            kind.description = capitalised(comment);
        kind.iconName = type.iconName();
        kind.genericIconName = type.genericIconName();
        return kind;
    }

    // The type database's name patterns that look at more than a name's ending: their
    // literal starts ("readme", "makefile.", "pom.xml"), and endings without a dot ("~").
    void readNamePatterns()
    {
        const QStringList files =
            QStandardPaths::locateAll(QStandardPaths::GenericDataLocation, QStringLiteral("mime/globs2"));
        if (files.isEmpty()) {
            // No readable pattern list: every name is looked up as it is.
            anyEndingMatters = true;
            return;
        }
        for (const QString& path : files) {
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly))
                continue;
            while (!file.atEnd()) {
                const QByteArray line = file.readLine().trimmed();
                if (line.isEmpty() || line.startsWith('#'))
                    continue;
                const QList<QByteArray> fields = line.split(':');
                if (fields.size() < 3)
                    continue;
                const QString glob = QString::fromUtf8(fields[2]);
                if (glob.startsWith(u'*')) {
                    const QStringView tail = QStringView(glob).mid(1);
                    if (tail.contains(u'.'))
                        continue;
                    if (tail.contains(u'*') || tail.contains(u'?') || tail.contains(u'['))
                        anyEndingMatters = true;
                    else
                        dotlessEndings.append(tail.toString());
                    continue;
                }
                qsizetype end = 0;
                while (end < glob.size() && glob[end] != u'*' && glob[end] != u'?' && glob[end] != u'[')
                    ++end;
                // A pattern that starts with a wildcard class ("[0-9][0-9][0-9].vdr") is left
                // to its ending; checking every name against it is not worth the cost.
                if (end > 0)
                    stemPrefixes[glob.at(0).toLower().unicode()].append(glob.left(end));
            }
        }
    }

    bool stemMatters(QStringView name) const
    {
        if (name.isEmpty())
            return false;
        const auto it = stemPrefixes.constFind(name.at(0).toLower().unicode());
        if (it == stemPrefixes.constEnd())
            return false;
        for (const QString& prefix : *it)
            if (name.startsWith(prefix, Qt::CaseInsensitive))
                return true;
        return false;
    }

    bool endingMatters(QStringView name) const
    {
        if (anyEndingMatters)
            return true;
        for (const QString& ending : dotlessEndings)
            if (name.endsWith(ending, Qt::CaseInsensitive))
                return true;
        return false;
    }

    std::mutex mutex;
    QMimeDatabase database;
    KindMap byEnding;
    KindMap byFullName;
    KindMap byMime;
    std::optional<Kind> plainName;
    QHash<char16_t, QStringList> stemPrefixes;
    QStringList dotlessEndings;
    bool anyEndingMatters = false;
};

Cache& cache()
{
    static Cache instance;
    return instance;
}

} // namespace

Kind byName(QStringView name)
{
    return cache().byName(name);
}

Kind byMimeName(const QString& mimeName)
{
    return cache().byMimeName(mimeName);
}

Kind folder()
{
    static const Kind kind = [] {
        Kind k = byMimeName(QStringLiteral("inode/directory"));
        k.iconName = QStringLiteral("folder");
        return k;
    }();
    return kind;
}

} // namespace FileKinds
