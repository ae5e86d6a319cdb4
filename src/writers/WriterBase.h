#pragma once

#include "paradox/FieldType.h"
#include "writers/FormatSettings.h"

#include <QFlags>
#include <QString>
#include <QVariant>
#include <QVector>

#include <stdexcept>

// A failure of a writer run; the text names the file or value and is shown to the user as it is.
class WriterError : public std::runtime_error {
public:
    explicit WriterError(const QString &message) : std::runtime_error(message.toStdString()) {}
};

enum TAlignment { taLeftJustify, taRightJustify, taCenter };

// The cell types of the export files, by their codes.
enum CellType {
    ctBlank = 0,
    ctInteger = 1,
    ctNumber = 2,
    ctText = 3,
    ctDateTime = 4,
    ctDate = 5,
    ctCurrency = 6,
    ctTime = 7
};

enum WriterFontStyle { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };

struct WriterFont {
    QString Name = QStringLiteral("MS Sans Serif");
    int Size = 8;  // points
    int Style = 0; // WriterFontStyle bits

    bool operator==(const WriterFont &o) const { return Name == o.Name && Size == o.Size && Style == o.Style; }
};

struct ColumnTitle {
    QString Caption;
    TAlignment Alignment = taLeftJustify;
    WriterFont Font;
};

struct WriterColumn {
    QString FieldName;
    ColumnTitle Title;
    WriterFont Font;
    int Width = 0; // characters
    TAlignment Alignment = taLeftJustify;
    bool Visible = true;
};

using WriterColumns = QVector<WriterColumn>;

// The separators and currency string a run writes and parses values with.
struct WriterDataFormats {
    QChar DateSeparator;
    QChar TimeSeparator;
    QChar ThousandSeparator;
    QChar DecimalSeparator;
    QString CurrencyString;

    static WriterDataFormats fromSettings(const FormatSettings &settings);
};

enum WriterOption { soShowMessage = 0x1 };
using WriterOptions = QFlags<WriterOption>;

// Common properties, messages and data formats of the export writers, and the
// text of a field's value.
class WriterBase {
public:
    WriterBase();
    virtual ~WriterBase() = default;

    bool animatedStatus() const { return m_animatedStatus; }
    void setAnimatedStatus(bool on) { m_animatedStatus = on; }
    const QString &progressCaption() const { return m_progressCaption; }
    void setProgressCaption(const QString &caption) { m_progressCaption = caption; }
    WriterOptions options() const { return m_options; }
    void setOptions(WriterOptions options) { m_options = options; }
    const WriterDataFormats &dataFormats() const { return m_dataFormats; }
    void setDataFormats(const WriterDataFormats &formats) { m_dataFormats = formats; }
    bool addTitle() const { return m_addTitle; }
    void setAddTitle(bool on) { m_addTitle = on; }

    // The writers' messages by number; "%s" stands for the argument.
    static QString messageText(int number, const QString &argument = QString());
    static CellType cellTypeOf(db::FieldType type);

    QString getFieldText(const db::FieldDef &field, const QVariant &value) const;
    // The same text, given in place where the value holds it as it stands, else made into made.
    const QString &fieldText(const db::FieldDef &field, const QVariant &value, QString &made) const;
    // The extension of the writer's format, for callers that build file names.
    virtual QString getDefaultExtension() const;

protected:
    virtual void writeRowsToFile() = 0;

    // The data formats are in force over the locale's settings only between these two calls.
    void applyDataFormats();
    void restoreFormatSettings();
    const FormatSettings &formatSettings() const { return m_formatSettings; }

private:
    bool m_animatedStatus = true;
    QString m_progressCaption;
    WriterOptions m_options = soShowMessage;
    WriterDataFormats m_dataFormats;
    bool m_addTitle = false;
    FormatSettings m_localeSettings;
    FormatSettings m_formatSettings;
};

// The settings this program gives both of its export writers: the progress
// caption, a title row, and fixed separators and currency whatever the locale.
void useExportSettings(WriterBase &writer);
