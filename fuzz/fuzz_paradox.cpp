// The Paradox table reader: header, field descriptors, block chain and records.
#include "FuzzInput.h"

#include "paradox/DbError.h"
#include "paradox/ParadoxFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString path = fuzzInputFile(data, size, QStringLiteral("fuzz.db"));
    try {
        const db::ParadoxFile file = db::ParadoxFile::load(path);
        for (const QVector<QVariant> &record : file.data().records)
            if (record.size() != file.data().fields.size())
                std::abort(); // every record has one value per field
    } catch (const db::DbError &) {
        // a refused file is the expected outcome for most inputs
    }
    return 0;
}
