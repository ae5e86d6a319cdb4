/*
 * Holds a settings file as sections of raw lines, so contents() writes every unchanged line back
 * as it was read. parse picks the encoding and line end, and builds the sections and the
 * case-folded section index. Reads find a line through that index and a key index built per
 * section on first use. Writes change or insert lines in memory, and save() hands the whole text
 * to writeFileSafely.
 */
#include "platform/IniFile.h"

#include "platform/SafeFile.h"

#include <QFile>
#include <QStringDecoder>

namespace {
// A line whose first non-blank character is '[' is a header even without a closing ']'.
bool isSectionLine(const QString &line) { return QStringView(line).trimmed().startsWith(QLatin1Char('[')); }

QString sectionName(const QString &line)
{
    // "[ Name ] x" gives "Name"; without ']' the rest of the line is the name.
    const QString text = line.trimmed().mid(1);
    const int close = text.indexOf(QLatin1Char(']'));
    return (close < 0 ? text : text.left(close)).trimmed();
}

// The key of a "key=value" line, null for blank, comment and other lines.
QString keyOf(const QString &line)
{
    const int eq = line.indexOf(QLatin1Char('='));
    // A line starting with ';' is a comment even when it holds '='.
    if (eq < 0 || line.trimmed().startsWith(QLatin1Char(';')))
        return {};
    return line.left(eq).trimmed();
}

QString valueOf(const QString &line)
{
    // The value starts after the first '='; one pair of matching quotes is removed: 'a b' gives a
    // b, while "a' stays as it is.
    QString value = line.mid(line.indexOf(QLatin1Char('=')) + 1).trimmed();
    if (value.size() >= 2 && (value.front() == QLatin1Char('"') || value.front() == QLatin1Char('\'')) &&
        value.back() == value.front())
        value = value.mid(1, value.size() - 2);
    return value;
}

QString singleLine(QString value)
{
    // A CR or LF in a value would split it into new key or header lines when the file is read
    // back.
    value.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    return value;
}

// Windows-1252 for bytes 0x80 to 0x9F; the five bytes it leaves unassigned map
// to the C1 controls of the same value, so every byte survives a round trip.
constexpr char16_t Windows1252High[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                          0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                          0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                          0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

QString fromWindows1252(const QByteArray &bytes)
{
    // One character per byte, so the text has the same length as the bytes.
    QString text(bytes.size(), Qt::Uninitialized);
    for (int i = 0; i < bytes.size(); ++i) {
        const uchar b = uchar(bytes[i]);
        text[i] = QChar(b >= 0x80 && b < 0xA0 ? Windows1252High[b - 0x80] : char16_t(b));
    }
    return text;
}

// Characters Windows-1252 cannot hold become '?'.
QByteArray toWindows1252(const QString &text)
{
    QByteArray bytes(text.size(), Qt::Uninitialized);
    for (int i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        // Only the five C1 controls listed in the table map back to their bytes; every other
        // character from 0x80 to 0x9F, or above 0xFF, including each half of a surrogate pair,
        // becomes '?'.
        const char16_t *high = std::find(std::begin(Windows1252High), std::end(Windows1252High), c);
        if (high != std::end(Windows1252High))
            bytes[i] = char(0x80 + (high - std::begin(Windows1252High)));
        else
            bytes[i] = c < 0x100 && (c < 0x80 || c >= 0xA0) ? char(c) : '?';
    }
    return bytes;
}
} // namespace

IniFile::IniFile(const QString &fileName) : m_fileName(fileName)
{
    QFile file(fileName);
    // A file that cannot be opened parses as empty bytes, which leaves just the headerless
    // section.
    parse(file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray());
}

void IniFile::parse(const QByteArray &bytes)
{
    // A stateless decoder judges only these bytes, so any invalid sequence switches the whole file
    // to Windows-1252.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringConverter::Flag::Stateless);
    QString text = utf8.decode(bytes);
    m_windows1252 = utf8.hasError();
    if (m_windows1252)
        text = fromWindows1252(bytes);
    // One CRLF anywhere makes every line end in CRLF on save, since each line's trailing CR is
    // chopped below.
    if (text.contains(QLatin1String("\r\n")))
        m_lineEnd = QStringLiteral("\r\n");
    QStringList lines = text.split(QLatin1Char('\n'));
    // A final newline leaves an empty last piece; dropping it stops save from adding a blank line.
    // An empty file splits into one empty piece and so gives no lines.
    if (lines.constLast().isEmpty())
        lines.removeLast();
    // The headerless first section always exists, so m_sections.back() is valid for lines before
    // any header, and sectionCount does not count it.
    addSection(QString());
    for (QString &line : lines) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        if (isSectionLine(line))
            addSection(line);
        else
            m_sections.back().lines << line;
    }
}

// Appends a section; a null header stands for the lines before the first one.
// Lookups find the first section of a name.
void IniFile::addSection(const QString &header)
{
    const QString name = sectionName(header).toCaseFolded();
    // When two sections share a name, the index keeps the first; later ones are still written back
    // but never found.
    if (!header.isNull() && !m_sectionIndex.contains(name))
        m_sectionIndex.insert(name, int(m_sections.size()));
    m_sections.push_back({header, {}, std::nullopt});
}

int IniFile::findSection(const QString &name) const { return m_sectionIndex.value(name.toCaseFolded(), -1); }

int IniFile::findKey(const Section &section, const QString &key) const
{
    // The index is filled lazily even through const methods, which is why keys is mutable.
    if (!section.keys) {
        section.keys.emplace();
        for (int i = 0; i < section.lines.size(); ++i) {
            const QString name = keyOf(section.lines.at(i)).toCaseFolded();
            // The first line of a key wins; later duplicates are kept but unread.
            if (!name.isNull() && !section.keys->contains(name))
                section.keys->insert(name, i);
        }
    }
    return section.keys->value(key.toCaseFolded(), -1);
}

bool IniFile::hasKey(const QString &section, const QString &key) const
{
    const int s = findSection(section);
    return s >= 0 && findKey(m_sections[s], key) >= 0;
}

QString IniFile::readString(const QString &section, const QString &key, const QString &defaultValue) const
{
    const int s = findSection(section);
    const int line = s < 0 ? -1 : findKey(m_sections[s], key);
    // The length cut applies to the default too.
    return (line < 0 ? defaultValue : valueOf(m_sections[s].lines.at(line))).left(MaxValueLength);
}

int IniFile::readInteger(const QString &section, const QString &key, int defaultValue) const
{
    bool ok = false;
    // An empty or non-numeric value fails toInt and gives the default: "yes" reads as the default,
    // "2" as 2.
    const int value = readString(section, key, QString()).toInt(&ok);
    return ok ? value : defaultValue;
}

bool IniFile::readBool(const QString &section, const QString &key, bool defaultValue) const
{
    return readInteger(section, key, defaultValue ? 1 : 0) != 0;
}

void IniFile::writeString(const QString &section, const QString &key, const QString &value)
{
    const QString text = singleLine(value);
    int s = findSection(section);
    // A missing section is appended at the end of the file with the name as given.
    if (s < 0) {
        addSection(QLatin1Char('[') + section + QLatin1Char(']'));
        s = int(m_sections.size()) - 1;
    }
    Section &target = m_sections[s];
    const int line = findKey(target, key);
    if (line >= 0) {
        // The key keeps its spelling from the file, but spaces around it and around '=' are
        // dropped: "Size = 3" becomes "Size=5".
        target.lines[line] = keyOf(target.lines.at(line)) + QLatin1Char('=') + text;
        return;
    }
    // A new key goes after the section's last non-blank line; only blank lines
    // move, so the index of every key stays right.
    int end = int(target.lines.size());
    // Trailing blank lines stay after the new key, keeping a section's gap before the next header.
    while (end > 0 && target.lines.at(end - 1).trimmed().isEmpty())
        --end;
    target.lines.insert(end, key + QLatin1Char('=') + text);
    target.keys->insert(key.toCaseFolded(), end); // findKey built the index
}

void IniFile::writeInteger(const QString &section, const QString &key, int value)
{
    writeString(section, key, QString::number(value));
}

void IniFile::writeBool(const QString &section, const QString &key, bool value)
{
    writeString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

// The file's bytes, in the encoding it was read in.
QByteArray IniFile::contents() const
{
    QString text;
    for (const Section &section : m_sections) {
        // The headerless first section writes no header line.
        if (!section.header.isNull())
            text += section.header + m_lineEnd;
        for (const QString &line : section.lines)
            text += line + m_lineEnd;
    }
    // Characters added that Windows-1252 cannot hold are saved as '?'.
    return m_windows1252 ? toWindows1252(text) : text.toUtf8();
}

bool IniFile::save()
{
    // Cleared first, so after a successful save errorString() is empty.
    m_error.clear();
    QString reason;
    if (writeFileSafely(m_fileName, contents(), reason, SafeFile::Fallback::InPlace))
        return true;
    m_error = QStringLiteral("Unable to write to %1: %2").arg(m_fileName, reason);
    return false;
}
