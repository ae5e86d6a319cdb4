/*
 * Tests how quarvex settings are loaded from a REGEDIT4 export chosen through QUARVEX_REGISTRY, or
 * from the system.reg of a Wine prefix. The tests cover the data folder, the user name, the
 * labels, the MRU list, the data folder list, and the errors raised for values that are not text.
 * SetUp points HOME at a folder that does not exist and clears WINEPREFIX and QUARVEX_REGISTRY, so
 * no registry from the machine is read. useRegistry writes a new export and selects it, and the
 * selection stays in effect for every later load in that test.
 */
#include "env/QuarvexContext.h"

#include "env/DebugLog.h"
#include "env/RegistryReader.h"
#include "env/ScopedEnv.h"
#include "support/ScriptedUi.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {
const QString Quarvex = "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Zentrova Software Corp.\\quarvex\\2.0\\";

// A program folder "prog" inside a temporary folder, and a registry export
// chosen through QUARVEX_REGISTRY.
class QuarvexContextTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(QDir().mkpath(home()));
        m_env.set("TOCREWMINT_HOME", home());
        // A missing home folder, together with the two cleared variables, leaves no Wine prefix or
        // registry export for the loader to find.
        m_env.set("HOME", m_root.filePath("nohome"));
        m_env.set("WINEPREFIX", "");
        m_env.set("QUARVEX_REGISTRY", "");
    }
    QString home() const { return m_root.filePath("prog"); }
    void makeSystemFolder(const QString &dataFolder) const { ASSERT_TRUE(QDir().mkpath(dataFolder + "/System")); }
    // keyLines: lines after the quarvex key prefix, e.g. "SYSTEM]" then values.
    void useRegistry(const QString &keyLines)
    {
        // The static counter gives every export a new file name within the test program.
        static int count = 0;
        const QString path = m_root.filePath(QString("reg%1.reg").arg(++count));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // Every "[" in keyLines is replaced by the full key prefix, so the lines given must
        // contain no other "[".
        file.write(("REGEDIT4\r\n\r\n" + QString(keyLines).replace("[", Quarvex)).toUtf8());
        m_env.set("QUARVEX_REGISTRY", path);
    }

    QTemporaryDir m_root;
    ScopedEnv m_env;
    QuarvexContext m_context;
};

// Doubles backslashes, as string values in a .reg file escape them.
QString nativeString(const QString &path) { return QString(path).replace("\\", "\\\\"); }
} // namespace

TEST_F(QuarvexContextTest, WithoutRegistryEverythingTakesItsDefault)
{
    loadQuarvexSettings(m_context);
    fillMRU(m_context);
    EXPECT_EQ(m_context.dataPath, home());
    EXPECT_EQ(m_context.userName, "");
    const QuarvexLabels &l = m_context.labels;
    // The defaults after a load without any registry differ from those of a new context, for
    // example General[6] is "Reference" here but "Refernce" there, and Markup2 is "Profit" here
    // but "Fee" there.
    const QStringList got = {l.Alteration[1], l.BidResult[4], l.Contact[2], l.General[6], l.Location[4],
                             l.Mile[1],       l.Mile[8],      l.Markup2,    l.Material2,  l.Labor2};
    EXPECT_EQ(got, QStringList({"Phase", "Gen Conditions", "Contact2", "Reference", "Scope", "Mile1", "Mile8", "Profit",
                                "InDirect", "InDirect"}));
    for (int n = 1; n <= 5; ++n)
        EXPECT_EQ(m_context.mru[n], "");
}

TEST_F(QuarvexContextTest, ANewContextHoldsTheResetValues)
{
    const QuarvexContext fresh;
    EXPECT_EQ(fresh.dataPath, "");
    EXPECT_EQ(fresh.systemName, "QuarvexSystem");
    const QuarvexLabels &l = fresh.labels;
    EXPECT_EQ(QStringList({l.BidResult[1], l.General[6], l.Location[4], l.Mile[3], l.Markup2, l.Labor2}),
              QStringList({"", "Refernce", "Notes", "M3", "Fee", "Indirect"}));
}

TEST_F(QuarvexContextTest, DataFolderFallsBackToTheProgramFolderOrItsParent)
{
    const QString data = m_root.filePath("data");
    const QString bare = m_root.filePath("bare");
    ASSERT_TRUE(QDir().mkpath(bare));
    makeSystemFolder(data);
    // DATAPATH is taken only because that folder holds System, and LASTUSER keeps its spaces.
    useRegistry("[SYSTEM]\r\n\"DATAPATH\"=\"" + nativeString(data) + "\"\r\n\"LASTUSER\"=\" Ann \"\r\n");
    loadQuarvexSettings(m_context);
    EXPECT_EQ(m_context.dataPath, data);
    EXPECT_EQ(m_context.userName, " Ann "); // not trimmed

    useRegistry("[SYSTEM]\r\n\"DATAPATH\"=\"" + nativeString(data) + "/\"\r\n");
    loadQuarvexSettings(m_context);
    EXPECT_EQ(m_context.dataPath, data); // without its trailing separator

    useRegistry("[SYSTEM]\r\n\"DATAPATH\"=\"" + nativeString(bare) + "\"\r\n");
    loadQuarvexSettings(m_context);
    // The export still names "bare", so later loads test the fallback: the program folder is used
    // if it holds System, otherwise its parent, and otherwise the program folder.
    EXPECT_EQ(m_context.dataPath, home()); // neither holds System

    makeSystemFolder(m_root.path());
    loadQuarvexSettings(m_context);
    EXPECT_EQ(m_context.dataPath, home() + "/.."); // only the parent does

    makeSystemFolder(home());
    loadQuarvexSettings(m_context);
    EXPECT_EQ(m_context.dataPath, home());
}

// In a 32-bit prefix quarvex's keys are under Software; in a 64-bit one (Wine's default) under
// Software\Wow6432Node, which is read first when both hold them.
TEST_F(QuarvexContextTest, WindowsDataPathIsMappedThroughTheWinePrefixOfEitherView)
{
    // Key lines are written in the format of a Wine hive, where backslashes are doubled and the
    // key is followed by a number.
    const QByteArray key = "Zentrova Software Corp.\\\\quarvex\\\\2.0\\\\System] 1700000000\n";
    const struct {
        const char *prefix;
        QByteArray keys;
    } cases[] = {
        {"wine32", "[Software\\\\" + key + "\"DataPath\"=\"D:\\\\qdata\\\\\"\n\"LastUser\"=\"ann\"\n"},
        {"wine64", "[Software\\\\Wow6432Node\\\\" + key + "\"DataPath\"=\"D:\\\\qdata\\\\\"\n\"LastUser\"=\"ann\"\n"},
        {"both", "[Software\\\\" + key +
                     "\"DataPath\"=\"D:\\\\elsewhere\"\n\"LastUser\"=\"bob\"\n\n[Software\\\\Wow6432Node\\\\" + key +
                     "\"DataPath\"=\"D:\\\\qdata\\\\\"\n\"LastUser\"=\"ann\"\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.prefix);
        const QString prefix = m_root.filePath(c.prefix);
        makeSystemFolder(prefix + "/drive_d/QData");
        ASSERT_TRUE(QDir().mkpath(prefix + "/dosdevices"));
        // Drive D: is reached through the dosdevices/d: link. The expected path keeps that link,
        // drops the trailing separator, and takes the case "QData" of the existing folder rather
        // than the "qdata" in the registry.
        ASSERT_TRUE(QFile::link(prefix + "/drive_d", prefix + "/dosdevices/d:"));
        QFile hive(prefix + "/system.reg");
        ASSERT_TRUE(hive.open(QIODevice::WriteOnly));
        hive.write("WINE REGISTRY Version 2\n;; All keys relative to \\\\Machine\n#arch=win64\n\n" + c.keys);
        hive.close();
        m_env.set("WINEPREFIX", prefix);
        // A new context for each prefix keeps values from the previous case from carrying over.
        m_context = QuarvexContext();
        loadQuarvexSettings(m_context);
        EXPECT_EQ(m_context.dataPath, prefix + "/dosdevices/d:/QData");
        EXPECT_EQ(m_context.userName, "ann");
    }
}

TEST_F(QuarvexContextTest, LabelsKeepPairsApartAndEmptyValuesEmpty)
{
    const struct {
        QString values;
        QStringList expected; // Material1, Material2, Labor1, Labor2, Mile3, Mile4
    } cases[] = {
        {"\"Material1\"=\"Cost\"\r\n\"Material2\"=\"Cost\"\r\n\"Labor1\"=\"InDirect\"\r\n\"Mile3\"=\"\"\r\n",
         {"Cost", "Cost1", "InDirect", "InDirect1", "", "Mile4"}},
        {"\"Labor1\"=\"Direct\"\r\n\"Labor2\"=\"direct\"\r\n\"Material2\"=\"Direct\"\r\n\"Mile4\"=\"Hand-over\"\r\n",
         {"Direct", "Direct1", "Direct", "direct", "Mile3", "Hand-over"}},
    };
    // Both cases load into one labels object, and the second expects Material1 to be "Direct"
    // rather than the "Cost" of the first case, so nothing carries over. A second label that
    // equals its pair is given "1", and the comparison is case-sensitive ("Direct" and "direct"
    // stay as they are). An empty value stays empty instead of taking its default.
    for (const auto &c : cases) {
        useRegistry("[Labels]\r\n" + c.values);
        loadLabels(m_context.labels);
        const QuarvexLabels &l = m_context.labels;
        EXPECT_EQ(QStringList({l.Material1, l.Material2, l.Labor1, l.Labor2, l.Mile[3], l.Mile[4]}), c.expected);
    }
}

TEST_F(QuarvexContextTest, FillMRUAndTheDataFolderListReadTheUsersKey)
{
    useRegistry("[USERS\\Ann\\MRULIST]\r\n\"MRU1\"=\"Tower\"\r\n\"MRU2\"=\"Depot\"\r\n\"MRU4\"=\"\"\r\n"
                "\"PATH1\"=\"C:\\\\QData\"\r\n\"PATH3\"=\"/srv/q\"\r\n\"PATH4\"=\"\"\r\n");
    // The key is named "Ann" but the user is "ann", so the users key is expected to match
    // regardless of case.
    m_context.userName = "ann";
    // A stale fifth entry must be cleared, since every MRU slot is reset even when its value is
    // absent.
    m_context.mru[5] = "stale";
    fillMRU(m_context);
    EXPECT_EQ(QStringList(m_context.mru.begin() + 1, m_context.mru.end()), QStringList({"Tower", "Depot", "", "", ""}));
    QString error;
    // Empty and absent PATH values are skipped, and the escaped backslashes come back as single
    // ones.
    EXPECT_EQ(readDataPathList(m_context.userName, error), QStringList({"C:\\QData", "/srv/q"}));
    EXPECT_EQ(error, "");
    EXPECT_TRUE(QString::fromUtf8([] {
                    QFile log(debugLogPath());
                    return log.open(QIODevice::ReadOnly) ? log.readAll() : QByteArray();
                }())
                    .contains("]  FillMRU\r\n"));
    // Without a user name, the MRU list is left empty.
    m_context.userName = "";
    fillMRU(m_context);
    EXPECT_EQ(m_context.mru[1], "");
}

TEST_F(QuarvexContextTest, AValueThatIsNotTextIsAnError)
{
    useRegistry("[SYSTEM]\r\n\"DATAPATH\"=\"/nowhere\"\r\n\"LASTUSER\"=dword:00000007\r\n"
                "[USERS\\Ann\\MRULIST]\r\n\"MRU1\"=\"Tower\"\r\n\"MRU2\"=hex:01\r\n\"MRU3\"=\"Depot\"\r\n");
    m_context.userName = "before";
    try {
        loadQuarvexSettings(m_context);
        FAIL() << "no error";
    } catch (const RegistryError &error) {
        // The error is raised at LASTUSER, so DATAPATH, read before it, is kept and the user name
        // is left as it was.
        EXPECT_TRUE(error.message().startsWith("Invalid data type for 'LASTUSER'")) << error.message().toStdString();
    }
    EXPECT_EQ(m_context.dataPath, "/nowhere");
    EXPECT_EQ(m_context.userName, "before");

    ScriptedUi ui;
    m_context.userName = "Ann";
    // fillMRU returns the failure text instead of showing it: MRU1, read before the bad MRU2, is
    // kept, and MRU3 after it is not read.
    const QString failure = fillMRU(m_context);
    EXPECT_EQ(m_context.mru[1], "Tower");
    EXPECT_EQ(m_context.mru[3], "");
    EXPECT_TRUE(failure.startsWith("Invalid data type for 'MRU2'")) << failure.toStdString();
    EXPECT_TRUE(ui.shown.isEmpty());
}
