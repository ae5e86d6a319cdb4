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

// The same conversions with the converters kept, for converting many values of one table.
// ASCII text of a code page that gives every ASCII character as its own byte is copied
// without the converters.
class CodePageText {
public:
    explicit CodePageText(int codePage);
    QString decode(const char *bytes, int length);
    QByteArray encode(const QString &text);
    // The text's bytes written to out, cut to size bytes; nothing after them is touched.
    void encodeTo(const QString &text, char *out, int size);
    bool keepsAscii() const { return m_keepsAscii; }

private:
    QByteArray encodeByCharacter(const QString &text);

    QStringEncoder m_encoder;
    QStringDecoder m_decoder;
    bool m_keepsAscii = false;
};

} // namespace db
