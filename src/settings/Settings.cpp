#include "settings/Settings.h"

#include "env/DebugLog.h"
#include "env/QuarvexRec.h"
#include "env/RegistryReader.h"
#include "platform/FileLock.h"
#include "platform/Folders.h"
#include "platform/IniFile.h"
#include "platform/ScratchFolder.h"
#include "platform/Ui.h"

#include <algorithm>
#include <memory>

TAppRec AppRec;

namespace {
const QString Crewmint = QStringLiteral("Crewmint");
const QString Options = QStringLiteral("OPTIONS");
const QString Csv = QStringLiteral("CSV");

bool isBlank(QChar c) { return c <= QLatin1Char(' '); }

struct GlobalKey {
    QString section;
    QString key;
    QString text; // the store's value as the file holds it
};

// The global keys in the order a new file gets them.
QVector<GlobalKey> globalKeys()
{
    const auto flag = [](bool value) { return value ? QStringLiteral("1") : QStringLiteral("0"); };
    return {{Crewmint, QStringLiteral("Inbox"), AppRec.Inbox},
            {Options, QStringLiteral("COLLAPSETASKS"), QString::number(AppRec.COLLAPSETASKS)},
            {Options, QStringLiteral("COLLAPSEMATERIALS"), QString::number(AppRec.COLLAPSEMATERIALS)},
            {Csv, QStringLiteral("showHeader"), flag(AppRec.showHeader)},
            {Csv, QStringLiteral("showActivity"), flag(AppRec.showActivity)},
            {Csv, QStringLiteral("showMaterial"), flag(AppRec.showMaterial)},
            {Options, QStringLiteral("INCMILELOG"), flag(AppRec.INCMILELOG)},
            {Options, QStringLiteral("INCREFLOG"), flag(AppRec.INCREFLOG)},
            {Options, QStringLiteral("MILEINDEX"), QString::number(AppRec.MILEINDEX)},
            {Options, QStringLiteral("PHASELISTWIDTH"),
             AppRec.PHASELISTWIDTH > 0 ? QString::number(AppRec.PHASELISTWIDTH) : QString()}};
}

// What this process last read from or wrote to the settings file. Another copy of
// the program may write the file meanwhile; a write changes only what this one
// changed since, so that both copies' changes stay.
struct StoredValues {
    QStringList globalTexts; // in the order of globalKeys()
    QString project;         // the section phases were read from
    QStringList phases;
};
StoredValues Stored;

QStringList textsOf(const QVector<GlobalKey> &keys)
{
    QStringList texts;
    for (const GlobalKey &key : keys)
        texts << key.text;
    return texts;
}

// This process's done phases, then those another copy recorded since this one read the section.
// A phase this process took out (it was read and is no longer done) stays out.
QStringList mergedPhases(const QStringList &mine, const QStringList &read, const QStringList &inFile)
{
    QStringList merged = mine;
    for (const QString &id : inFile)
        if (!read.contains(id) && !merged.contains(id))
            merged << id;
    return merged;
}

// A quoted item from text[i] (the opening quote) to its closing quote; doubled quotes
// inside stand for one. i ends after the closing quote.
QString quotedItem(const QString &text, int &i)
{
    QString item;
    for (++i; i < text.size(); ++i) {
        if (text[i] != QLatin1Char('"')) {
            item += text[i];
        } else if (i + 1 < text.size() && text[i + 1] == QLatin1Char('"')) {
            item += text[++i];
        } else {
            ++i;
            break;
        }
    }
    return item;
}

// The items of a comma text: separated by a comma or by blanks; a quoted item may hold
// both. Two commas in a row, or one at the end, give an empty item, so "12,,15" is
// read as the three items it was written from.
QStringList commaTextItems(const QString &text)
{
    QStringList items;
    int i = 0;
    const auto skipBlanks = [&] {
        while (i < text.size() && isBlank(text[i]))
            ++i;
    };
    skipBlanks();
    while (i < text.size()) {
        if (text[i] == QLatin1Char('"')) {
            items << quotedItem(text, i);
        } else {
            const int start = i;
            while (i < text.size() && !isBlank(text[i]) && text[i] != QLatin1Char(','))
                ++i;
            items << text.mid(start, i - start);
        }
        skipBlanks();
        if (i < text.size() && text[i] == QLatin1Char(',')) {
            if (++i == text.size())
                items << QString();
            skipBlanks();
        }
    }
    return items;
}

// A grouping level (0 library, 1 category, 2 single item); another value in
// the file would make every export fail, so it gives the default, logged.
int readGrouping(const IniFile &ini, const QString &key)
{
    constexpr int Default = 2;
    const int value = ini.readInteger(Options, key, Default);
    if (value >= 0 && value <= 2)
        return value;
    debugLog(
        QStringLiteral("%1=%2 in %3 is not 0, 1 or 2; using %4").arg(key).arg(value).arg(ini.fileName()).arg(Default));
    return Default;
}
} // namespace

namespace {
std::unique_ptr<ScratchFolder> RunScratch;

// This run's scratch folder; the temporary folder itself when none can be made there (each
// export still makes a fresh folder of its own inside it).
QString startScratchFolder(const QString &parent, const QString &baseName)
{
    RunScratch.reset();
    makeFolder(parent);
    ScratchFolder::removeAbandoned(parent, baseName);
    RunScratch = std::make_unique<ScratchFolder>(parent, baseName);
    if (RunScratch->isValid())
        return RunScratch->path();
    debugLog(RunScratch->errorString());
    return parent;
}
} // namespace

void setStartupValues()
{
    DebugLogOff = false;
    AppRec.ProgramFolder = programFolder();
    const QString baseName = programBaseName();
    AppRec.SystemTemp = scratchParentFolder();
    AppRec.myTemp = startScratchFolder(AppRec.SystemTemp, baseName);
    AppRec.PrivRoot = privateFolderRoot();
    AppRec.myPriv = AppRec.PrivRoot + QLatin1Char('/') + baseName;
    AppRec.JOBNUMBER = QStringLiteral("9999");
    resetQuarvexRec();
    AppRec.Inbox = defaultInboxFolder();
    AppRec.donePhases.clear();
    AppRec.ExportList.clear();
    AppRec.COLLAPSETASKS = 2;
    AppRec.COLLAPSEMATERIALS = 2;
    AppRec.showHeader = true;
    AppRec.showActivity = true;
    AppRec.showMaterial = false;
    AppRec.INCMILELOG = false;
    AppRec.INCREFLOG = false;
    AppRec.MILEINDEX = 0;
    AppRec.PHASELISTWIDTH = 0;
    readSettings();
}

void readSettings()
{
    const IniFile ini(settingsFilePath());
    debugLogFile(QStringLiteral("ToCrewmint.INI"), QStringLiteral("%1 sections").arg(ini.sectionCount()));
    try {
        loadQuarvexSettings();
    } catch (const RegistryError &error) {
        reportRegistryError(error);
    }
    AppRec.Inbox = ini.readString(Crewmint, QStringLiteral("Inbox"), defaultInboxFolder());
    if (AppRec.Inbox.isEmpty())
        AppRec.Inbox = defaultInboxFolder();
    AppRec.COLLAPSETASKS = readGrouping(ini, QStringLiteral("COLLAPSETASKS"));
    AppRec.COLLAPSEMATERIALS = readGrouping(ini, QStringLiteral("COLLAPSEMATERIALS"));
    AppRec.showHeader = ini.readBool(Csv, QStringLiteral("showHeader"), true);
    AppRec.showActivity = ini.readBool(Csv, QStringLiteral("showActivity"), true);
    AppRec.showMaterial = ini.readBool(Csv, QStringLiteral("showMaterial"), false);
    AppRec.INCMILELOG = ini.readBool(Options, QStringLiteral("INCMILELOG"), false);
    AppRec.INCREFLOG = ini.readBool(Options, QStringLiteral("INCREFLOG"), false);
    AppRec.MILEINDEX = ini.readInteger(Options, QStringLiteral("MILEINDEX"), 0);
    if (AppRec.MILEINDEX >= -8 && AppRec.MILEINDEX <= -1)
        AppRec.INCMILELOG = false;
    AppRec.PHASELISTWIDTH = std::max(0, ini.readInteger(Options, QStringLiteral("PHASELISTWIDTH"), 0));
    Stored.globalTexts = textsOf(globalKeys());
}

namespace {
void writeChangedGlobalKeys(IniFile &ini, const QVector<GlobalKey> &keys)
{
    for (int i = 0; i < keys.size(); ++i) {
        const GlobalKey &key = keys.at(i);
        const bool neverSet = key.text.isEmpty() && !ini.hasKey(key.section, key.key);
        if (neverSet)
            continue;
        if (!ini.hasKey(key.section, key.key) || key.text != Stored.globalTexts.value(i))
            ini.writeString(key.section, key.key, key.text);
    }
}

// Writes the open project's keys; gives the done phases written.
QStringList writeProjectKeys(IniFile &ini)
{
    const QString &project = QuarvexRec.ProjectShort;
    const QStringList read = project.compare(Stored.project, Qt::CaseInsensitive) == 0 ? Stored.phases : QStringList();
    const QStringList phases = mergedPhases(
        AppRec.donePhases, read, commaTextItems(ini.readString(project, QStringLiteral("MRU_PHASE"), QString())));
    ini.writeString(project, QStringLiteral("JOBNUMBER"), AppRec.JOBNUMBER);
    ini.writeString(project, QStringLiteral("MRU_PHASE"), phases.join(QLatin1Char(',')));
    return phases;
}

// The file is read again under its lock, so the write lands on what other copies wrote. The lock is
// held only while the file is read and written. Gives the error, empty when written.
QString writeSettingsFile()
{
    makeUserFolder(settingsFolder());
    const FileLock lock(settingsFilePath());
    IniFile ini(settingsFilePath());
    const QVector<GlobalKey> keys = globalKeys();
    writeChangedGlobalKeys(ini, keys);
    const QStringList phases = QuarvexRec.ProjectOpen ? writeProjectKeys(ini) : QStringList();
    if (!ini.save())
        return ini.errorString();
    Stored.globalTexts = textsOf(keys);
    if (QuarvexRec.ProjectOpen) {
        AppRec.donePhases = phases;
        Stored.project = QuarvexRec.ProjectShort;
        Stored.phases = phases;
    }
    return QString();
}
} // namespace

bool writeSettings()
{
    const QString error = writeSettingsFile();
    if (error.isEmpty())
        return true;
    Ui::current().error(error);
    debugLog(error);
    return false;
}

bool closeSettings()
{
    const bool written = writeSettings();
    AppRec.donePhases.clear();
    AppRec.ExportList.clear();
    return written;
}

void readProjectSettings(const QString &projectShort)
{
    const IniFile ini(settingsFilePath());
    AppRec.JOBNUMBER = ini.readString(projectShort, QStringLiteral("JOBNUMBER"), QString()).trimmed();
    if (AppRec.JOBNUMBER.isEmpty())
        AppRec.JOBNUMBER = projectShort;
    AppRec.donePhases = commaTextItems(ini.readString(projectShort, QStringLiteral("MRU_PHASE"), QString()));
    Stored.project = projectShort;
    Stored.phases = AppRec.donePhases;
}

QString collapseTasksText(int value)
{
    static const QStringList names = {"Library", "Category", "Activity"};
    return names.value(value, QStringLiteral("NA"));
}

QString collapseMaterialsText(int value)
{
    static const QStringList names = {"Library", "Category", "Material"};
    return names.value(value, QStringLiteral("NA"));
}
