#include "paradox/ParadoxFile.h"

#include "paradox/CodePage.h"
#include "paradox/DbError.h"
#include "paradox/ParadoxValue.h"
#include "platform/LargeBuffer.h"
#include "platform/SafeFile.h"
#include "platform/WriteBack.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>

#include <QtEndian>
#include <numeric>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace db {

namespace {

constexpr int blockHeaderSize = 6;
constexpr int fieldInfoOld = 0x58; // versions 3.0 and 3.5
constexpr int fieldInfoNew = 0x78; // version 4.0 and later
constexpr int version7 = 0x0c;
constexpr int unencrypted4 = static_cast<int>(0xff00ff00);

struct TypeCode {
    FieldType type;
    quint8 code;
};

const TypeCode typeCodes[] = {
    {FieldType::Alpha, 0x01}, {FieldType::Date, 0x02},      {FieldType::Short, 0x03},   {FieldType::Long, 0x04},
    {FieldType::Money, 0x05}, {FieldType::Number, 0x06},    {FieldType::Logical, 0x09}, {FieldType::Memo, 0x0c},
    {FieldType::Blob, 0x0d},  {FieldType::FmtMemo, 0x0e},   {FieldType::Ole, 0x0f},     {FieldType::Graphic, 0x10},
    {FieldType::Time, 0x14},  {FieldType::Timestamp, 0x15}, {FieldType::AutoInc, 0x16}, {FieldType::BCD, 0x17},
    {FieldType::Bytes, 0x18},
};

// The bytes of the file at offset, read until size bytes or the file's end: how many, -1 on an
// error (errno tells).
qint64 readAt(int fd, char *data, qint64 size, qint64 offset)
{
    qint64 done = 0;
    while (done < size) {
        const ssize_t n = ::pread(fd, data + done, std::size_t(size - done), offset + done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return -1;
        if (n == 0)
            break;
        done += n;
    }
    return done;
}

// The bytes written at offset whole; false on an error (errno tells).
bool writeAt(int fd, const char *data, qint64 size, qint64 offset)
{
    while (size > 0) {
        const ssize_t n = ::pwrite(fd, data, std::size_t(size), offset);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            errno = n < 0 ? errno : EIO;
            return false;
        }
        data += n;
        size -= n;
        offset += n;
    }
    return true;
}

bool typeFromCode(quint8 code, FieldType *type)
{
    for (const TypeCode &t : typeCodes)
        if (t.code == code) {
            *type = t.type;
            return true;
        }
    return false;
}

quint8 codeOf(FieldType type)
{
    for (const TypeCode &t : typeCodes)
        if (t.type == type)
            return t.code;
    return 0;
}

bool isBlobKind(FieldType type) { return !hasReadableValue(type) && type != FieldType::Bytes; }

// The size byte of a field descriptor: the length for alpha and bytes, the decimals for
// BCD, the byte size otherwise.
int descriptorSize(const FieldDef &field) { return field.type == FieldType::BCD ? field.size : fieldByteSize(field); }

bool sizeFits(const FieldDef &field, int sizeByte)
{
    switch (field.type) {
    case FieldType::Alpha:
    case FieldType::Bytes: return sizeByte >= 1;
    case FieldType::BCD: return sizeByte <= 32;
    default:
        if (isBlobKind(field.type))
            return sizeByte >= 10;
        return sizeByte == fieldByteSize(field);
    }
}

quint16 word(const QByteArray &bytes, int offset) { return qFromLittleEndian<quint16>(bytes.constData() + offset); }

qint32 dword(const QByteArray &bytes, int offset) { return qFromLittleEndian<qint32>(bytes.constData() + offset); }

void putWord(QByteArray &bytes, int offset, int value)
{
    qToLittleEndian<quint16>(static_cast<quint16>(value), bytes.data() + offset);
}

void putDword(QByteArray &bytes, int offset, qint32 value) { qToLittleEndian<qint32>(value, bytes.data() + offset); }

int tableNameLength(int version) { return version >= version7 ? 261 : 79; }

// One block of the chain as its header tells: where it starts, how many records it holds and
// the block that follows (0 after the last).
struct ChainBlock {
    qint64 start = 0;
    int records = 0;
    int next = 0;
};

// Reads and checks the header, then the data blocks, of one file. The bytes are the whole file,
// or for a reader that takes the blocks as it goes, the file's start up to the header's end
// with the file's size given.
class Reader {
public:
    Reader(const QString &path, const QByteArray &bytes, qint64 fileSize = -1)
        : m_path(path), m_bytes(bytes), m_fileSize(fileSize < 0 ? bytes.size() : fileSize)
    {
    }

    void readHeader(TableData &data, int &recordSize);
    QVector<qint64> readBlockChain(int recordSize);

    // The block chain taken a block at a time: the records a block can hold, checked against the
    // header's count; then, for each block, where it starts, and what its header (the bytes at
    // its start) says, checked against the records counted before it; at the end, the count.
    int recordsPerBlock(int recordSize) const;
    int firstBlock() const { return m_firstBlock; }
    int recordCount() const { return m_numRecords; }
    int blockSize() const { return m_blockSize; }
    qint64 blockStart(int block, std::vector<bool> &seen) const;
    ChainBlock readBlock(int block, qint64 start, const char *header, int recordSize, qint64 recordsBefore) const;
    void requireCount(qint64 records) const;
    // The file ends at size: it was cut short since it was opened.
    void fileEndsAt(qint64 size) { m_fileSize = std::min(m_fileSize, size); }
    void requireBytes(int block, qint64 end) const;

private:
    [[noreturn]] void fail(const QString &reason) const
    {
        throw DbError(QStringLiteral("Paradox table %1: %2").arg(m_path, reason));
    }
    void readFields(TableData &data, int recordSize);

    QString m_path;
    const QByteArray &m_bytes;
    qint64 m_fileSize;
    int m_version = 0;
    int m_headerSize = 0;
    int m_blockSize = 0;
    int m_numRecords = 0;
    int m_fileBlocks = 0;
    int m_firstBlock = 0;
};

void Reader::readHeader(TableData &data, int &recordSize)
{
    if (m_bytes.size() < fieldInfoOld)
        fail(QStringLiteral("the file is too short to be a Paradox table"));
    const int fileType = static_cast<quint8>(m_bytes[4]);
    if (fileType != 0 && fileType != 2)
        fail(QStringLiteral("not a Paradox data table (file type %1)").arg(fileType));
    m_version = static_cast<quint8>(m_bytes[0x39]);
    if (m_version < 3 || m_version > version7)
        fail(QStringLiteral("unknown Paradox file version %1").arg(m_version));
    const int blockKb = static_cast<quint8>(m_bytes[5]);
    if (!QVector<int>{1, 2, 3, 4, 8, 16, 32}.contains(blockKb))
        fail(QStringLiteral("invalid block size %1 KB").arg(blockKb));
    m_blockSize = blockKb * 1024;
    recordSize = word(m_bytes, 0);
    m_headerSize = word(m_bytes, 2);
    const int infoStart = m_version >= 5 ? fieldInfoNew : fieldInfoOld;
    if (m_headerSize < infoStart || m_headerSize > m_bytes.size())
        fail(QStringLiteral("invalid header size %1").arg(m_headerSize));
    const qint32 encryption = m_version >= 5 ? dword(m_bytes, 0x5c) : dword(m_bytes, 0x25);
    if (encryption != 0 && !(m_version < 5 && encryption == unencrypted4))
        fail(QStringLiteral("the table is password-protected (encrypted) and cannot be read"));
    m_numRecords = dword(m_bytes, 6);
    m_fileBlocks = word(m_bytes, 0x0c);
    m_firstBlock = word(m_bytes, 0x0e);
    if (m_numRecords < 0)
        fail(QStringLiteral("invalid record count %1").arg(m_numRecords));
    if (recordSize < 1 || recordSize > m_blockSize - blockHeaderSize)
        fail(QStringLiteral("invalid record size %1 for blocks of %2 bytes").arg(recordSize).arg(m_blockSize));
    const int codePage = m_version >= 5 ? word(m_bytes, 0x6a) : 0;
    data.codePage = codePage == 0 ? 1252 : codePage;
    if (!isSupportedCodePage(data.codePage))
        fail(QStringLiteral("unsupported code page %1").arg(data.codePage));
    readFields(data, recordSize);
}

void Reader::readFields(TableData &data, int recordSize)
{
    const int count = static_cast<qint16>(word(m_bytes, 0x21));
    const int infoStart = m_version >= 5 ? fieldInfoNew : fieldInfoOld;
    if (count < 1 || infoStart + 2 * count > m_headerSize)
        fail(QStringLiteral("invalid field count %1").arg(count));
    data.keyFieldCount = static_cast<qint16>(word(m_bytes, 0x23));
    if (data.keyFieldCount < 0 || data.keyFieldCount > count)
        fail(QStringLiteral("invalid key field count %1").arg(data.keyFieldCount));
    int total = 0;
    for (int i = 0; i < count; ++i) {
        const auto code = static_cast<quint8>(m_bytes[infoStart + 2 * i]);
        const int sizeByte = static_cast<quint8>(m_bytes[infoStart + 2 * i + 1]);
        FieldDef field;
        if (!typeFromCode(code, &field.type))
            fail(QStringLiteral("field %1 has unknown type 0x%2").arg(i + 1).arg(code, 2, 16, QLatin1Char('0')));
        field.size = sizeByte;
        if (!sizeFits(field, sizeByte))
            fail(QStringLiteral("field %1 (%2) has invalid size %3")
                     .arg(i + 1)
                     .arg(fieldTypeName(field.type))
                     .arg(sizeByte));
        total += fieldByteSize(field);
        data.fields.append(field);
    }
    if (total != recordSize)
        fail(QStringLiteral("record size %1 differs from the sum of the field sizes %2").arg(recordSize).arg(total));
    CodePageText text(data.codePage);
    int pos = infoStart + 2 * count + 4 + 4 * count + tableNameLength(m_version);
    QSet<QString> names;
    for (FieldDef &field : data.fields) {
        const int end = pos < m_headerSize ? m_bytes.indexOf('\0', pos) : -1;
        if (end < 0 || end >= m_headerSize)
            fail(QStringLiteral("the field names run past the header"));
        field.name = text.decode(m_bytes.constData() + pos, end - pos);
        pos = end + 1;
        // SQL could not tell two such fields apart, so no reader takes the table.
        const QString key = fieldNameKey(field.name);
        if (names.contains(key))
            fail(QStringLiteral("field \"%1\" is named twice").arg(field.name));
        names.insert(key);
    }
}

// A file may end inside its last block (tables copied or saved that way are common),
// but never before the end of a block header or of a record the chain holds.
void Reader::requireBytes(int block, qint64 end) const
{
    if (end > m_fileSize)
        fail(QStringLiteral("the file size %1 is too small: block %2 needs the bytes up to %3")
                 .arg(m_fileSize)
                 .arg(block)
                 .arg(end));
}

int Reader::recordsPerBlock(int recordSize) const
{
    const int perBlock = (m_blockSize - blockHeaderSize) / recordSize;
    // Checked before anything is sized by it: a damaged count must not ask for gigabytes.
    if (m_numRecords > qint64(m_fileBlocks) * perBlock)
        fail(QStringLiteral("the header's record count %1 is more than its %2 blocks can hold")
                 .arg(m_numRecords)
                 .arg(m_fileBlocks));
    return perBlock;
}

qint64 Reader::blockStart(int block, std::vector<bool> &seen) const
{
    if (block > m_fileBlocks)
        fail(QStringLiteral("the block chain leaves the file (block %1 of %2)").arg(block).arg(m_fileBlocks));
    if (seen[std::size_t(block)])
        fail(QStringLiteral("the block chain runs in a cycle at block %1").arg(block));
    seen[std::size_t(block)] = true;
    const qint64 start = m_headerSize + qint64(block - 1) * m_blockSize;
    requireBytes(block, start + blockHeaderSize);
    return start;
}

ChainBlock Reader::readBlock(int block, qint64 start, const char *header, int recordSize, qint64 recordsBefore) const
{
    const int perBlock = (m_blockSize - blockHeaderSize) / recordSize;
    const int lastOffset = qFromLittleEndian<qint16>(header + 4);
    if (lastOffset < -recordSize || (lastOffset + recordSize) % recordSize != 0 ||
        (lastOffset + recordSize) / recordSize > perBlock)
        fail(QStringLiteral("block %1 holds an impossible record count").arg(block));
    const int inBlock = (lastOffset + recordSize) / recordSize;
    requireBytes(block, start + blockHeaderSize + qint64(inBlock) * recordSize);
    if (recordsBefore + inBlock > m_numRecords)
        fail(QStringLiteral("the blocks hold more records than the header's %1").arg(m_numRecords));
    return {start, inBlock, qFromLittleEndian<quint16>(header)};
}

void Reader::requireCount(qint64 records) const
{
    if (records != m_numRecords)
        fail(QStringLiteral("the blocks hold %1 records, the header says %2").arg(records).arg(m_numRecords));
}

QVector<qint64> Reader::readBlockChain(int recordSize)
{
    recordsPerBlock(recordSize);
    QVector<qint64> offsets;
    offsets.reserve(m_numRecords);
    std::vector<bool> seen(std::size_t(m_fileBlocks) + 1); // block numbers are 16-bit words
    for (int block = m_firstBlock; block != 0;) {
        const qint64 start = blockStart(block, seen);
        const ChainBlock b = readBlock(block, start, m_bytes.constData() + start, recordSize, offsets.size());
        for (int r = 0; r < b.records; ++r)
            offsets.append(start + blockHeaderSize + qint64(r) * recordSize);
        block = b.next;
    }
    requireCount(offsets.size());
    return offsets;
}

// The file's bytes up to the size it had when opened, into a large buffer, which is much cheaper
// to fill than a byte array for a large file.
void readIntoLargeBuffer(const QString &path, int fd, RawTable &raw)
{
    std::shared_ptr<char> buffer = allocateLargeBuffer(std::size_t(std::max<qint64>(raw.stamp.size, 0)));
    if (!buffer)
        throw DbError(QStringLiteral("Cannot read table %1: out of memory for %2 bytes").arg(path).arg(raw.stamp.size));
    // Fewer bytes when the file was cut short since: the checks of its blocks tell.
    const qint64 filled = readAt(fd, buffer.get(), std::max<qint64>(raw.stamp.size, 0), 0);
    if (filled < 0)
        throw DbError(
            QStringLiteral("Cannot read table %1: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno))));
    raw.bytes = QByteArray::fromRawData(buffer.get(), filled);
    raw.storage = std::move(buffer);
}

void readWholeFile(const QString &path, RawTable &raw)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw DbError(QStringLiteral("Cannot open table %1: %2").arg(path, file.errorString()));
    raw.stamp = FileStamp::ofOpenFile(file.handle());
    if (raw.stamp.size < 0)
        throw DbError(
            QStringLiteral("Cannot read table %1: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno))));
    readIntoLargeBuffer(path, file.handle(), raw);
}

// Where each field lies in a record.
QVector<int> fieldOffsetsOf(const FieldList &fields)
{
    QVector<int> offsets;
    for (int i = 0, offset = 0; i < fields.size(); offset += fieldByteSize(fields[i]), ++i)
        offsets.append(offset);
    return offsets;
}

// Builds a new table file.
class Writer {
public:
    Writer(const QString &path, const TableData &data) : m_path(path), m_data(data), m_text(data.codePage) {}
    // The table's file into file, the header and then a block at a time, so that only one block
    // is held; false when file fails (its errorString() tells why).
    bool write(SafeFile &file);

private:
    [[noreturn]] void fail(const QString &reason) const
    {
        throw DbError(QStringLiteral("Cannot create table %1: %2").arg(m_path, reason));
    }
    void checkFields();
    QByteArray headerBytes(int headerSize, int blockKb, int blocks);
    QByteArray nameBytes();

    QString m_path;
    const TableData &m_data;
    CodePageText m_text;
    int m_recordSize = 0;
};

void Writer::checkFields()
{
    if (m_data.fields.isEmpty() || m_data.fields.size() > 255)
        fail(QStringLiteral("a table has 1 to 255 fields, not %1").arg(m_data.fields.size()));
    if (m_data.keyFieldCount < 0 || m_data.keyFieldCount > m_data.fields.size())
        fail(QStringLiteral("invalid key field count %1").arg(m_data.keyFieldCount));
    if (!isSupportedCodePage(m_data.codePage))
        fail(QStringLiteral("unsupported code page %1").arg(m_data.codePage));
    QSet<QString> names;
    for (const FieldDef &field : m_data.fields) {
        const QString key = fieldNameKey(field.name);
        if (field.name.isEmpty() || names.contains(key))
            fail(QStringLiteral("field name \"%1\" is empty or repeated").arg(field.name));
        names.insert(key);
        const int size = descriptorSize(field);
        if (size > 255 || !sizeFits(field, size))
            fail(QStringLiteral("field %1 (%2) has invalid size %3")
                     .arg(field.name, fieldTypeName(field.type))
                     .arg(field.size));
        m_recordSize += fieldByteSize(field);
    }
}

QByteArray Writer::nameBytes()
{
    QByteArray names(tableNameLength(version7), '\0');
    const QByteArray tableName = m_text.encode(QFileInfo(m_path).completeBaseName()).left(names.size() - 1);
    std::memcpy(names.data(), tableName.constData(), tableName.size());
    for (const FieldDef &field : m_data.fields)
        names += m_text.encode(field.name) + '\0';
    for (int i = 1; i <= m_data.fields.size(); ++i)
        names += char(i & 0xff), names += char(i >> 8);
    names += QByteArrayLiteral("ANSIINTL") + '\0';
    return names;
}

QByteArray Writer::headerBytes(int headerSize, int blockKb, int blocks)
{
    const int count = m_data.fields.size();
    QByteArray h(headerSize, '\0');
    putWord(h, 0x00, m_recordSize);
    putWord(h, 0x02, headerSize);
    h[0x04] = char(m_data.keyFieldCount > 0 ? 0 : 2);
    h[0x05] = char(blockKb);
    putDword(h, 0x06, m_data.records.size());
    putWord(h, 0x0a, blocks);
    putWord(h, 0x0c, blocks);
    putWord(h, 0x0e, blocks > 0 ? 1 : 0);
    putWord(h, 0x10, blocks);
    putWord(h, 0x21, count);
    putWord(h, 0x23, m_data.keyFieldCount);
    putDword(h, 0x25, unencrypted4);
    h[0x29] = char(0x62);
    h[0x39] = char(version7);
    putWord(h, 0x3a, blocks);
    putWord(h, 0x58, 0x0100 | version7);
    putWord(h, 0x5a, 0x0100 | version7);
    putWord(h, 0x64, count + 1);
    putWord(h, 0x6a, m_data.codePage);
    for (int i = 0; i < count; ++i) {
        h[fieldInfoNew + 2 * i] = char(codeOf(m_data.fields[i].type));
        h[fieldInfoNew + 2 * i + 1] = char(descriptorSize(m_data.fields[i]));
    }
    const QByteArray names = nameBytes();
    std::memcpy(h.data() + fieldInfoNew + 6 * count + 4, names.constData(), names.size());
    return h;
}

bool Writer::write(SafeFile &file)
{
    checkFields();
    const int count = m_data.fields.size();
    const int namesEnd = fieldInfoNew + 6 * count + 4 + nameBytes().size();
    const int headerSize = (namesEnd + 0x7ff) / 0x800 * 0x800;
    if (headerSize > 0xf800)
        fail(QStringLiteral("the field names do not fit in a header"));
    int blockKb = 2;
    while (blockKb < 32 &&
           (m_recordSize > blockKb * 1024 - blockHeaderSize ||
            qint64(m_data.records.size()) / ((blockKb * 1024 - blockHeaderSize) / m_recordSize) >= 0xffff))
        blockKb *= 2;
    const int blockSize = blockKb * 1024;
    if (m_recordSize > blockSize - blockHeaderSize)
        fail(QStringLiteral("records of %1 bytes are too long").arg(m_recordSize));
    const int perBlock = (blockSize - blockHeaderSize) / m_recordSize;
    const qint64 blocks = (m_data.records.size() + perBlock - 1) / perBlock;
    if (blocks > 0xffff)
        fail(QStringLiteral("too many records (%1)").arg(m_data.records.size()));
    if (!file.write(headerBytes(headerSize, blockKb, static_cast<int>(blocks))))
        return false;
    const QVector<int> fieldOffsets = fieldOffsetsOf(m_data.fields);
    const QString tableName = QFileInfo(m_path).fileName();
    const QVariant blank; // of a record shorter than the fields
    QByteArray block;
    for (int b = 0; b < blocks; ++b) {
        const int first = b * perBlock;
        const int inBlock = std::min<int>(perBlock, m_data.records.size() - first);
        block.fill('\0', blockSize);
        putWord(block, 0, b + 1 < blocks ? b + 2 : 0);
        putWord(block, 2, b);
        putWord(block, 4, (inBlock - 1) * m_recordSize);
        for (int r = 0; r < inBlock; ++r) {
            const QVector<QVariant> &record = m_data.records[first + r];
            char *out = block.data() + blockHeaderSize + qint64(r) * m_recordSize;
            for (int f = 0; f < count; ++f)
                encodeValue(m_data.fields[f], f < record.size() ? record.at(f) : blank, out + fieldOffsets[f], m_text,
                            tableName);
        }
        if (!file.write(block))
            return false;
    }
    return true;
}

} // namespace

namespace {
FileStamp stampOf(const struct stat &st)
{
    const auto nanoseconds = [](const timespec &t) { return qint64(t.tv_sec) * 1000000000 + t.tv_nsec; };
    return {qint64(st.st_size), quint64(st.st_ino), nanoseconds(st.st_mtim), nanoseconds(st.st_ctim)};
}
} // namespace

FileStamp FileStamp::of(const QString &path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? stampOf(st) : FileStamp();
}

FileStamp FileStamp::ofOpenFile(int fd)
{
    struct stat st {};
    return ::fstat(fd, &st) == 0 ? stampOf(st) : FileStamp();
}

TableData readParadoxTable(const QString &path) { return ParadoxFile::load(path).data(); }

void writeParadoxTable(const QString &path, const TableData &data, SafeFile::Sync sync)
{
    SafeFile file(path);
    file.setSync(sync);
    if (!file.open() || !Writer(path, data).write(file) || !file.commit())
        throw DbError(QStringLiteral("Cannot write table %1: %2").arg(path, file.errorString()));
}

RawTable readRawParadoxTable(const QString &path)
{
    RawTable raw;
    readWholeFile(path, raw);
    Reader reader(path, raw.bytes);
    reader.readHeader(raw.layout, raw.recordSize);
    raw.recordOffsets = reader.readBlockChain(raw.recordSize);
    raw.fieldOffsets = fieldOffsetsOf(raw.layout.fields);
    return raw;
}

// The window: a few blocks' worth of the file, read again at each block of the chain that lies
// outside it. Chains in file order read the file once, front to back.
struct RawRecordScan::State {
    State(const QString &path, QFile &file, qint64 fileSize)
        : header(file.read(std::min<qint64>(fileSize, 65536))), reader(path, header, fileSize)
    {
    }
    QByteArray header; // the file's start, for the reader's header checks
    Reader reader;
    std::vector<bool> seen;
    std::shared_ptr<char> window;
    qint64 windowSize = 0;
    qint64 windowStart = 0;
    qint64 windowFilled = 0; // bytes of the window read
    int block = 0;
    qint64 records = 0; // of the blocks gone through
};

RawRecordScan::RawRecordScan(const QString &path) : m_path(path), m_file(std::make_unique<QFile>(path))
{
    if (!m_file->open(QIODevice::ReadOnly))
        throw DbError(QStringLiteral("Cannot open table %1: %2").arg(path, m_file->errorString()));
    m_stamp = FileStamp::ofOpenFile(m_file->handle());
    if (m_stamp.size < 0)
        throw DbError(
            QStringLiteral("Cannot read table %1: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno))));
    m_state = std::make_unique<State>(path, *m_file, m_stamp.size);
    m_state->reader.readHeader(m_layout, m_recordSize);
    m_recordsPerBlock = m_state->reader.recordsPerBlock(m_recordSize);
    m_fieldOffsets = fieldOffsetsOf(m_layout.fields);
    m_state->seen.resize(std::size_t(std::numeric_limits<quint16>::max()) + 1);
    m_state->block = m_state->reader.firstBlock();
    // A file smaller than the window is read into memory of its own size.
    m_state->windowSize = std::max<qint64>(std::min(WindowBytes, m_stamp.size), m_state->reader.blockSize());
    m_state->window = allocateLargeBuffer(std::size_t(m_state->windowSize));
    if (!m_state->window)
        throw DbError(QStringLiteral("Cannot read table %1: out of memory").arg(path));
}

RawRecordScan::~RawRecordScan() = default;

int RawRecordScan::recordCount() const { return m_state->reader.recordCount(); }

// The window filled from the block at start on, unless it holds the bytes up to end already.
void RawRecordScan::fillWindow(qint64 start, qint64 end)
{
    State &s = *m_state;
    if (start >= s.windowStart && end <= s.windowStart + s.windowFilled)
        return;
    s.windowStart = start;
    s.windowFilled = readAt(m_file->handle(), s.window.get(), s.windowSize, start);
    if (s.windowFilled < 0)
        throw DbError(
            QStringLiteral("Cannot read table %1: %2").arg(m_path, QString::fromLocal8Bit(std::strerror(errno))));
    if (s.windowFilled < s.windowSize)
        s.reader.fileEndsAt(start + s.windowFilled); // the checks of the block tell
}

bool RawRecordScan::next(const char *&records, int &count)
{
    State &s = *m_state;
    if (s.block == 0) {
        s.reader.requireCount(s.records);
        return false;
    }
    const qint64 start = s.reader.blockStart(s.block, s.seen);
    fillWindow(start, start + s.reader.blockSize());
    s.reader.requireBytes(s.block, start + blockHeaderSize);
    const char *header = s.window.get() + (start - s.windowStart);
    const ChainBlock b = s.reader.readBlock(s.block, start, header, m_recordSize, s.records);
    records = header + blockHeaderSize;
    count = b.records;
    s.records += b.records;
    s.block = b.next;
    return true;
}

RawBytesRelease::RawBytesRelease(RawTable &raw)
    : m_raw(raw),
      m_on(raw.storage.use_count() == 1 && std::is_sorted(raw.recordOffsets.cbegin(), raw.recordOffsets.cend()))
{
}

void RawBytesRelease::passed(int row)
{
    if (m_on)
        releaseLargeBufferFront(m_raw.storage.get(), std::size_t(m_raw.bytes.size()),
                                std::size_t(m_raw.recordOffsets[row]));
}

char *RawTable::writableBytes()
{
    if (storage.use_count() > 1) {
        std::shared_ptr<char> own = allocateLargeBuffer(std::size_t(bytes.size()));
        if (!own)
            throw std::bad_alloc();
        std::memcpy(own.get(), bytes.constData(), std::size_t(bytes.size()));
        bytes = QByteArray::fromRawData(own.get(), bytes.size());
        storage = std::move(own);
    }
    return storage.get();
}

ParadoxFile ParadoxFile::loadUndecoded(const QString &path)
{
    ParadoxFile file;
    file.m_path = path;
    file.m_raw = readRawParadoxTable(path);
    file.m_data = file.m_raw.layout;
    return file;
}

ParadoxFile ParadoxFile::load(const QString &path)
{
    ParadoxFile file = loadUndecoded(path);
    file.m_decoded = true;
    CodePageText text(file.m_data.codePage);
    const FieldList &fields = file.m_data.fields;
    const int records = int(file.m_raw.recordOffsets.size());
    file.m_data.records.reserve(records);
    for (int row = 0; row < records; ++row) {
        QVector<QVariant> values(fields.size());
        for (int f = 0; f < fields.size(); ++f)
            values[f] = decodeValue(fields[f], file.m_raw.field(row, f), text);
        file.m_data.records.append(values);
    }
    return file;
}

int ParadoxFile::RecordUpdates::addValue(int field, const QVariant &value)
{
    m_values.append({field, value});
    return int(m_values.size()) - 1;
}

void ParadoxFile::RecordUpdates::addRecord(int row) { m_updates.append({row, int(m_sets.size())}); }

void ParadoxFile::RecordUpdates::reserve(int records, int sets)
{
    m_updates.reserve(records);
    m_sets.reserve(sets);
}

void ParadoxFile::RecordUpdates::set(int value)
{
    Q_ASSERT(!m_updates.isEmpty());
    m_sets.append(value);
}

// Writes the updates of records that lie within one span of the file at a time, all of them
// or none: every span is read and checked before the first one is written.
class ParadoxFile::Updater {
public:
    Updater(ParadoxFile &table, const RecordUpdates &updates)
        : m_table(table), m_updates(updates), m_tableName(QFileInfo(table.m_path).fileName()),
          m_text(table.m_data.codePage), m_file(table.m_path), m_encoded(updates.m_values.size()),
          m_pendingInSlot(maxSpan / table.m_raw.recordSize + 1, -1), m_nextUpdate(updates.m_updates.size(), -1),
          m_pendingRows(std::size_t(table.recordCount())), m_span(std::size_t(maxSpan))
    {
        m_pending.reserve(updates.m_updates.size());
        if (!m_file.open(QIODevice::ReadWrite | QIODevice::Unbuffered))
            throw DbError(
                QStringLiteral("Cannot open table %1 for update: %2").arg(table.m_path, m_file.errorString()));
    }

    // The updates before end up to the first whose values do not all fit their fields: the
    // error of that one goes into problem, unless an earlier fault put one there.
    int encodable(int end, std::optional<DbError> &problem);
    // The updates before end, each record's bytes read and written once: in file order when
    // no record comes twice, else in the order given.
    void addInFileOrder(int end);
    void flush();
    void sync();

private:
    // A record to be written, with the updates added for it (a list through m_nextUpdate).
    struct Pending {
        int row;
        int firstUpdate;
        int lastUpdate;
    };
    // A stretch of the file of at most maxSpan bytes and the pending records within it.
    struct Span {
        qint64 start;
        qint64 end;
        int first; // its records in m_pending, from first up to end
        int last;
    };
    static constexpr qint64 maxSpan = 32 * 1024; // the largest block

    [[noreturn]] void failWrite(int error) const
    {
        throw DbError(QStringLiteral("Cannot update table %1: %2").arg(m_table.m_path, qt_error_string(error)));
    }
    const QByteArray &encoded(int value);
    void add(int update); // by its place in the updates
    int slotOf(qint64 offset) const { return int(offset / m_table.m_raw.recordSize % m_pendingInSlot.size()); }
    qint64 offsetOf(const Pending &record) const { return m_table.m_raw.recordOffsets[record.row]; }
    Pending *findPending(qint64 offset);
    Pending &pendingFor(int row);
    void closeSpan();
    qint64 readSpan(const Span &span);
    bool unchangedInFile(const Pending &record, const Span &span, qint64 readSize) const;
    int changedRow();
    void writeSpans();
    void apply(const Pending &record, char *bytes) const;
    void keep(const Pending &record);
    void clear();

    ParadoxFile &m_table;
    const RecordUpdates &m_updates;
    QString m_tableName; // for the messages of values that do not fit
    CodePageText m_text;
    QFile m_file;
    QVector<QByteArray> m_encoded; // each value in its field's bytes, null until first written
    QVector<Pending> m_pending;    // in the order first changed
    // Positions in m_pending by slotOf(offset). The records of a span do not overlap and lie
    // within maxSpan bytes, so their offsets in record sizes differ by less than the slots:
    // each has a slot of its own. Slots of earlier spans are left as they are.
    QVector<int> m_pendingInSlot;
    QVector<int> m_nextUpdate;       // of each update, the next added for the same record; -1 for none
    QVector<Span> m_spans;           // the spans closed so far, not written yet
    WriteBack m_writeBack;           // of the spans written
    std::vector<bool> m_pendingRows; // by row
    std::vector<char> m_span;        // one span as read from the file
    std::vector<char> m_old;         // one record before its update, for the decoded values
    int m_spanFirst = 0;             // the open span's first record in m_pending
    qint64 m_spanStart = 0;
    qint64 m_spanEnd = 0;
};

const QByteArray &ParadoxFile::Updater::encoded(int value)
{
    QByteArray &bytes = m_encoded[value];
    if (bytes.isNull()) {
        const RecordUpdates::Value &given = m_updates.m_values.at(value);
        const FieldDef &field = m_table.m_data.fields.at(given.field);
        QByteArray converted(fieldByteSize(field), '\0');
        encodeValue(field, given.value, converted.data(), m_text, m_tableName);
        bytes = converted;
    }
    return bytes;
}

ParadoxFile::Updater::Pending *ParadoxFile::Updater::findPending(qint64 offset)
{
    const int at = m_pendingInSlot[slotOf(offset)];
    return at >= m_spanFirst && at < m_pending.size() && offsetOf(m_pending[at]) == offset ? &m_pending[at] : nullptr;
}

void ParadoxFile::Updater::closeSpan()
{
    if (m_pending.size() > m_spanFirst)
        m_spans.append({m_spanStart, m_spanEnd, m_spanFirst, int(m_pending.size())});
    m_spanFirst = int(m_pending.size());
}

// The record to be written; a new one when it is new to the span.
ParadoxFile::Updater::Pending &ParadoxFile::Updater::pendingFor(int row)
{
    const RawTable &raw = m_table.m_raw;
    const qint64 offset = raw.recordOffsets[row];
    if (Pending *found = findPending(offset))
        return *found;
    if (m_pendingRows[std::size_t(row)]) { // changed again past its span: what is pending is written first
        flush();
        return pendingFor(row);
    }
    const bool newSpan = m_pending.size() == m_spanFirst;
    const qint64 start = newSpan ? offset : std::min(m_spanStart, offset);
    const qint64 end = newSpan ? offset + raw.recordSize : std::max(m_spanEnd, offset + raw.recordSize);
    if (end - start > maxSpan) {
        closeSpan();
        return pendingFor(row);
    }
    m_spanStart = start;
    m_spanEnd = end;
    m_pendingRows[std::size_t(row)] = true;
    m_pendingInSlot[slotOf(offset)] = int(m_pending.size());
    m_pending.append({row, -1, -1});
    return m_pending.last();
}

int ParadoxFile::Updater::encodable(int end, std::optional<DbError> &problem)
{
    const QVector<RecordUpdates::Update> &updates = m_updates.m_updates;
    for (int update = 0; update < end; ++update) {
        const int last = update + 1 < updates.size() ? updates[update + 1].firstSet : int(m_updates.m_sets.size());
        try {
            for (int set = updates[update].firstSet; set < last; ++set)
                encoded(m_updates.m_sets[set]);
        } catch (const DbError &e) {
            problem = e;
            return update;
        }
    }
    return end;
}

void ParadoxFile::Updater::addInFileOrder(int end)
{
    const QVector<RecordUpdates::Update> &updates = m_updates.m_updates;
    const QVector<qint64> &offsets = m_table.m_raw.recordOffsets;
    // Each record's update by its row; a record changed twice keeps the order given.
    std::vector<int> updateOfRow(std::size_t(offsets.size()), -1);
    for (int update = 0; update < end; ++update) {
        int &slot = updateOfRow[std::size_t(updates[update].row)];
        if (slot >= 0) {
            for (int each = 0; each < end; ++each)
                add(each);
            return;
        }
        slot = update;
    }
    if (std::is_sorted(offsets.cbegin(), offsets.cend())) { // the rows lie in file order, as they mostly do
        for (int update : updateOfRow)
            if (update >= 0)
                add(update);
        return;
    }
    // Each update's record offset beside it, sorted together: the sort reads no other memory.
    std::vector<std::pair<qint64, int>> order;
    order.reserve(std::size_t(end));
    for (int update = 0; update < end; ++update)
        order.push_back({offsets[updates[update].row], update});
    std::sort(order.begin(), order.end());
    for (const auto &update : order)
        add(update.second);
}

// The update goes with its record, after those added for it before; its values were all
// converted before (encodable).
void ParadoxFile::Updater::add(int update)
{
    Pending &record = pendingFor(m_updates.m_updates[update].row);
    (record.firstUpdate < 0 ? record.firstUpdate : m_nextUpdate[record.lastUpdate]) = update;
    record.lastUpdate = update;
}

// The record's updates, in the order added, written into its bytes.
void ParadoxFile::Updater::apply(const Pending &record, char *bytes) const
{
    const QVector<RecordUpdates::Update> &updates = m_updates.m_updates;
    for (int update = record.firstUpdate; update >= 0; update = m_nextUpdate[update]) {
        const int end = update + 1 < updates.size() ? updates[update + 1].firstSet : int(m_updates.m_sets.size());
        for (int set = updates[update].firstSet; set < end; ++set) {
            const int value = m_updates.m_sets[set];
            const QByteArray &converted = m_encoded[value];
            std::memcpy(bytes + m_table.m_raw.fieldOffsets[m_updates.m_values[value].field], converted.constData(),
                        converted.size());
        }
    }
}

// The span's bytes as the file holds them now, in m_span; how many there were.
qint64 ParadoxFile::Updater::readSpan(const Span &span)
{
    const qint64 got = readAt(m_file.handle(), m_span.data(), span.end - span.start, span.start);
    if (got < 0)
        failWrite(errno);
    return got;
}

// Whether the span read still holds the record as we last read or wrote it.
bool ParadoxFile::Updater::unchangedInFile(const Pending &record, const Span &span, qint64 readSize) const
{
    const RawTable &raw = m_table.m_raw;
    const qint64 at = offsetOf(record) - span.start;
    return at + raw.recordSize <= readSize &&
           std::memcmp(m_span.data() + at, raw.bytes.constData() + offsetOf(record), raw.recordSize) == 0;
}

// Reads every span and checks each record against what we read before; the first record that
// another program changed, or -1.
int ParadoxFile::Updater::changedRow()
{
    for (const Span &span : qAsConst(m_spans)) {
        const qint64 got = readSpan(span);
        for (int p = span.first; p < span.last; ++p)
            if (!unchangedInFile(m_pending[p], span, got))
                return m_pending[p].row;
    }
    return -1;
}

// Each span read again and written with every pending record that lies within it, whichever
// span it came with: spans of records out of file order may overlap, and a record written
// already takes its updates again unchanged.
void ParadoxFile::Updater::writeSpans()
{
    QVector<int> byOffset(m_pending.size());
    std::iota(byOffset.begin(), byOffset.end(), 0);
    const auto before = [this](int a, int b) { return offsetOf(m_pending[a]) < offsetOf(m_pending[b]); };
    if (!std::is_sorted(byOffset.cbegin(), byOffset.cend(), before)) // records added in file order already are
        std::sort(byOffset.begin(), byOffset.end(), before);
    const qint64 recordSize = m_table.m_raw.recordSize;
    for (const Span &span : qAsConst(m_spans)) {
        const qint64 size = readSpan(span);
        auto p = std::lower_bound(byOffset.cbegin(), byOffset.cend(), span.start,
                                  [this](int at, qint64 offset) { return offsetOf(m_pending[at]) < offset; });
        for (; p != byOffset.cend() && offsetOf(m_pending[*p]) + recordSize <= span.start + size; ++p)
            apply(m_pending[*p], m_span.data() + (offsetOf(m_pending[*p]) - span.start));
        if (!writeAt(m_file.handle(), m_span.data(), size, span.start))
            failWrite(errno);
        m_writeBack.wrote(m_file.handle(), span.start, span.start + size);
    }
}

// The record is in the file now: the bytes and values in memory follow.
void ParadoxFile::Updater::keep(const Pending &record)
{
    RawTable &raw = m_table.m_raw;
    char *bytes = raw.writableBytes() + offsetOf(record);
    if (!m_table.m_decoded) {
        apply(record, bytes);
        return;
    }
    m_old.assign(bytes, bytes + raw.recordSize);
    apply(record, bytes);
    const FieldList &fields = m_table.m_data.fields;
    QVector<QVariant> &values = m_table.m_data.records[record.row];
    for (int f = 0; f < fields.size(); ++f) {
        const int at = raw.fieldOffsets[f];
        if (std::memcmp(m_old.data() + at, bytes + at, fieldByteSize(fields[f])) != 0)
            values[f] = decodeValue(fields[f], bytes + at, m_text);
    }
}

// The pending records written together: none of them when another program changed one. The
// spans are read twice (checked, then written) through one span's memory, not held together.
void ParadoxFile::Updater::flush()
{
    closeSpan();
    if (const int row = changedRow(); row >= 0) {
        clear();
        throw DbError(QStringLiteral("Table %1: record %2 was changed by another program; no record was updated")
                          .arg(m_table.m_path)
                          .arg(row + 1));
    }
    writeSpans();
    for (const Pending &record : qAsConst(m_pending))
        keep(record);
    clear();
}

// The written records on disk before the caller records that they were written.
void ParadoxFile::Updater::sync()
{
    if (::fsync(m_file.handle()) != 0)
        throw DbError(QStringLiteral("Cannot update table %1: %2").arg(m_table.m_path, qt_error_string(errno)));
}

void ParadoxFile::Updater::clear()
{
    for (const Pending &record : qAsConst(m_pending))
        m_pendingRows[std::size_t(record.row)] = false;
    m_pending.clear();
    m_spans.clear();
    m_spanFirst = 0;
}

QHash<qint64, QVector<int>> ParadoxFile::recordsByNumber(int field) const
{
    QHash<qint64, QVector<int>> records;
    const FieldDef &def = m_data.fields.at(field);
    for (int row = 0; row < m_raw.recordOffsets.size(); ++row) {
        const RawValue value = rawValue(def, m_raw.field(row, field));
        if (value.kind == RawValue::Kind::Integer)
            records[value.integer].append(row);
        else if (value.kind == RawValue::Kind::Real && std::trunc(value.real) == value.real &&
                 std::abs(value.real) < 9e18) // whole and within qint64 (not infinite, not NaN)
            records[qint64(value.real)].append(row);
    }
    return records;
}

void ParadoxFile::updateRecords(const RecordUpdates &updates)
{
    QSet<int> fields;
    for (const RecordUpdates::Value &value : updates.m_values)
        fields.insert(value.field);
    for (int field : qAsConst(fields))
        ++m_fieldChangeCounts[field];
    const QVector<RecordUpdates::Update> &list = updates.m_updates;
    const auto missing = std::find_if(list.cbegin(), list.cend(), [this](const RecordUpdates::Update &update) {
        return update.row < 0 || update.row >= m_raw.recordOffsets.size();
    });
    std::optional<DbError> problem;
    if (missing != list.cend())
        problem = DbError(QStringLiteral("Table %1 has no record %2").arg(m_path).arg(missing->row + 1));
    if (missing != list.cbegin()) {
        Updater updater(*this, updates);
        updater.addInFileOrder(updater.encodable(int(missing - list.cbegin()), problem));
        updater.flush();
        updater.sync();
    }
    if (problem)
        throw *problem;
}

void ParadoxFile::updateRecords(const QVector<RecordUpdate> &updates)
{
    RecordUpdates compact;
    for (const RecordUpdate &update : updates) {
        compact.addRecord(update.row);
        for (auto change = update.changes.cbegin(); change != update.changes.cend(); ++change)
            compact.set(compact.addValue(change.key(), change.value()));
    }
    updateRecords(compact);
}

} // namespace db
