#include "Kelvora/Services/DesktopEntry.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>

namespace brantle {

namespace {

// Undoes the escapes the desktop-entry format allows in string values.
QString unescaped(const QString& raw) {
    QString out;
    out.reserve(raw.size());
    for (qsizetype i = 0; i < raw.size(); ++i) {
        const QChar c = raw[i];
        if (c != u'\\' || i + 1 == raw.size()) {
            out += c;
            continue;
        }
        const QChar next = raw[++i];
        if (next == u's') out += u' ';
        else if (next == u'n') out += u'\n';
        else if (next == u't') out += u'\t';
        else if (next == u'r') out += u'\r';
        else out += next;
    }
    return out;
}

}  // namespace

std::optional<DesktopEntry> DesktopEntry::read(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    return parse(QString::fromUtf8(file.readAll()));
}

std::optional<DesktopEntry> DesktopEntry::parse(const QString& text) {
    DesktopEntry entry;
    bool inEntryGroup = false;
    bool sawEntryGroup = false;
    for (const QString& rawLine : text.split(u'\n')) {
        const QString line = rawLine.trimmed();
        if (line.isEmpty() || line.startsWith(u'#')) continue;
        if (line.startsWith(u'[')) {
            inEntryGroup = line == u"[Desktop Entry]";
            sawEntryGroup = sawEntryGroup || inEntryGroup;
            continue;
        }
        if (!inEntryGroup) continue;
        const qsizetype equals = line.indexOf(u'=');
        if (equals <= 0) continue;
        const QString key = line.left(equals).trimmed();
        // The first occurrence of a key counts.
        entry.values_.try_emplace(key, unescaped(line.mid(equals + 1).trimmed()));
    }
    if (!sawEntryGroup) return std::nullopt;
    return entry;
}

std::optional<QString> DesktopEntry::value(const QString& key) const {
    const auto found = values_.find(key);
    if (found == values_.end()) return std::nullopt;
    return found->second;
}

std::optional<QString> DesktopEntry::localized(const QString& key, const QString& localeName) const {
    QString language = localeName.section(u'.', 0, 0).section(u'@', 0, 0);
    QStringList candidates;
    if (!language.isEmpty()) {
        candidates << key + u'[' + language + u']';
        const QString bare = language.section(u'_', 0, 0);
        if (bare != language) candidates << key + u'[' + bare + u']';
    }
    candidates << key;
    for (const QString& candidate : candidates) {
        if (auto found = value(candidate); found && !found->isEmpty()) return found;
    }
    return std::nullopt;
}

bool DesktopEntry::boolean(const QString& key) const { return value(key) == QStringLiteral("true"); }

QString desktopEntryID(const QString& path) {
    QString name = QFileInfo(path).fileName();
    if (name.endsWith(QStringLiteral(".desktop"))) name.chop(8);
    return name;
}

}  // namespace brantle
