/*
 * Sorts Paradox field types into integer and numeric kinds, gives each type a name for messages,
 * and builds the key by which field names are compared regardless of ASCII case.
 */
#include "paradox/FieldType.h"

namespace db {

bool isIntegerType(FieldType type)
{
    return type == FieldType::Short || type == FieldType::Long || type == FieldType::AutoInc;
}

bool isNumeric(FieldType type)
{
    // Money and BCD count as numeric but not as integer.
    return isIntegerType(type) || type == FieldType::Number || type == FieldType::Money || type == FieldType::BCD;
}

QString fieldTypeName(FieldType type)
{
    switch (type) {
    case FieldType::Alpha: return QStringLiteral("alpha");
    case FieldType::Date: return QStringLiteral("date");
    case FieldType::Short: return QStringLiteral("short");
    case FieldType::Long: return QStringLiteral("long");
    case FieldType::Money: return QStringLiteral("money");
    case FieldType::Number: return QStringLiteral("number");
    case FieldType::Logical: return QStringLiteral("logical");
    case FieldType::Memo: return QStringLiteral("memo");
    case FieldType::Blob: return QStringLiteral("blob");
    case FieldType::FmtMemo: return QStringLiteral("formatted memo");
    case FieldType::Ole: return QStringLiteral("OLE");
    case FieldType::Graphic: return QStringLiteral("graphic");
    case FieldType::Time: return QStringLiteral("time");
    case FieldType::Timestamp: return QStringLiteral("timestamp");
    case FieldType::AutoInc: return QStringLiteral("autoincrement");
    case FieldType::BCD: return QStringLiteral("BCD");
    case FieldType::Bytes: return QStringLiteral("bytes");
    }
    // This is reached only by a value outside the enumerators, since each enumerator returns
    // inside the switch.
    return QStringLiteral("unknown");
}

QString fieldNameKey(const QString &name)
{
    QString key = name;
    // Only A..Z are lowered, by adding 32, so "Name" and "NAME" share the key "name", while "É"
    // and "é" keep different keys.
    for (QChar &c : key)
        if (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
            c = QChar(c.unicode() + ('a' - 'A'));
    return key;
}

} // namespace db
