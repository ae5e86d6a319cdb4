/*
 * Tests RegistryFile, which loads a registry export (REGEDIT4 in 8-bit text, or version 5.00 in
 * UTF-16 with a byte order mark) or a Wine system hive. Keys and value names are looked up without
 * case. chooseRegistrySource picks the file to load from the environment, and nativePathOf maps
 * Windows paths into a Wine prefix through its dosdevices folder. The same values written in all
 * three formats must read back alike.
 */
#include "platform/RegistryFile.h"

#include "env/ScopedEnv.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {
// Lookups use the full path under HKEY_LOCAL_MACHINE even for the Wine hive, whose keys are stored
// relative to the machine root.
const QString SystemKey = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Zentrova Software Corp.\\quarvex\\2.0\\SYSTEM";

// The name only labels failures through SCOPED_TRACE.
struct Format {
    const char *name;
    QByteArray bytes;
};

// Prepends the FF FE byte order mark and appends two bytes for each UTF-16 code unit of the text.
QByteArray utf16WithBom(const QString &text)
{
    QByteArray bytes("\xFF\xFE", 2);
    bytes.append(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
    return bytes;
}

// The same values in the three file formats: escapes, an empty value, other
// value kinds (one continued over two lines), an expandable string, non-ASCII
// text, a deleted key and the same path under another root.
std::vector<Format> formats()
{
    // Shared by both export formats. The %EXPAND% marker is swapped per format because the
    // expandable string's hex bytes differ. The HKEY_CURRENT_USER value and the "Ghost" value
    // under the deleted key must not show up in lookups.
    const QString exportBody =
        QString::fromUtf8("\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Zentrova Software Corp.\\quarvex\\2.0\\SYSTEM]\r\n"
                          "\"DATAPATH\"=\"C:\\\\QData\\\\\"\r\n"
                          "\"Bin\"=hex:01,02,\\\r\n  03,04\r\n"
                          "\"LastUser\"=\"Ann \\\"AJ\\\" Lee\"\r\n"
                          "\"Count\"=dword:00000001\r\n"
                          "\"Empty\"=\"\"\r\n"
                          "\"Phase\"=\"Démolition\"\r\n"
                          "@=\"default\"\r\n"
                          "%EXPAND%"
                          "[HKEY_CURRENT_USER\\SOFTWARE\\Zentrova Software Corp.\\quarvex\\2.0\\SYSTEM]\r\n"
                          "\"Other\"=\"user\"\r\n"
                          "[-HKEY_LOCAL_MACHINE\\SOFTWARE\\Gone]\r\n"
                          "\"Ghost\"=\"x\"\r\n");
    const QString expand5 = "\"Expand\"=hex(2):25,00,54,00,25,00,00,00\r\n"; // "%T%" in UTF-16LE
    const QString expand4 = "\"Expand\"=hex(2):25,54,25,00\r\n";             // "%T%" in 8 bits
    // The hive writes key paths with doubled backslashes and a number after the key line, escapes
    // non-ASCII characters with \x, and stores the expandable string as str(2) text.
    const QByteArray wine = "WINE REGISTRY Version 2\n"
                            ";; All keys relative to \\\\Machine\n\n#arch=win32\n\n"
                            "[Software\\\\Zentrova Software Corp.\\\\quarvex\\\\2.0\\\\SYSTEM] 1700000000\n"
                            "#time=1d9a0b0c0d0e0f0\n"
                            "\"DATAPATH\"=\"C:\\\\QData\\\\\"\n"
                            "\"Bin\"=hex:01,02,\\\n  03,04\n"
                            "\"LastUser\"=\"Ann \\\"AJ\\\" Lee\"\n"
                            "\"Count\"=dword:00000001\n"
                            "\"Empty\"=\"\"\n"
                            "\"Phase\"=\"D\\x00e9molition\"\n"
                            "\"Expand\"=str(2):\"%T%\"\n"
                            "@=\"default\"\n";
    // The REGEDIT4 text is written as UTF-8 bytes.
    return {{"REGEDIT4", ("REGEDIT4\r\n" + QString(exportBody).replace("%EXPAND%", expand4)).toUtf8()},
            {"version 5.00", utf16WithBom("Windows Registry Editor Version 5.00\r\n" +
                                          QString(exportBody).replace("%EXPAND%", expand5))},
            {"Wine hive", wine}};
}
} // namespace

TEST(RegistryFile, ReadsTheThreeFormatsAlike)
{
    QTemporaryDir dir;
    for (const Format &format : formats()) {
        SCOPED_TRACE(format.name);
        // One path serves all formats; Truncate clears the previous format's bytes.
        const QString path = dir.filePath("reg.reg");
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(format.bytes);
        file.close();

        RegistryFile reg;
        ASSERT_TRUE(reg.load(path)) << reg.errorString().toStdString();
        const auto text = [&](const QString &key, const QString &name) {
            const auto value = reg.value(key, name);
            return value && value->isText ? value->text : QStringLiteral("<none>");
        };
        // Key and name given in other cases still match.
        EXPECT_EQ(text(SystemKey.toLower(), "datapath"), "C:\\QData\\");
        EXPECT_EQ(text(SystemKey, "LASTUSER"), "Ann \"AJ\" Lee");
        EXPECT_EQ(text(SystemKey, "Empty"), "");
        EXPECT_EQ(text(SystemKey, "Phase"), QString::fromUtf8("Démolition"));
        EXPECT_EQ(text(SystemKey, "Expand"), "%T%");
        // An empty name reads the "@" default value.
        EXPECT_EQ(text(SystemKey, ""), "default");
        ASSERT_TRUE(reg.value(SystemKey, "Count").has_value());
        // dword and hex values load but are not text.
        EXPECT_FALSE(reg.value(SystemKey, "Count")->isText);
        EXPECT_FALSE(reg.value(SystemKey, "Bin")->isText);
        EXPECT_FALSE(reg.value(SystemKey, "Missing").has_value());
        // "Other" lives only under HKEY_CURRENT_USER, so the same path under HKEY_LOCAL_MACHINE
        // does not find it.
        EXPECT_FALSE(reg.value(SystemKey, "Other").has_value());
        // A key written with a leading "-" is deleted, and the values listed after it are dropped
        // with it.
        EXPECT_FALSE(reg.hasKey("HKEY_LOCAL_MACHINE\\SOFTWARE\\Gone"));
    }
}

TEST(RegistryFile, RefusesAFileOfAnotherKindByName)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("notes.txt");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("[Crewmint]\nInbox=/tmp\n");
    file.close();
    RegistryFile reg;
    // A file without a registry header is refused, and the error names the path; a missing file is
    // refused the same way.
    EXPECT_FALSE(reg.load(path));
    EXPECT_TRUE(reg.errorString().contains(path));
    EXPECT_FALSE(reg.load(dir.filePath("missing.reg")));
    EXPECT_TRUE(reg.errorString().contains("missing.reg"));
}

// The order is the file named by the registry variable, then system.reg in WINEPREFIX, then HOME's
// .wine/system.reg, else no file. winePrefix is set only where a dosdevices folder sits beside the
// chosen file.
TEST(RegistryFile, ChoosesTheExplicitFileThenTheWinePrefixThenHome)
{
    QTemporaryDir dir;
    const QString prefix = dir.filePath("prefix");
    const QString home = dir.filePath("home");
    ASSERT_TRUE(QDir().mkpath(prefix + "/dosdevices") && QDir().mkpath(home + "/.wine"));
    // Empty files are enough; only their existence counts.
    for (const QString &file : {prefix + "/system.reg", home + "/.wine/system.reg"}) {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    ScopedEnv env;
    env.set("HOME", home);
    env.set("QUARVEX_REGISTRY", prefix + "/system.reg");
    // A blank WINEPREFIX counts as unset.
    env.set("WINEPREFIX", "");
    EXPECT_EQ(chooseRegistrySource().file, prefix + "/system.reg");
    EXPECT_EQ(chooseRegistrySource().winePrefix, prefix); // dosdevices beside the file
    env.set("QUARVEX_REGISTRY", home + "/.wine/system.reg");
    EXPECT_EQ(chooseRegistrySource().winePrefix, ""); // no dosdevices there
    env.set("QUARVEX_REGISTRY", "");
    // The trailing slash is dropped in both results.
    env.set("WINEPREFIX", prefix + "/");
    EXPECT_EQ(chooseRegistrySource().file, prefix + "/system.reg");
    EXPECT_EQ(chooseRegistrySource().winePrefix, prefix);
    env.set("WINEPREFIX", "");
    EXPECT_EQ(chooseRegistrySource().file, home + "/.wine/system.reg");
    EXPECT_EQ(chooseRegistrySource().winePrefix, home + "/.wine");
    // A HOME without a .wine folder leaves no file to choose.
    env.set("HOME", dir.filePath("nobody"));
    EXPECT_EQ(chooseRegistrySource().file, "");
}

TEST(RegistryFile, MapsWindowsPathsThroughDosdevicesWithoutCase)
{
    QTemporaryDir dir;
    const QString prefix = dir.path();
    ASSERT_TRUE(QDir().mkpath(prefix + "/drive_c/QData/System") && QDir().mkpath(prefix + "/dosdevices"));
    // The drive letter is found through this link, as in a real prefix.
    ASSERT_TRUE(QFile::link(prefix + "/drive_c", prefix + "/dosdevices/c:"));
    // Existing folders are matched without case and given their spelling on disk, while missing
    // ones ("New\x") keep the given spelling. A bare drive maps to its link. Unix and UNC paths,
    // and any path when the prefix is empty, come back unchanged.
    const struct {
        QString value;
        QString prefix;
        QString expected;
    } cases[] = {
        {"C:\\qdata\\SYSTEM", prefix, prefix + "/dosdevices/c:/QData/System"},
        {"c:\\QData\\New\\x", prefix, prefix + "/dosdevices/c:/QData/New/x"},
        {"C:", prefix, prefix + "/dosdevices/c:"},
        {"/srv/qdata", prefix, "/srv/qdata"},
        {"\\\\server\\share", prefix, "\\\\server\\share"},
        {"C:\\QData", "", "C:\\QData"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(nativePathOf(c.value, c.prefix), c.expected) << c.value.toStdString();
}

TEST(RegistryFile, JoinsAValueContinuedOverManyLines)
{
    // 100,000 continuation lines: joining them by repeated concatenation took minutes.
    constexpr int Lines = 100000;
    // The first line holds one byte and each of the 99,999 continuation lines adds one more; the
    // final 00 ends the string.
    QByteArray bytes = "REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Long]\r\n\"Expand\"=hex(2):41,\\\r\n";
    for (int i = 1; i < Lines; ++i)
        bytes += "  42,\\\r\n";
    bytes += "  00\r\n\"After\"=\"next\"\r\n";
    QTemporaryDir dir;
    QFile file(dir.filePath("long.reg"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    file.close();

    RegistryFile reg;
    ASSERT_TRUE(reg.load(file.fileName())) << reg.errorString().toStdString();
    const auto value = reg.value("HKEY_LOCAL_MACHINE\\SOFTWARE\\Long", "Expand");
    ASSERT_TRUE(value && value->isText);
    EXPECT_EQ(value->text, "A" + QString(Lines - 1, 'B'));
    // Parsing carries on correctly after the long value.
    EXPECT_EQ(reg.value("HKEY_LOCAL_MACHINE\\SOFTWARE\\Long", "After")->text, "next");
}
