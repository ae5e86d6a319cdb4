/*
 * Converts Paradox table text between code-page bytes and QString with Qt's stateless converters.
 * CodePageText builds its encoder and decoder once. When that code page maps all 128 ASCII
 * characters to their own bytes both ways, pure ASCII text is copied as Latin-1 and the converters
 * are skipped. An encoding is checked by decoding it back; if that fails, characters that do not
 * survive on their own become '?'. decodeText and encodeText build a converter for a single call.
 */
#include "paradox/CodePage.h"

#include <algorithm>
#include <cstring>

namespace db {

namespace {

// Zero or a negative number means 1252. 874 and 1250..1258 take the "windows-" names; every other
// page takes a "cp" name, so 850 gives "cp850".
QByteArray codecName(int codePage)
{
    if (codePage <= 0)
        codePage = 1252;
    if (codePage == 874 || (codePage >= 1250 && codePage <= 1258))
        return "windows-" + QByteArray::number(codePage);
    return "cp" + QByteArray::number(codePage);
}

bool isAscii(const char *bytes, int length)
{
    for (int i = 0; i < length; ++i)
        if (static_cast<unsigned char>(bytes[i]) >= 0x80)
            return false;
    return true;
}

QString allAscii()
{
    QString ascii(0x80, QChar());
    for (int c = 0; c < ascii.size(); ++c)
        ascii[c] = QChar(c);
    return ascii;
}

} // namespace

bool isAscii(QStringView text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; });
}

bool isSupportedCodePage(int codePage)
{
    return QStringDecoder(codecName(codePage).constData()).isValid() &&
           QStringEncoder(codecName(codePage).constData()).isValid();
}

CodePageText::CodePageText(int codePage)
    : m_encoder(codecName(codePage).constData(), QStringConverter::Flag::Stateless),
      m_decoder(codecName(codePage).constData(), QStringConverter::Flag::Stateless)
{
    if (m_encoder.isValid() && m_decoder.isValid()) {
        const QString ascii = allAscii();
        const QByteArray bytes = ascii.toLatin1();
        // Both directions are tested: the 128 characters must encode to their Latin-1 bytes, and
        // those bytes must decode back to the same characters.
        m_keepsAscii = m_encoder.encode(ascii) == bytes && m_decoder.decode(bytes) == ascii;
    }
}

QString CodePageText::decode(const char *bytes, int length)
{
    if (!m_decoder.isValid() || (m_keepsAscii && isAscii(bytes, length)))
        return QString::fromLatin1(bytes, length);
    return m_decoder.decode(QByteArrayView(bytes, length));
}

QByteArray CodePageText::encode(const QString &text)
{
    if (!m_encoder.isValid() || (m_keepsAscii && isAscii(text)))
        return text.toLatin1();
    const QByteArray bytes = m_encoder.encode(text);
    // This decodes through this object, so the shortcut for ASCII and the fallback to Latin-1
    // apply here too.
    if (decode(bytes.constData(), bytes.size()) == text)
        return bytes;
    return encodeByCharacter(text);
}

void CodePageText::encodeTo(const QString &text, char *out, int size)
{
    int length = std::min<int>(text.size(), size);
    // For a size of 10 and the text "abc", 3 bytes are written, then 7 zeros. The shortcut copies
    // at most size characters. If it fails, the encoded bytes are cut to size and overwrite what
    // it wrote.
    if (!(m_keepsAscii && copyAscii(QStringView(text).first(length), out))) {
        const QByteArray bytes = encode(text);
        length = int(std::min<qsizetype>(bytes.size(), size));
        std::memcpy(out, bytes.constData(), std::size_t(length));
    }
    std::memset(out + length, 0, std::size_t(size - length));
}

// The converters put a control byte where a character cannot be mapped; check each
// character by a round trip instead and put '?' where it does not survive.
QByteArray CodePageText::encodeByCharacter(const QString &text)
{
    QByteArray out;
    out.reserve(text.size());
    for (int i = 0; i < text.size();) {
        // A surrogate pair is encoded as one piece; a high surrogate at the text's end goes alone.
        const int length = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        const QString piece = text.mid(i, length);
        const QByteArray bytes = m_encoder.encode(piece);
        out += decode(bytes.constData(), bytes.size()) == piece ? bytes : QByteArray("?");
        i += length;
    }
    return out;
}

QString decodeText(const QByteArray &bytes, int codePage)
{
    return CodePageText(codePage).decode(bytes.constData(), bytes.size());
}

QByteArray encodeText(const QString &text, int codePage) { return CodePageText(codePage).encode(text); }

} // namespace db
