#pragma once

#include <QByteArray>
#include <QString>
#include <QStringDecoder>
#include <QStringEncoder>

namespace db {

// Text of Paradox tables is stored in a Windows or DOS code page (1252, 437, 850, ...);
// 0 stands for 1252.
bool isSupportedCodePage(int codePage);
QString decodeText(const QByteArray &bytes, int codePage);
// Characters the code page cannot hold become '?'.
QByteArray encodeText(const QString &text, int codePage);

// Every character of the text is below 0x80.
bool isAscii(QStringView text);

// Copies the text to bytes, one a character: true when every character is ASCII and none is one
// that stops (a predicate on char16_t, best without branches), else the bytes copied are of no
// use. One pass without branches, which the compiler turns into vector instructions.
template <typename Stops> bool copyPlain(QStringView text, char *bytes, Stops stops)
{
    const char16_t *units = text.utf16();
    const qsizetype size = text.size();
    char16_t all = 0; // all units ORed: ASCII when below 0x80
    unsigned char stopped = 0;
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t unit = units[i];
        all |= unit;
        stopped |= (unsigned char)(stops(unit));
        bytes[i] = char(unit);
    }
    return all < 0x80 && stopped == 0;
}

inline bool copyAscii(QStringView text, char *bytes)
{
    return copyPlain(text, bytes, [](char16_t) { return false; });
}

// The same conversions with the converters kept, for converting many values of one table.
// ASCII text of a code page that gives every ASCII character as its own byte is copied
// without the converters.
class CodePageText {
public:
    explicit CodePageText(int codePage);
    QString decode(const char *bytes, int length);
    QByteArray encode(const QString &text);
    // The text's bytes written to out, cut to size bytes, and zeros after them up to size bytes.
    void encodeTo(const QString &text, char *out, int size);
    bool keepsAscii() const { return m_keepsAscii; }

private:
    QByteArray encodeByCharacter(const QString &text);

    QStringEncoder m_encoder;
    QStringDecoder m_decoder;
    bool m_keepsAscii = false;
};

} // namespace db
