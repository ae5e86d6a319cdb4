/*
 * Builds the start-up context from registry values. labelEntries lists every caption with its
 * value name, the default that loadLabels reads with and the reset value the QuarvexLabels
 * constructor assigns; both walk the same list, so they stay in step. loadQuarvexSettings takes
 * the data folder and the user from the SYSTEM key, lets dataSetting() override the folder or
 * falls back to folders that contain System, then reads the labels. fillMRU and readDataPathList
 * read per-user lists, and a RegistryError turns into a logged message and stops the reading.
 */
#include "env/QuarvexContext.h"

#include "env/DebugLog.h"
#include "env/RegistryReader.h"
#include "platform/Folders.h"
#include "platform/SystemConfig.h"

#include <vector>

const QString QuarvexSystemKey = QStringLiteral("SOFTWARE\\Zentrova Software Corp.\\quarvex\\2.0\\SYSTEM");
const QString QuarvexLabelsKey = QStringLiteral("SOFTWARE\\Zentrova Software Corp.\\quarvex\\2.0\\Labels");

namespace {
const QString UsersKey = QStringLiteral("SOFTWARE\\Zentrova Software Corp.\\quarvex\\2.0\\USERS\\");
const QString UsersPathKey = QStringLiteral("Software\\Zentrova Software Corp.\\quarvex\\2.0\\users\\");

struct LabelEntry {
    QString *field;
    QString name;
    QString defaultValue;
    QString resetValue;
};

// Captions name1..nameN with their defaults and reset values; an empty list
// stands for the value name itself.
template <std::size_t N>
void addGroup(std::vector<LabelEntry> &entries, std::array<QString, N> &fields, const QString &name,
              const QStringList &defaults, const QStringList &resets)
{
    // Elements 1..N-1 get the value names name1..name(N-1). A list shorter than that, such as
    // Contact's empty one with N=5, makes the value name itself the default or reset value, so
    // Contact1..Contact4 default to their own names.
    for (std::size_t i = 1; i < N; ++i) {
        const QString valueName = name + QString::number(i);
        entries.push_back(
            {&fields[i], valueName, defaults.value(int(i) - 1, valueName), resets.value(int(i) - 1, valueName)});
    }
}

// Every caption in reading order.
std::vector<LabelEntry> labelEntries(QuarvexLabels &labels)
{
    std::vector<LabelEntry> entries;
    const QStringList alteration = {"Phase", "Revision", "Phase2", "Revision2"};
    addGroup(entries, labels.Alteration, "Alteration", alteration, alteration);
    addGroup(entries, labels.BidResult, "BidResult", {"Bid Lists", "Sub-Contracts", "Allowances", "Gen Conditions"},
             {"", "", "", ""});
    addGroup(entries, labels.Contact, "Contact", {}, {});
    addGroup(entries, labels.General, "General", {"Qty", "Width", "Height", "Depth", "Comment", "Reference"},
             {"Qty", "Width", "Height", "Depth", "Comment", "Refernce"});
    addGroup(entries, labels.Location, "Location", {"Location", "Drawing", "Section", "Scope"},
             {"Location", "Drawing", "Section", "Notes"});
    addGroup(entries, labels.Mile, "Mile", {}, {"M1", "M2", "M3", "M4", "M5", "M6", "M7", "M8"});
    // The groups give 4+4+4+6+4+8 = 30 entries, and these six make 36.
    entries.push_back({&labels.Markup1, "Markup1", "Markup", "Markup"});
    entries.push_back({&labels.Markup2, "Markup2", "Profit", "Fee"});
    entries.push_back({&labels.Material1, "Material1", "Direct", "Direct"});
    entries.push_back({&labels.Material2, "Material2", "InDirect", "Indirect"});
    entries.push_back({&labels.Labor1, "Labor1", "Direct", "Direct"});
    entries.push_back({&labels.Labor2, "Labor2", "InDirect", "Indirect"});
    return entries;
}

// The two labels of a pair must differ.
void keepApart(const QString &first, QString &second)
{
    // Only the second label changes: Direct and Direct become Direct and Direct1.
    if (second == first)
        second += QLatin1Char('1');
}
} // namespace

QuarvexLabels::QuarvexLabels()
{
    // A new record takes the reset values, not the registry defaults.
    for (const LabelEntry &entry : labelEntries(*this))
        *entry.field = entry.resetValue;
}

QString registryDataPath()
{
    QString dataPath = machineRegistry.readRegString(QuarvexSystemKey, QStringLiteral("DATAPATH"), QString());
    // One trailing separator goes, a Windows or a Unix one; a root "/" stays.
    if (dataPath.endsWith(QLatin1Char('\\')) || (dataPath.size() > 1 && dataPath.endsWith(QLatin1Char('/'))))
        dataPath.chop(1);
    return nativePathOf(dataPath, machineRegistry.winePrefix());
}

void loadQuarvexSettings(QuarvexContext &context)
{
    context.dataPath = registryDataPath();
    // If the DATAPATH read throws, userName and the labels are never read.
    context.userName = machineRegistry.readRegString(QuarvexSystemKey, QStringLiteral("LASTUSER"), QString());
    const QString system = QStringLiteral("/System");
    // The registry folder is kept only when it has a System subfolder. Otherwise the program
    // folder is used, or its parent when only the parent has System, and the program folder
    // remains when neither has one.
    if (!dataSetting().isEmpty()) {
        context.dataPath = withoutTrailingSeparator(dataSetting());
    } else if (!folderExists(context.dataPath + system)) {
        const QString parent = programFolder() + QStringLiteral("/..");
        context.dataPath = programFolder();
        if (!folderExists(context.dataPath + system) && folderExists(parent + system))
            context.dataPath = parent;
    }
    loadLabels(context.labels);
}

QuarvexContext startupContext(QString &error)
{
    QuarvexContext context;
    try {
        loadQuarvexSettings(context);
    } catch (const RegistryError &e) {
        // The context comes back filled up to the value that failed.
        error = loggedRegistryError(e);
    }
    return context;
}

void loadLabels(QuarvexLabels &labels)
{
    for (const LabelEntry &entry : labelEntries(labels)) {
        *entry.field = machineRegistry.readRegString(QuarvexLabelsKey, entry.name, entry.defaultValue);
        // Each pair is adjusted once its second label has been read, since the first label comes
        // earlier in the list.
        if (entry.field == &labels.Material2)
            keepApart(labels.Material1, labels.Material2);
        if (entry.field == &labels.Labor2)
            keepApart(labels.Labor1, labels.Labor2);
    }
}

QString fillMRU(QuarvexContext &context)
{
    debugLog(QStringLiteral("FillMRU"));
    // All six titles are cleared first, so a failed read leaves it and the later titles empty.
    for (QString &title : context.mru)
        title.clear();
    try {
        for (int n = 1; n <= 5; ++n)
            context.mru[n] = machineRegistry.readRegString(UsersKey + context.userName + QStringLiteral("\\MRULIST"),
                                                           QStringLiteral("MRU%1").arg(n), QString());
    } catch (const RegistryError &error) {
        return loggedRegistryError(error);
    }
    return QString();
}

QStringList readDataPathList(const QString &userName, QString &error)
{
    QStringList folders;
    try {
        const QString key = UsersPathKey + userName + QStringLiteral("\\MRUList");
        for (int n = 1; n <= 4; ++n) {
            const QString folder = machineRegistry.readRegString(key, QStringLiteral("PATH%1").arg(n), QString());
            // Empty or missing paths are skipped, so positions are not kept.
            if (!folder.isEmpty())
                folders << nativePathOf(folder, machineRegistry.winePrefix());
        }
    } catch (const RegistryError &e) {
        // Folders read before the failure are still returned.
        error = loggedRegistryError(e);
    }
    return folders;
}
