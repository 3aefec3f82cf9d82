#include "support/Log.h"

#include "platform/PrintableText.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

namespace dw {

bool Log::open(const QString& path)
{
    if (m_file.isOpen())
        m_file.close();
    QDir().mkpath(QFileInfo(path).absolutePath());
    m_file.setFileName(path);
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Append))
        return false;
    WriteLogLine(QStringLiteral("[debug] Dredgewell %1.%2.%3 started")
                     .arg(DW_VERSION_MAJOR).arg(DW_VERSION_MINOR).arg(DW_VERSION_PATCH));
    return true;
}

QString logTimeStamp(const QDateTime& when)
{
    const int offset = when.offsetFromUtc();
    const int minutes = qAbs(offset) / 60;
    return when.toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.zzz")) + QLatin1Char(offset < 0 ? '-' : '+')
         + QStringLiteral("%1:%2").arg(minutes / 60, 2, 10, QLatin1Char('0')).arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

void Log::WriteLogLine(const QString& text)
{
    if (m_capture)
        m_lines.append(text);
    if (!m_file.isOpen())
        return;
    // A text of several lines (an SMTP session log) gives several log lines, each with the time; any
    // other control character is shown escaped, so no value in a line can end it or drive a terminal
    // that shows the file.
    const QString stamp = logTimeStamp(QDateTime::currentDateTime()) + QLatin1Char(' ');
    const QString shown = printableLines(text);
    QString lines;
    for (QStringView line : QStringView(shown).split(QLatin1Char('\n'))) {
        lines += stamp;
        lines += line;
        lines += QStringLiteral("\r\n");
    }
    m_file.write(lines.toUtf8());
    m_file.flush();
}

bool bCanCreateFiles(const QString& folder)
{
    const QString path = folder + QStringLiteral("/WEXLOR_DIDErivez_Test_temp.txt");
    QFile file(path);
    if (file.exists()) {
        file.setPermissions(file.permissions() | QFileDevice::WriteOwner);
        if (!file.remove())
            return false;
    }
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    const bool written = file.write("test string\r\n") == 13;
    file.close();
    if (!written || !QFile::exists(path))
        return false;
    return QFile::remove(path);
}

} // namespace dw
