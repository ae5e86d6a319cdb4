#pragma once

#include "writers/CellFileWriter.h"

// Writes the dataset as a single worksheet stream of spreadsheet records:
// BOF, formats, dimensions, column widths, cells, fonts, EOF.
class XlsWriter : public CellFileWriter {
public:
    // A worksheet of these records holds 16,384 rows and 256 columns; readers
    // refuse or drop cells beyond, although the row field has 16 bits.
    static constexpr int MaxRows = 16384;
    static constexpr int MaxColumns = 256;

    QString getDefaultExtension() const override;

protected:
    void beginFile() override;
    void endFile() override;
    void writeDimensions(int rows, int columns) override;
    void writeColumnWidth(int column, int width) override;
    void writeField(const db::FieldDef &field, const QVariant &value, int row, int column) override;
    void writeCell(CellType cellType, int row, int column, const QString &text, TAlignment alignment,
                   const WriterFont &font) override;
    void writeFont(const WriterFont &font, QByteArray &buffer);
    void writeFormat(const QString &pattern);

private:
    void writeRecord(quint16 number, const QByteArray &data);
    int fontIndex(const WriterFont &font);
    int columnFontIndex(int column, const WriterFont &font);
    bool numberOfText(CellType cellType, const QVariant &value, double *number) const;
    qsizetype beginCell(CellType cellType, int row, int column, TAlignment alignment, const WriterFont &font);
    void endCell(qsizetype start, quint16 record);
    quint16 appendCellValue(RowBytes &out, CellType cellType, const QString &text);
    static quint16 appendNumber(RowBytes &out, CellType cellType, double number);
    void appendLabel(RowBytes &out, const QString &text);

    QVector<WriterFont> m_fonts; // at most 4; further fonts share index 0
    // Of each column, the font its last cell took (the column's own, not a copy) and its index.
    struct ColumnFont {
        const WriterFont *font = nullptr;
        int index = 0;
    };
    QVector<ColumnFont> m_columnFonts;
};
