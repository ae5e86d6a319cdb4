#include "export/ExportTableRows.h"

#include "export/ExportRun.h"
#include "paradox/DbError.h"
#include "paradox/ParadoxValue.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

const int JobFieldLength = 40;

// The field of tmpCrew.db of the name; DbError naming it when there is none.
int exportField(const db::FieldList &fields, const QString &name)
{
    for (int f = 0; f < fields.size(); ++f)
        if (fields.at(f).name.compare(name, Qt::CaseInsensitive) == 0)
            return f;
    throw db::DbError(QStringLiteral("Table %1 has no field %2").arg(ExportRun::tableName(), name));
}

db::FieldList withJobFields(db::FieldList fields)
{
    const QStringList jobFields = {QStringLiteral("JOB"), QStringLiteral("JOB_DESC")};
    for (int position = 0; position < jobFields.size() && position < fields.size(); ++position)
        fields[position] = {jobFields.at(position), db::FieldType::Alpha, JobFieldLength};
    return fields;
}

// The value a field gives back once it holds it: cut to the field's size, in its code page.
QVariant storedValue(const db::FieldDef &field, const QVariant &value, db::CodePageText &text)
{
    QByteArray bytes(db::fieldByteSize(field), '\0');
    db::encodeValue(field, value, bytes.data(), text, ExportRun::tableName());
    return db::decodeValue(field, bytes.constData(), text);
}

// ASCII without zeros; one pass without branches, which the compiler turns into vector instructions.
bool plainAscii(QStringView text)
{
    const char16_t *units = text.utf16();
    char16_t all = 0;
    unsigned char zero = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        all |= units[i];
        zero |= (unsigned char)(units[i] == 0);
    }
    return all < 0x80 && zero == 0;
}

// A value a field gives back as it is, so that it needs no round trip, as most values are:
// text in an alpha field that is ASCII without zeros, in a code page that keeps ASCII, no
// longer than the field; a finite number but zero (whose sign the field drops) in a number
// field; an integer in an integer field's range.
bool storedAsItIs(const db::FieldDef &field, const QVariant &value, const db::CodePageText &text)
{
    switch (field.type) {
    case db::FieldType::Alpha: {
        const QString *string = text.keepsAscii() ? db::heldText(value) : nullptr;
        return string && !string->isEmpty() && string->size() <= field.size && plainAscii(*string);
    }
    case db::FieldType::Number:
    case db::FieldType::Money:
        return value.typeId() == QMetaType::Double && std::isfinite(qvariant_cast<double>(value)) &&
               qvariant_cast<double>(value) != 0;
    case db::FieldType::Short: return value.typeId() == QMetaType::Int && std::abs(qvariant_cast<int>(value)) <= 32767;
    case db::FieldType::Long: return value.typeId() == QMetaType::Int && qvariant_cast<int>(value) != INT_MIN;
    default: return false;
    }
}

QVariant stored(const db::FieldDef &field, const QVariant &value, db::CodePageText &text)
{
    return storedAsItIs(field, value, text) ? value : storedValue(field, value, text);
}

} // namespace

ExportTableRows::ExportTableRows(db::FieldList groupedFields, int codePage, const QString &jobNumber,
                                 const QString &description)
    : m_fields(withJobFields(std::move(groupedFields))), m_text(codePage), m_job(jobNumber.left(JobFieldLength)),
      m_description(description.left(JobFieldLength)), m_code(exportField(m_fields, QStringLiteral("CODE"))),
      m_codeName(exportField(m_fields, QStringLiteral("codeName"))),
      m_phaseId(exportField(m_fields, QStringLiteral("phaseID"))),
      m_phase(exportField(m_fields, QStringLiteral("PHASE"))), m_type(exportField(m_fields, QStringLiteral("TYPE"))),
      m_quantity(exportField(m_fields, QStringLiteral("QTY"))), m_cost(exportField(m_fields, QStringLiteral("cost")))
{
}

void ExportTableRows::complete(QVector<QVariant> &row)
{
    row[0] = m_job;
    row[1] = m_description;
    if (stored(m_fields.at(m_code), row.at(m_code), m_text).toString().isEmpty())
        row[m_code] = stored(m_fields.at(m_codeName), row.at(m_codeName), m_text).toString();
    for (int f = 0; f < m_fields.size(); ++f)
        if (!storedAsItIs(m_fields.at(f), row.at(f), m_text))
            row[f] = storedValue(m_fields.at(f), row.at(f), m_text);
}

ExportRow ExportTableRows::exportRow(const QVector<QVariant> &row) const
{
    return {row.at(m_phaseId).toInt(), row.at(m_phase).toString(),    row.at(m_type).toString(),
            row.at(m_code).toString(), row.at(m_codeName).toString(), row.at(m_quantity).toDouble(),
            row.at(m_cost).toDouble()};
}
