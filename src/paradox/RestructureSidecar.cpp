/*
 * Writes and reads the JSON file beside a table that holds its validity checks and referential
 * rules. restructureSidecarJson turns each check and rule into an object, storing check values as
 * Base64 and storing with each check the name its field number pointed to. readRestructureSidecar
 * reverses this and keeps only checks whose number still names a field of that name. Both take the
 * table's current field list, which is what ties a stored number to a name.
 */
#include "paradox/RestructureSidecar.h"

#include "paradox/DbError.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace db {

namespace {

QJsonArray intArray(const QVector<int> &values)
{
    QJsonArray array;
    for (int value : values)
        array.append(value);
    return array;
}

QVector<int> intVector(const QJsonValue &value)
{
    QVector<int> result;
    // A value that is not an array gives an empty vector; non-integer items read as 0.
    for (const QJsonValue &item : value.toArray())
        result.append(item.toInt());
    return result;
}

QJsonObject valueObject(const CheckValue &value)
{
    // JSON holds no raw bytes, so all CheckValueSize bytes, trailing zeros included, are written
    // as Base64 text.
    return {{"presence", int(value.presence)}, {"value", QString::fromLatin1(value.value.toBase64())}};
}

CheckValue checkValue(const QJsonObject &object)
{
    CheckValue value;
    const int presence = object.value("presence").toInt();
    // A presence code outside None..Now leaves the default None, so an unknown code reads as no
    // value.
    if (presence >= int(ValuePresence::None) && presence <= int(ValuePresence::Now))
        value.presence = ValuePresence(presence);
    const QByteArray bytes = QByteArray::fromBase64(object.value("value").toString().toLatin1());
    // Decoded bytes overwrite the start of the zero-filled buffer, at most CheckValueSize of them;
    // a shorter value leaves the rest zero and a longer one is cut, so the buffer keeps its fixed
    // size.
    value.value.replace(0, qMin(bytes.size(), qsizetype(CheckValueSize)), bytes.left(CheckValueSize));
    return value;
}

QJsonObject valCheckObject(const ValCheckEntry &check, const FieldList &fields)
{
    // fieldName is what checkStillFits compares against on reading; a number outside the list gets
    // the default entry from value(), so an empty name.
    return {{"field", check.fieldNumber},
            {"fieldName", fields.value(check.fieldNumber - 1).name},
            {"required", check.required},
            {"minimum", valueObject(check.minimum)},
            {"maximum", valueObject(check.maximum)},
            {"default", valueObject(check.defaultValue)},
            {"picture", check.picture},
            {"lookupType", check.lookupType},
            {"lookupPath", check.lookupPath}};
}

ValCheckEntry valCheck(const QJsonObject &object)
{
    ValCheckEntry check;
    // Missing keys read as 0, false or empty text.
    check.fieldNumber = object.value("field").toInt();
    check.required = object.value("required").toBool();
    check.minimum = checkValue(object.value("minimum").toObject());
    check.maximum = checkValue(object.value("maximum").toObject());
    check.defaultValue = checkValue(object.value("default").toObject());
    check.picture = object.value("picture").toString();
    check.lookupType = object.value("lookupType").toInt();
    check.lookupPath = object.value("lookupPath").toString();
    return check;
}

QJsonObject refIntObject(const RefIntEntry &rule)
{
    return {{"name", rule.name},
            {"kind", rule.kind},
            {"masterTable", rule.masterTableName},
            {"modifyRule", rule.modifyRule},
            {"deleteRule", rule.deleteRule},
            {"linkedFields", rule.linkedFieldCount},
            {"fields", intArray(rule.fields)},
            {"masterFields", intArray(rule.masterFields)}};
}

RefIntEntry refInt(const QJsonObject &object)
{
    RefIntEntry rule;
    rule.name = object.value("name").toString();
    rule.kind = object.value("kind").toInt();
    rule.masterTableName = object.value("masterTable").toString();
    rule.modifyRule = object.value("modifyRule").toInt();
    rule.deleteRule = object.value("deleteRule").toInt();
    rule.linkedFieldCount = object.value("linkedFields").toInt();
    rule.fields = intVector(object.value("fields"));
    rule.masterFields = intVector(object.value("masterFields"));
    return rule;
}

bool checkStillFits(const QJsonObject &object, const FieldList &fields)
{
    const int number = object.value("field").toInt();
    // A check fits when its number lies in 1..size and that field's name matches the stored one,
    // ignoring case; a check stored for field 3 "Price" is dropped once field 3 is "Cost".
    return number >= 1 && number <= fields.size() &&
           fields.at(number - 1).name.compare(object.value("fieldName").toString(), Qt::CaseInsensitive) == 0;
}

} // namespace

QString restructureSidecarPath(const QString &tablePath)
{
    const QFileInfo info(tablePath);
    // For "/data/Orders.db" this gives "/data/Orders.rsx"; completeBaseName keeps inner dots, so
    // "a.b.db" gives "a.b.rsx".
    return info.path() + QLatin1Char('/') + info.completeBaseName() + QStringLiteral(".rsx");
}

SidecarContent readRestructureSidecar(const QString &tablePath, const FieldList &fields)
{
    const QString path = restructureSidecarPath(tablePath);
    QFile file(path);
    // No file is not an error: it yields empty content.
    if (!file.exists())
        return {};
    if (!file.open(QIODevice::ReadOnly))
        throw DbError(QStringLiteral("Cannot read %1: %2").arg(path, file.errorString()));
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    // Unparsable text and a top level that is not an object both throw, naming the file.
    if (!document.isObject())
        throw DbError(QStringLiteral("%1 is not a table check file: %2").arg(path, error.errorString()));
    SidecarContent content;
    for (const QJsonValue &item : document.object().value("valChecks").toArray()) {
        if (checkStillFits(item.toObject(), fields))
            content.valChecks.append(valCheck(item.toObject()));
    }
    // Referential rules are kept as stored; only checks are filtered against the fields.
    for (const QJsonValue &item : document.object().value("refInts").toArray())
        content.refInts.append(refInt(item.toObject()));
    return content;
}

QByteArray restructureSidecarJson(const SidecarContent &content, const FieldList &fields)
{
    QJsonArray checks;
    for (const ValCheckEntry &check : content.valChecks)
        checks.append(valCheckObject(check, fields));
    QJsonArray rules;
    for (const RefIntEntry &rule : content.refInts)
        rules.append(refIntObject(rule));
    return QJsonDocument(QJsonObject{{"valChecks", checks}, {"refInts", rules}}).toJson();
}

} // namespace db
