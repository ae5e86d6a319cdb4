#pragma once

// The export's rows as tmpCrew.db holds them: its fields, each row completed with the job
// number, the job description and a code, its values as the fields give them back, and the
// row the files and the preview show.

#include "export/ExportJob.h"
#include "paradox/CodePage.h"
#include "paradox/ParadoxFile.h"

#include <QVariant>
#include <QVector>

class ExportTableRows {
public:
    // The fields of grouped rows become the table's: the job number and the job description
    // alpha fields of 40. DbError when a field the rows need is missing.
    ExportTableRows(db::FieldList groupedFields, int codePage, const QString &jobNumber, const QString &description);

    const db::FieldList &fields() const { return m_fields; }

    // Gives a grouped row the job number, the job description and, where it has no code, its
    // code name as its code; then every value as the table gives it back.
    void complete(QVector<QVariant> &row);
    // A completed row as the files show it.
    ExportRow exportRow(const QVector<QVariant> &row) const;

private:
    db::FieldList m_fields;
    db::CodePageText m_text;
    QVariant m_job;
    QVariant m_description;
    int m_code, m_codeName, m_phaseId, m_phase, m_type, m_quantity, m_cost;
};
