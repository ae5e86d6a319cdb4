/*
 * Tests IniFile, which reads and edits INI files. Sections and keys are looked up without case,
 * and the first section of a name wins. Typed reads fall back to their defaults. Edits keep the
 * file's lines, comments and line endings and append new keys to their section. Saving replaces
 * the file in one step and reports failures by path. A file that is not UTF-8 is read and written
 * as Windows-1252. The fixture writes raw bytes to Test.INI in a temporary folder and reads back
 * the saved bytes.
 */
#include "platform/IniFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {
class IniFileTest : public ::testing::Test {
protected:
    QString path() const { return m_dir.filePath(QStringLiteral("Test.INI")); }
    // An ASSERT here returns from this helper only, not from the test. The file closes when it
    // leaves scope, before the IniFile under test opens it.
    void writeFile(const QByteArray &bytes) const
    {
        QFile file(path());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    QByteArray fileBytes() const
    {
        QFile file(path());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QTemporaryDir m_dir;
};
} // namespace

TEST_F(IniFileTest, ReadsSectionsAndKeysWithoutCaseAndTrimsValues)
{
    // "12x" is not a whole integer, so the default is read; the quotes around the name's value are
    // stripped; [empty] has no keys.
    writeFile("; a comment\n[Options]\n  Width = 12 \nName=\"quoted text\"\nBad=12x\n[empty]\n[OPTIONS]\nWidth=99\n");
    const IniFile ini(path());
    EXPECT_EQ(ini.readInteger("options", "WIDTH", 0), 12); // the first section of that name holds
    EXPECT_EQ(ini.readString("OPTIONS", "name", "-"), "quoted text");
    EXPECT_EQ(ini.readInteger("Options", "Bad", 7), 7);
    EXPECT_EQ(ini.readString("Options", "Missing", "dflt"), "dflt");
    EXPECT_EQ(ini.readString("Nowhere", "Width", "dflt"), "dflt");
    // A nonzero number reads as true.
    EXPECT_TRUE(ini.readBool("Options", "Width", false));
    EXPECT_FALSE(ini.hasKey("empty", "Width"));
}

TEST_F(IniFileTest, WriteKeepsOrderAppendsKeysToTheirSectionAndSectionsAtTheEnd)
{
    // CRLF endings, a comment and a blank line between sections; each must survive the save
    // unchanged.
    writeFile("[First]\r\nA=1\r\n; keep me\r\nb=2\r\n\r\n[Second]\r\nC=3\r\n");
    IniFile ini(path());
    // "first" finds "[First]" and "B" finds "b"; the file keeps its own spelling "b" and only the
    // value changes.
    ini.writeString("first", "B", "two");
    // The new key goes after the section's last key, before the blank line that ends the section.
    ini.writeInteger("FIRST", "New", 5);
    ini.writeBool("Third", "Flag", true);
    // A newline in a value is written as a space, so the value stays on one line.
    ini.writeString("Second", "C", "line\nbreak");
    ASSERT_TRUE(ini.save()) << ini.errorString().toStdString();
    EXPECT_EQ(fileBytes(),
              QByteArray("[First]\r\nA=1\r\n; keep me\r\nb=two\r\nNew=5\r\n\r\n[Second]\r\nC=line break\r\n"
                         "[Third]\r\nFlag=1\r\n"));
}

TEST_F(IniFileTest, LongValuesAreReadCutTo2047Characters)
{
    const QString longValue(3000, QLatin1Char('x'));
    IniFile ini(path());
    // All 3000 characters are written; only reading cuts the value to 2047.
    ini.writeString("S", "K", longValue);
    ASSERT_TRUE(ini.save());
    EXPECT_EQ(IniFile(path()).readString("S", "K", ""), QString(2047, QLatin1Char('x')));
}

TEST_F(IniFileTest, SaveReplacesTheFileInOneStep)
{
    writeFile("[S]\nK=old\n");
    struct stat before {};
    ASSERT_EQ(::stat(QFile::encodeName(path()).constData(), &before), 0);
    IniFile ini(path());
    ini.writeString("S", "K", "new");
    ASSERT_TRUE(ini.save());
    struct stat after {};
    ASSERT_EQ(::stat(QFile::encodeName(path()).constData(), &after), 0);
    EXPECT_NE(before.st_ino, after.st_ino); // a new file renamed over the old one, not rewritten in place
    EXPECT_EQ(fileBytes(), QByteArray("[S]\nK=new\n"));
    // No temporary file is left in the folder, hidden ones included.
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"Test.INI"});
}

TEST_F(IniFileTest, FailedSaveNamesTheFile)
{
    const QString missing = m_dir.filePath(QStringLiteral("no/such/folder/Test.INI"));
    IniFile ini(missing);
    ini.writeString("S", "K", "v");
    EXPECT_FALSE(ini.save());
    // The message takes the form "Unable to write to <path>: <system error text>".
    EXPECT_EQ(ini.errorString(), "Unable to write to " + missing + ": No such file or directory");
}

TEST_F(IniFileTest, ManySectionsReadAndWriteInFileOrder)
{
    // 200,000 project sections, a thousand of them read: a scan of the file per lookup took minutes.
    constexpr int Sections = 200000;
    QByteArray bytes = "[Crewmint]\nInbox=/in\n";
    for (int i = 0; i < Sections; ++i)
        bytes += "[P" + QByteArray::number(i) + "]\nJOBNUMBER=J" + QByteArray::number(i) + "\n\n";
    writeFile(bytes);
    IniFile ini(path());
    // The [Crewmint] section makes 200,001.
    EXPECT_EQ(ini.sectionCount(), Sections + 1);
    // Steps of 200 give the thousand lookups, with the names given in lower case.
    for (int i = 0; i < Sections; i += Sections / 1000)
        ASSERT_EQ(ini.readString(QString("p%1").arg(i), "jobnumber", ""), QString("J%1").arg(i));
    ini.writeString("P7", "MRU_PHASE", "1,2");
    ini.writeString("p8", "JobNumber", "changed");
    ini.writeString("New", "JOBNUMBER", "N");
    // A read sees an unsaved write.
    EXPECT_EQ(ini.readString("P7", "mru_phase", ""), "1,2");
    ASSERT_TRUE(ini.save());
    // The new key lands inside [P7] before its blank line, and [P8] keeps its own spelling
    // although "p8" was written; the new section is appended at the end.
    bytes.replace("[P7]\nJOBNUMBER=J7\n\n", "[P7]\nJOBNUMBER=J7\nMRU_PHASE=1,2\n\n");
    bytes.replace("[P8]\nJOBNUMBER=J8\n", "[P8]\nJOBNUMBER=changed\n");
    EXPECT_EQ(fileBytes(), bytes + "[New]\nJOBNUMBER=N\n");
}

TEST_F(IniFileTest, AFileThatIsNotUtf8IsReadAndWrittenAsWindows1252)
{
    // "é", "€", the unassigned byte 0x81 and "ß" as Windows-1252 stores them.
    const QByteArray other = "[Other]\nName=Caf\xE9 \x80\x81\nNote=Stra\xDF"
                             "e\n";
    writeFile("[Crewmint]\nInbox=/in\n" + other);
    IniFile ini(path());
    // The unassigned byte reads as U+0081, so the save writes it back as the same byte.
    EXPECT_EQ(ini.readString("Other", "Name", ""), QString::fromUtf8("Café €\u0081"));
    ini.writeString("Crewmint", "Inbox", QString::fromUtf8("/données/日本"));
    ASSERT_TRUE(ini.save());
    // The other section keeps its bytes; what the code page cannot hold becomes "?".
    EXPECT_EQ(fileBytes(), "[Crewmint]\nInbox=/donn\xE9"
                           "es/??\n" +
                               other);

    // A UTF-8 file stays UTF-8: the new key below is written in UTF-8 bytes.
    const QByteArray utf8 = "[S]\nK=Caf\xC3\xA9\n";
    writeFile(utf8);
    IniFile unicode(path());
    EXPECT_EQ(unicode.readString("S", "K", ""), QString::fromUtf8("Café"));
    unicode.writeString("S", "J", QString::fromUtf8("日本"));
    ASSERT_TRUE(unicode.save());
    EXPECT_EQ(fileBytes(), utf8 + "J=\xE6\x97\xA5\xE6\x9C\xAC\n");
}
