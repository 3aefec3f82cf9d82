#pragma once
// The machine-wide store of saved logins: keys (paths such as "SOFTWARE\Velvox\Tessel\") holding named
// values, kept in one INI-style file in a machine-wide location. Key paths compare without regard to
// case; a key exists once it or a key below it was created. Writing needs the right to write that file,
// as writing the machine-wide part of a registry needs administrative rights.

#include <QString>
#include <QVariant>

namespace dw {

enum class ValueType : int { String = 1, Binary = 3, DWord = 4 };

class MachineStore {
public:
    explicit MachineStore(QString file) : m_file(std::move(file)) {}

    bool KeyExists(const QString& key) const;
    // True when the key already existed, false when it was created. Throws Failure 1001 "Unable to
    // create the registry key" when the store cannot be written.
    bool CreateKey(const QString& key) const;
    // The value (QString, QByteArray or quint32 by type), or the default when the key or the value
    // cannot be read. Throws Failure 1001 "Unsupported value type" for another type.
    QVariant QueryValue(const QString& key, const QString& name, int type, const QVariant& defaultValue) const;
    // Writes nothing when the key does not exist or the store cannot be written. Strings are kept in
    // the ANSI code page (characters outside it become "?").
    void SetValue(const QString& key, const QString& name, int type, const QVariant& value) const;

private:
    QString m_file;
};

} // namespace dw
