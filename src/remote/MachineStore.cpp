/*
 * Every public call loads the whole file into a list of keys, each holding its entries as raw
 * text, and works on that list. Writes save the whole list back through QSaveFile, and nothing is
 * kept between calls. Values stay as the text after "=": QueryValue parses it by the requested
 * type and SetValue formats it, so both sides must agree on quoting and on the "hex:" and "dword:"
 * prefixes. Key paths and value names match without regard to case, and trailing backslashes are
 * ignored.
 */
#include "remote/MachineStore.h"

#include "platform/AnsiCodePage.h"
#include "platform/ErrorReport.h"
#include "platform/PrivateFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace dw {

namespace {

// The file: "[KEY\PATH]" lines, each followed by its values as "Name"="text", "Name"=hex:0a1b or
// "Name"=dword:0000001f. In quoted texts "\" and '"' are escaped with "\" and control characters
// written as \xHH, so every value stays on one line.
struct Entry {
    // Unquoted; compared without regard to case.
    QString name;
    QString data; // the value as written after "="
};
struct Key {
    // Already passed through normalKey, so it never ends in a backslash.
    QString path;
    // In file order. A name written twice keeps both entries, and every lookup uses the first.
    QList<Entry> values;
};

// "SOFTWARE\A\" and "SOFTWARE\A" become the same key; a path of backslashes alone becomes empty.
QString normalKey(const QString& key)
{
    QString k = key;
    while (k.endsWith(QLatin1Char('\\')))
        k.chop(1);
    return k;
}

bool sameName(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// A backslash or quote gets a backslash before it. C0 controls, DEL and C1 controls are written as
// \x and two hex digits (a tab becomes \x09), so a value never breaks its line.
QString quote(const QString& text)
{
    QString out = QStringLiteral("\"");
    for (const QChar c : text) {
        if (c == QLatin1Char('\\') || c == QLatin1Char('"'))
            out += QLatin1Char('\\') + c;
        else if (c.unicode() < 0x20 || c.unicode() == 0x7F || (c.unicode() >= 0x80 && c.unicode() < 0xA0))
            out += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
        else
            out += c;
    }
    return out + QLatin1Char('"');
}

// Reads a quoted text starting at `from`; `end` receives the position after the closing quote.
// False when the text is not well formed.
bool unquote(const QString& line, qsizetype from, QString& text, qsizetype& end)
{
    // Only a quote exactly at `from` starts a text. An unterminated text, a trailing backslash, or
    // a \x whose next two characters don't parse as hex is refused.
    if (from >= line.size() || line[from] != QLatin1Char('"'))
        return false;
    text.clear();
    for (qsizetype i = from + 1; i < line.size(); ++i) {
        const QChar c = line[i];
        if (c == QLatin1Char('"')) {
            end = i + 1;
            return true;
        }
        if (c != QLatin1Char('\\')) {
            text += c;
            continue;
        }
        if (++i >= line.size())
            return false;
        if (line[i] == QLatin1Char('x')) {
            bool ok = false;
            // The two characters after "x" are read as hex: "\x09" yields a tab, and i then skips
            // both digits.
            const int code = line.mid(i + 1, 2).toInt(&ok, 16);
            if (!ok)
                return false;
            text += QChar(code);
            i += 2;
        } else {
            text += line[i];
        }
    }
    return false;
}

QList<Key> load(const QString& file)
{
    QList<Key> keys;
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return keys;
    // The whole file is read as UTF-8 and split on newlines. Each line is trimmed, so indentation
    // and a trailing \r don't matter.
    const QStringList lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
    for (const QString& raw : lines) {
        const QString line = raw.trimmed();
        // A bracketed line opens a key. A key written twice becomes two Keys here, and findKey
        // only ever finds the first.
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            keys.append({normalKey(line.mid(1, line.size() - 2)), {}});
            continue;
        }
        QString name;
        qsizetype end = 0;
        // Skipped: lines before the first key, comment lines such as the ";" heading that save
        // writes, and lines whose quoted name isn't followed directly by "=".
        if (keys.isEmpty() || !unquote(line, 0, name, end) || end >= line.size() || line[end] != QLatin1Char('='))
            continue;
        // The data is kept verbatim and is parsed only when it is asked for with a type.
        keys.last().values.append({name, line.mid(end + 1)});
    }
    return keys;
}

bool save(const QString& file, const QList<Key>& keys)
{
    // When the folder can't be made, or the file can't be opened, the call returns false and the
    // file is left untouched.
    if (!QDir().mkpath(QFileInfo(file).absolutePath()))
        return false;
    QSaveFile f(file);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Text))
        return false;
    // The file holds a scrambled password: the owner's alone, or stricter if an administrator made it so.
    f.setPermissions(QFile::exists(file) ? ownerOnly(QFile::permissions(file)) : OwnerReadWrite);
    QString text = QStringLiteral("; Dredgewell: saved logins of this machine\n");
    for (const Key& key : keys) {
        text += QLatin1Char('[') + key.path + QStringLiteral("]\n");
        for (const Entry& entry : key.values)
            text += quote(entry.name) + QLatin1Char('=') + entry.data + QLatin1Char('\n');
    }
    f.write(text.toUtf8());
    // QSaveFile writes to a temporary file, and commit() replaces the old file only when every
    // write succeeded; otherwise the previous contents stay.
    return f.commit();
}

// A key exists when that path, or a path below it, is in the file: with only "A\B\C" saved, "A\B"
// exists but "A\Bc" does not. The empty path (the root) always exists.
bool exists(const QList<Key>& keys, const QString& key)
{
    const QString wanted = normalKey(key);
    if (wanted.isEmpty())
        return true;
    for (const Key& k : keys)
        if (sameName(k.path, wanted) || k.path.startsWith(wanted + QLatin1Char('\\'), Qt::CaseInsensitive))
            return true;
    return false;
}

// Exact path only, unlike exists(): with only "A\B\C" saved, "A\B" exists but has no Key of its
// own.
Key* findKey(QList<Key>& keys, const QString& key)
{
    for (Key& k : keys)
        if (sameName(k.path, normalKey(key)))
            return &k;
    return nullptr;
}

} // namespace

bool MachineStore::KeyExists(const QString& key) const
{
    return exists(load(m_file), key);
}

bool MachineStore::CreateKey(const QString& key) const
{
    QList<Key> keys = load(m_file);
    // A key present, itself or through a key below it, returns true without writing.
    if (exists(keys, key))
        return true;
    // Added at the end of the list; save then rewrites the whole file.
    keys.append({normalKey(key), {}});
    if (!save(m_file, keys))
        throw Failure(ErrRegistryKey, QStringLiteral("Unable to create the registry key"));
    return false;
}

QVariant MachineStore::QueryValue(const QString& key, const QString& name, int type, const QVariant& defaultValue) const
{
    QList<Key> keys = load(m_file);
    if (!exists(keys, key))
        return defaultValue;
    // The type is checked only after the existence test, so an unsupported type on a missing key
    // returns the default rather than throwing.
    if (type != int(ValueType::String) && type != int(ValueType::Binary) && type != int(ValueType::DWord))
        throw Failure(ErrRegistryKey, QStringLiteral("Unsupported value type"));
    const Key* k = findKey(keys, key);
    if (!k)
        return defaultValue;
    // Only the first entry with the name counts. If its data doesn't parse as the requested type
    // (a "dword:" value asked for as String), the default comes back and later entries are not
    // tried.
    for (const Entry& entry : k->values) {
        if (!sameName(entry.name, name))
            continue;
        const QString& data = entry.data;
        QString text;
        qsizetype end = 0;
        bool ok = false;
        if (type == int(ValueType::String) && unquote(data, 0, text, end))
            return text;
        if (type == int(ValueType::Binary) && data.startsWith(QLatin1String("hex:")))
            return QByteArray::fromHex(data.mid(4).toLatin1());
        if (type == int(ValueType::DWord) && data.startsWith(QLatin1String("dword:"))) {
            // Hex digits after the prefix: "dword:0000001f" gives 31 as a quint32.
            const quint32 number = data.mid(6).toUInt(&ok, 16);
            if (ok)
                return number;
        }
        return defaultValue;
    }
    return defaultValue;
}

void MachineStore::SetValue(const QString& key, const QString& name, int type, const QVariant& value) const
{
    QList<Key> keys = load(m_file);
    // Only keys that exist are written. A key that exists only through a key below it gets its own
    // Key added further down.
    if (!exists(keys, key))
        return;
    QString data;
    switch (ValueType(type)) {
    case ValueType::String:
        // The round trip through the ANSI code page keeps only what that code page can hold.
        data = quote(fromAnsi(toAnsi(value.toString())));
        break;
    case ValueType::Binary:
        data = QStringLiteral("hex:") + QString::fromLatin1(value.toByteArray().toHex());
        break;
    case ValueType::DWord:
        // Always eight lower-case hex digits: 31 is written as "dword:0000001f".
        data = QStringLiteral("dword:%1").arg(value.toUInt(), 8, 16, QLatin1Char('0'));
        break;
    // An unsupported type writes nothing and throws nothing, unlike in QueryValue.
    default:
        return;
    }
    Key* k = findKey(keys, key);
    if (!k) {
        keys.append({normalKey(key), {}});
        k = &keys.last();
    }
    for (Entry& entry : k->values) {
        if (sameName(entry.name, name)) {
            entry.data = data;
            save(m_file, keys);
            return;
        }
    }
    // A new name goes at the end of its key's values.
    k->values.append({name, data});
    save(m_file, keys);
}

} // namespace dw
