/*
 * Reads REGEDIT4 files, version 5.00 exports and Wine hives into a map from upper-cased key paths
 * to upper-cased value names, so lookups ignore case. load decodes the bytes, parse joins
 * continued lines and tracks the current key, and addValueLine unquotes each value with the
 * escapes of the detected format. chooseRegistrySource picks the file and Wine prefix, and
 * nativePathOf maps a drive path found in a value to a file under that prefix.
 */
#include "platform/RegistryFile.h"

#include "platform/Folders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

namespace {
const QString MachineRoot = QStringLiteral("HKEY_LOCAL_MACHINE");

// A UTF-16LE byte-order mark sets the flag that later decides how hex(2) bytes decode; other files
// are UTF-8 with an optional mark, or Latin-1 when they are not valid UTF-8.
QString decodeFile(const QByteArray &bytes, bool *unicode)
{
    *unicode = bytes.startsWith("\xFF\xFE");
    if (*unicode)
        return QStringDecoder(QStringDecoder::Utf16LE).decode(bytes.mid(2));
    const QByteArray body = bytes.startsWith("\xEF\xBB\xBF") ? bytes.mid(3) : bytes;
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8.decode(body);
    return utf8.hasError() ? QString::fromLatin1(body) : text;
}

// One escaped character at text[pos] (just after a backslash) of a Wine file;
// advances pos past it.
QChar wineEscape(const QString &text, int &pos)
{
    static const QString letters = QStringLiteral("abefnrtv");
    static const char16_t codes[] = {7, 8, 27, 12, 10, 13, 9, 11};
    const QChar c = text.at(pos++);
    const int letter = letters.indexOf(c);
    if (letter >= 0)
        return QChar(codes[letter]);
    const bool hex = c == QLatin1Char('x');
    const auto isDigit = [hex](QChar d) {
        return hex ? QStringLiteral("0123456789abcdefABCDEF").contains(d)
                   : d >= QLatin1Char('0') && d <= QLatin1Char('7');
    };
    // An octal escape starts with the character already read, so \101 reads as 65, an A; \x41
    // reads up to four hex digits after the x, also an A.
    const int start = hex ? pos : pos - 1;
    int end = start;
    while (end < text.size() && end - start < (hex ? 4 : 3) && isDigit(text.at(end)))
        ++end;
    if (end == start)
        return c; // "\\", "\"" and any other character stand for themselves
    pos = end;
    return QChar(char16_t(text.mid(start, end - start).toUInt(nullptr, hex ? 16 : 8)));
}

// The quoted text starting at text[pos] == '"'; pos ends after the closing
// quote. Exports escape only "\\" and "\""; Wine files escape more.
std::optional<QString> quoted(const QString &text, int &pos, bool wine)
{
    QString out;
    for (++pos; pos < text.size();) {
        const QChar c = text.at(pos++);
        if (c == QLatin1Char('"'))
            return out;
        // Outside Wine files a backslash before anything but a backslash or quote is kept along
        // with the next character, and one at the very end is kept too.
        if (c != QLatin1Char('\\') || pos >= text.size()) {
            out += c;
        } else if (wine) {
            out += wineEscape(text, pos);
        } else if (text.at(pos) == QLatin1Char('\\') || text.at(pos) == QLatin1Char('"')) {
            out += text.at(pos++);
        } else {
            out += c;
        }
    }
    return std::nullopt;
}

QString unescapeWineKey(const QString &key)
{
    QString out;
    for (int pos = 0; pos < key.size();) {
        const QChar c = key.at(pos++);
        // A doubled backslash between key names becomes one, so Software\\Wine reads
        // Software\Wine.
        out += (c == QLatin1Char('\\') && pos < key.size()) ? wineEscape(key, pos) : c;
    }
    return out;
}

// The text of a hex(2) expandable string: UTF-16LE in version 5.00 exports,
// 8-bit in REGEDIT4 ones; the ending NUL dropped.
QString expandableText(const QString &hexList, bool unicode)
{
    QByteArray bytes;
    // parse has already joined continued lines and dropped their backslashes, so this is one run
    // of comma-separated hex bytes.
    for (const QString &part : hexList.split(QLatin1Char(','), Qt::SkipEmptyParts))
        bytes.append(char(part.trimmed().toUInt(nullptr, 16)));
    QString text = unicode ? QStringDecoder(QStringDecoder::Utf16LE).decode(bytes) : QString::fromLatin1(bytes);
    // In a Unicode file 41,00,42,00,00,00 decodes to AB and a NUL, which is removed here.
    while (text.endsWith(QChar(0)))
        text.chop(1);
    return text;
}
} // namespace

bool RegistryFile::load(const QString &fileName)
{
    // State from an earlier load is cleared first, so a failed load leaves no keys.
    m_keys.clear();
    m_fileName = fileName;
    m_error.clear();
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        m_error = QStringLiteral("Cannot read registry file %1: %2").arg(fileName, file.errorString());
        return false;
    }
    if (!parse(decodeFile(file.readAll(), &m_unicode))) {
        m_error =
            QStringLiteral("%1 is not a registry file (REGEDIT4, version 5.00 export or Wine hive)").arg(fileName);
        return false;
    }
    return true;
}

bool RegistryFile::parse(const QString &text)
{
    // Lines may end in LF or CRLF; leading blank lines are skipped so the header is the first
    // text.
    QStringList lines = text.split(QLatin1Char('\n'));
    for (QString &line : lines) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
    }
    while (!lines.isEmpty() && lines.constFirst().trimmed().isEmpty())
        lines.removeFirst();
    const QString header = lines.isEmpty() ? QString() : lines.takeFirst().trimmed();
    m_wine = header == QLatin1String("WINE REGISTRY Version 2");
    if (!m_wine && header != QLatin1String("REGEDIT4") &&
        header != QLatin1String("Windows Registry Editor Version 5.00"))
        return false;

    // Only Wine files use root: their key names are relative and get it prepended, while exports
    // name the root inside each key.
    QString root = MachineRoot;
    QString key; // current key, upper-cased with its root; empty after a deleted or foreign key
    for (int i = 0; i < lines.size(); ++i) {
        QString line = lines.at(i).trimmed();
        // Appended in place, so a value continued over many lines is joined in linear time.
        while (line.endsWith(QLatin1Char('\\')) && !line.startsWith(QLatin1Char('[')) && i + 1 < lines.size()) {
            line.chop(1);
            line += QStringView(lines.at(++i)).trimmed();
        }
        if (m_wine && line.startsWith(QLatin1String(";; All keys relative to ")))
            root = line.endsWith(QLatin1String("\\\\Machine")) ? MachineRoot : QStringLiteral("HKEY_USERS");
        if (line.startsWith(QLatin1Char('['))) {
            // Text after the last closing bracket is ignored; a name starting with a minus is a
            // deleted key, and the values after it are skipped.
            const QString name = line.mid(1, line.lastIndexOf(QLatin1Char(']')) - 1);
            key = name.startsWith(QLatin1Char('-')) ? QString()
                  : m_wine                          ? (root + QLatin1Char('\\') + unescapeWineKey(name)).toUpper()
                                                    : name.toUpper();
            // The empty entry lets hasKey find a key that has no values.
            if (!key.isEmpty())
                m_keys[key];
        } else if (!key.isEmpty() && (line.startsWith(QLatin1Char('"')) || line.startsWith(QLatin1Char('@')))) {
            addValueLine(key, line);
        }
    }
    return true;
}

void RegistryFile::addValueLine(const QString &key, const QString &line)
{
    int pos = 0;
    // @ is the default value, kept under the empty name; an unclosed quote leaves name empty so
    // the line is dropped.
    std::optional<QString> name = QString();
    if (line.startsWith(QLatin1Char('@')))
        pos = 1;
    else
        name = quoted(line, pos, m_wine);
    if (!name || pos >= line.size() || line.at(pos) != QLatin1Char('='))
        return; // not a value line
    const QString data = line.mid(pos + 1).trimmed();
    QHash<QString, Value> &values = m_keys[key];
    // A value of - removes one set earlier in the file.
    if (data == QLatin1String("-")) {
        values.remove(name->toUpper());
        return;
    }
    Value value;
    int start = 0;
    if (data.startsWith(QLatin1String("str(2):")))
        start = 7;
    if (data.mid(start).startsWith(QLatin1Char('"'))) {
        const std::optional<QString> text = quoted(data, start, m_wine);
        if (!text)
            return;
        value = {true, *text};
    } else if (data.startsWith(QLatin1String("hex(2):"), Qt::CaseInsensitive)) {
        value = {true, expandableText(data.mid(7), m_unicode)};
    }
    // Other data types, such as dword or plain hex, are stored as a default Value, so value()
    // still finds the name.
    values.insert(name->toUpper(), value);
}

std::optional<RegistryFile::Value> RegistryFile::value(const QString &key, const QString &name) const
{
    // Arguments are upper-cased as parse stored them; nullopt means the key or the value is
    // absent.
    const auto k = m_keys.constFind(key.toUpper());
    if (k == m_keys.constEnd())
        return std::nullopt;
    const auto v = k->constFind(name.toUpper());
    if (v == k->constEnd())
        return std::nullopt;
    return *v;
}

bool RegistryFile::hasKey(const QString &key) const { return m_keys.contains(key.toUpper()); }

RegistrySource chooseRegistrySource()
{
    // A file named in the environment wins; its folder counts as a Wine prefix only when it holds
    // dosdevices, so drive paths can be mapped.
    const QString chosen = qEnvironmentVariable("QUARVEX_REGISTRY");
    if (!chosen.isEmpty()) {
        const QString folder = QFileInfo(chosen).absolutePath();
        return {chosen, folderExists(folder + QStringLiteral("/dosdevices")) ? folder : QString()};
    }
    // WINEPREFIX comes before ~/.wine; an unset WINEPREFIX is skipped by the emptiness check
    // below.
    const QStringList prefixes = {qEnvironmentVariable("WINEPREFIX"), QDir::homePath() + QStringLiteral("/.wine")};
    for (const QString &prefix : prefixes) {
        const QString file = withoutTrailingSeparator(prefix) + QStringLiteral("/system.reg");
        if (!prefix.isEmpty() && QFileInfo(file).isFile())
            return {file, withoutTrailingSeparator(prefix)};
    }
    return {};
}

QString nativePathOf(const QString &value, const QString &winePrefix)
{
    // A drive letter, a colon, and nothing or a path from a separator on, on one line.
    const QChar drive = value.isEmpty() ? QChar() : value.at(0);
    // C:, C:\x and c:/x qualify; D:x, a value holding a newline, or any value when there is no
    // prefix comes back unchanged.
    const bool onDrive = ((drive >= QLatin1Char('A') && drive <= QLatin1Char('Z')) ||
                          (drive >= QLatin1Char('a') && drive <= QLatin1Char('z'))) &&
                         value.size() >= 2 && value.at(1) == QLatin1Char(':') &&
                         (value.size() == 2 || value.at(2) == QLatin1Char('\\') || value.at(2) == QLatin1Char('/')) &&
                         !value.contains(QLatin1Char('\n'));
    if (winePrefix.isEmpty() || !onDrive)
        return value;
    QString path = winePrefix + QStringLiteral("/dosdevices/") + drive.toLower() + QLatin1Char(':');
    bool found = true;
    for (const QString &part :
         value.mid(2).replace(QLatin1Char('\\'), QLatin1Char('/')).split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        QString name = part;
        // Each part is used as written when it exists, otherwise matched case-insensitively
        // against the folder's entries; once one is not found, the rest are appended as given.
        if (found && !QFileInfo::exists(path + QLatin1Char('/') + part)) {
            const QStringList entries =
                QDir(path).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
            const auto same = std::find_if(entries.begin(), entries.end(), [&](const QString &entry) {
                return entry.compare(part, Qt::CaseInsensitive) == 0;
            });
            found = same != entries.end();
            if (found)
                name = *same;
        }
        path += QLatin1Char('/') + name;
    }
    // For C:\windows\fonts under the prefix /p, with a folder named Windows, this gives
    // /p/dosdevices/c:/Windows/ followed by fonts or the entry matching it.
    return path;
}
