#include "settings/Settings.h"

#include "env/DebugLog.h"
#include "env/RegistryReader.h"
#include "platform/FileLock.h"
#include "platform/Folders.h"
#include "platform/IniFile.h"
#include "platform/SafeFile.h"
#include "platform/ScratchFolder.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <memory>

namespace {
const QString Crewmint = QStringLiteral("Crewmint");
const QString Options = QStringLiteral("OPTIONS");
const QString Csv = QStringLiteral("CSV");

bool isBlank(QChar c) { return c <= QLatin1Char(' '); }

struct GlobalKey {
    QString section;
    QString key;
    QString text; // the settings' value as the file holds it
};

// The global keys in the order a new file gets them.
QVector<GlobalKey> globalKeys(const AppSettings &settings)
{
    const auto flag = [](bool value) { return value ? QStringLiteral("1") : QStringLiteral("0"); };
    return {{Crewmint, QStringLiteral("Inbox"), settings.inbox},
            {Crewmint, QStringLiteral("DataFolder"), settings.dataFolder},
            {Options, QStringLiteral("COLLAPSETASKS"), QString::number(int(settings.tasksBy))},
            {Options, QStringLiteral("COLLAPSEMATERIALS"), QString::number(int(settings.materialsBy))},
            {Csv, QStringLiteral("showHeader"), flag(settings.showHeader)},
            {Csv, QStringLiteral("showActivity"), flag(settings.tasks)},
            {Csv, QStringLiteral("showMaterial"), flag(settings.materials)},
            {Options, QStringLiteral("INCMILELOG"), flag(settings.stampMilestone)},
            {Options, QStringLiteral("INCREFLOG"), flag(settings.stampReference)},
            {Options, QStringLiteral("MILEINDEX"), QString::number(settings.milestoneIndex)},
            {Options, QStringLiteral("PHASELISTWIDTH"),
             settings.phaseListWidth > 0 ? QString::number(settings.phaseListWidth) : QString()}};
}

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
GroupLevel readGrouping(const IniFile &ini, const QString &key)
{
    constexpr int Default = 2;
    const int value = ini.readInteger(Options, key, Default);
    if (value >= 0 && value <= 2)
        return GroupLevel(value);
    debugLog(
        QStringLiteral("%1=%2 in %3 is not 0, 1 or 2; using %4").arg(key).arg(value).arg(ini.fileName()).arg(Default));
    return GroupLevel(Default);
}
} // namespace

namespace {
// This run's scratch folder; the temporary folder itself when none can be made there (each
// export still makes a fresh folder of its own inside it).
QString startScratchFolder(AppSettings &settings, const QString &baseName)
{
    const QString &parent = settings.systemTemp;
    makeFolder(parent);
    ScratchFolder::removeAbandoned(parent, baseName);
    settings.scratch = std::make_shared<ScratchFolder>(parent, baseName);
    if (settings.scratch->isValid())
        return settings.scratch->path();
    debugLog(settings.scratch->errorString());
    return parent;
}

// What writes of the settings file and of the log left behind when they were killed.
void removeAbandonedWrites()
{
    for (const QString &path : {settingsFilePath(), debugLogPath()}) {
        const QFileInfo file(path);
        for (const QString &name : removeAbandonedTemporaries(file.path(), {file.fileName()}))
            debugLog(QStringLiteral("Removed the abandoned temporary file ") + file.dir().filePath(name));
    }
}
} // namespace

AppSettings startupSettings(StartLog log)
{
    DebugLogOff = log == StartLog::Off;
    if (log == StartLog::On) {
        makeUserFolder(settingsFolder()); // before anything is written there
        removeAbandonedWrites();
    }
    AppSettings settings;
    settings.programFolder = programFolder();
    const QString baseName = programBaseName();
    settings.systemTemp = scratchParentFolder();
    settings.scratchFolder = startScratchFolder(settings, baseName);
    settings.privateRoot = privateFolderRoot();
    settings.privateFolder = settings.privateRoot + QLatin1Char('/') + baseName;
    settings.project.jobNumber = QStringLiteral("9999");
    settings.inbox = defaultInboxFolder();
    readSettings(settings);
    return settings;
}

void readSettings(AppSettings &settings)
{
    const IniFile ini(settingsFilePath());
    debugLogFile(QStringLiteral("ToCrewmint.INI"), QStringLiteral("%1 sections").arg(ini.sectionCount()));
    settings.inbox = ini.readString(Crewmint, QStringLiteral("Inbox"), defaultInboxFolder());
    if (settings.inbox.isEmpty())
        settings.inbox = defaultInboxFolder();
    settings.dataFolder = ini.readString(Crewmint, QStringLiteral("DataFolder"), QString());
    settings.tasksBy = readGrouping(ini, QStringLiteral("COLLAPSETASKS"));
    settings.materialsBy = readGrouping(ini, QStringLiteral("COLLAPSEMATERIALS"));
    settings.showHeader = ini.readBool(Csv, QStringLiteral("showHeader"), true);
    settings.tasks = ini.readBool(Csv, QStringLiteral("showActivity"), true);
    settings.materials = ini.readBool(Csv, QStringLiteral("showMaterial"), false);
    settings.stampMilestone = ini.readBool(Options, QStringLiteral("INCMILELOG"), false);
    settings.stampReference = ini.readBool(Options, QStringLiteral("INCREFLOG"), false);
    settings.milestoneIndex = ini.readInteger(Options, QStringLiteral("MILEINDEX"), 0);
    if (settings.milestoneIndex >= -8 && settings.milestoneIndex <= -1)
        settings.stampMilestone = false;
    settings.phaseListWidth = std::max(0, ini.readInteger(Options, QStringLiteral("PHASELISTWIDTH"), 0));
    settings.stored.globalTexts = textsOf(globalKeys(settings));
}

namespace {
void writeChangedGlobalKeys(IniFile &ini, const QVector<GlobalKey> &keys, const StoredSettings &stored)
{
    for (int i = 0; i < keys.size(); ++i) {
        const GlobalKey &key = keys.at(i);
        const bool neverSet = key.text.isEmpty() && !ini.hasKey(key.section, key.key);
        if (neverSet)
            continue;
        if (!ini.hasKey(key.section, key.key) || key.text != stored.globalTexts.value(i))
            ini.writeString(key.section, key.key, key.text);
    }
}

// Writes the open project's keys; gives the done phases written.
QStringList writeProjectKeys(IniFile &ini, const AppSettings &settings)
{
    const QString &project = settings.project.section;
    const StoredSettings &stored = settings.stored;
    const QStringList read = project.compare(stored.project, Qt::CaseInsensitive) == 0 ? stored.phases : QStringList();
    const QStringList phases =
        mergedPhases(settings.project.donePhases, read,
                     commaTextItems(ini.readString(project, QStringLiteral("MRU_PHASE"), QString())));
    ini.writeString(project, QStringLiteral("JOBNUMBER"), settings.project.jobNumber);
    ini.writeString(project, QStringLiteral("MRU_PHASE"), phases.join(QLatin1Char(',')));
    return phases;
}

// The file is read again under its lock, so the write lands on what other copies wrote. The lock is
// held only while the file is read and written. Gives the error, empty when written.
QString writeSettingsFile(AppSettings &settings)
{
    makeUserFolder(settingsFolder());
    const FileLock lock(settingsFilePath());
    IniFile ini(settingsFilePath());
    const QVector<GlobalKey> keys = globalKeys(settings);
    writeChangedGlobalKeys(ini, keys, settings.stored);
    const bool projectOpen = !settings.project.section.isEmpty();
    const QStringList phases = projectOpen ? writeProjectKeys(ini, settings) : QStringList();
    if (!ini.save())
        return ini.errorString();
    settings.stored.globalTexts = textsOf(keys);
    if (projectOpen) {
        settings.project.donePhases = phases;
        settings.stored.project = settings.project.section;
        settings.stored.phases = phases;
    }
    return QString();
}
} // namespace

QString writeSettings(AppSettings &settings)
{
    const QString error = writeSettingsFile(settings);
    if (!error.isEmpty())
        debugLog(error);
    return error;
}

QString closeSettings(AppSettings &settings)
{
    const QString error = writeSettings(settings);
    settings.project.donePhases.clear();
    return error;
}

QString addDonePhases(const QString &projectShort, const QStringList &phaseIds, const QString &jobNumber)
{
    makeUserFolder(settingsFolder());
    const FileLock lock(settingsFilePath());
    IniFile ini(settingsFilePath());
    const QStringList done = commaTextItems(ini.readString(projectShort, QStringLiteral("MRU_PHASE"), QString()));
    ini.writeString(projectShort, QStringLiteral("JOBNUMBER"), jobNumber);
    ini.writeString(projectShort, QStringLiteral("MRU_PHASE"),
                    mergedPhases(done, QStringList(), phaseIds).join(QLatin1Char(',')));
    const QString error = ini.save() ? QString() : ini.errorString();
    if (!error.isEmpty())
        debugLog(error);
    return error;
}

void readProjectSettings(AppSettings &settings, const QString &projectShort)
{
    const IniFile ini(settingsFilePath());
    ProjectSettings &project = settings.project;
    project.section = projectShort;
    project.jobNumber = ini.readString(projectShort, QStringLiteral("JOBNUMBER"), QString()).trimmed();
    if (project.jobNumber.isEmpty())
        project.jobNumber = projectShort;
    project.donePhases = commaTextItems(ini.readString(projectShort, QStringLiteral("MRU_PHASE"), QString()));
    settings.stored.project = projectShort;
    settings.stored.phases = project.donePhases;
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
