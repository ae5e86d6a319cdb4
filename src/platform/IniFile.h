#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

// A sectioned settings file with the private-profile rules: section and key
// names are found without regard to case, a value read is cut to 2047
// characters, and a write keeps the file's order, replacing a key in place,
// appending a new key at the end of its section and a new section at the end
// of the file. Open, read and write keys in memory, then save() once.
// The file is read as UTF-8, or as Windows-1252 when it is not valid UTF-8;
// it is written back in the encoding it was read in, so the bytes of lines
// that were not changed stay as they were. Lookups go through hash indexes,
// so files of many sections read and write in linear time.
class IniFile {
public:
    static constexpr int MaxValueLength = 2047;

    // Reads the file when it exists; a missing or unreadable file reads as empty.
    explicit IniFile(const QString &fileName);

    const QString &fileName() const { return m_fileName; }

    QString readString(const QString &section, const QString &key, const QString &defaultValue) const;
    // A missing key or one that is not an integer gives the default.
    int readInteger(const QString &section, const QString &key, int defaultValue) const;
    // Any non-zero integer is true.
    bool readBool(const QString &section, const QString &key, bool defaultValue) const;
    bool hasKey(const QString &section, const QString &key) const;
    int sectionCount() const { return int(m_sections.size()) - 1; }

    void writeString(const QString &section, const QString &key, const QString &value);
    void writeInteger(const QString &section, const QString &key, int value);
    // Written as "1" or "0".
    void writeBool(const QString &section, const QString &key, bool value);

    // Replaces the file in one step (temporary file in the same folder, then
    // rename), or writes it in place when only the file is writable (see
    // SafeFile). On failure the old file stays and errorString() says
    // "Unable to write to <file>: <reason>".
    bool save();
    const QString &errorString() const { return m_error; }

private:
    // A "[name]" line and the lines after it up to the next one. The first
    // section holds the lines before any header and has no header.
    struct Section {
        QString header;
        QStringList lines;
        // Case-folded key -> its first line; built on the first lookup, so
        // the many sections nobody reads cost no index.
        mutable std::optional<QHash<QString, int>> keys;
    };
    void parse(const QByteArray &bytes);
    void addSection(const QString &header);
    int findSection(const QString &name) const;
    int findKey(const Section &section, const QString &key) const;
    QByteArray contents() const;

    QString m_fileName;
    std::vector<Section> m_sections;
    QHash<QString, int> m_sectionIndex; // case-folded name -> its first section
    QString m_lineEnd = QStringLiteral("\n");
    bool m_windows1252 = false;
    QString m_error;
};
