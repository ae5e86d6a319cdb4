/*
 * Tests how a phase's line items are stamped. The milestone option puts 1 into a milestone column
 * (M1, M2 and so on) of each of the phase's rows, and the reference option writes a timestamped
 * text into the reference field. SetUp keeps a copy of the written table in m_before. stamp() runs
 * stampPhaseLineItems with choices built from m_settings, gathers status lines through
 * StatusProgress and gathers returned messages in m_shown. Tests compare records or raw file
 * bytes, check that refused or failing stamps write nothing, and check that one-pass stamping of
 * several phases leaves the bytes of stamping them one by one.
 */
#include "export/LineItemStamping.h"
#include "env/QuarvexContext.h"
#include "export/ExportJob.h"
#include "fixtures/HostileTables.h"
#include "fixtures/QuarvexFixture.h"
#include "paradox/ParadoxFile.h"
#include "platform/Progress.h"
#include "project/ProjectOpening.h"
#include "settings/Settings.h"
#include "sql/RecordPatcher.h"
#include "sql/Table.h"
#include "support/ScriptedUi.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {

// Column positions in the line-item table. The phase link is at 1 and M1 is at 7, with later
// milestones following it, so index 1 (M2) is column 8. The reference text is at 15.
const int PhaseField = 1, FirstMilestone = 7, ReferenceField = 15;

class LineItemStampingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Three items in phase 7 give the "\3" count in the step statuses that the first test
        // expects.
        m_fixture.standardProject().lineItem(5, 7, 1, 1000, 1); // phase 7 gets a third line item
        m_fixture.write();
        m_project.path = m_fixture.projectPath("HILL");
        // The snapshot is taken right after write, so every comparison is against the table
        // exactly as the fixture wrote it.
        m_before = lineItems();
    }
    QString lineItemPath() const { return m_fixture.projectPath("HILL") + "/" + QuarvexFixture::lineItemFile; }
    db::TableData lineItems() const { return db::readParadoxTable(lineItemPath()); }
    QByteArray fileBytes() const
    {
        QFile file(lineItemPath());
        // An absent or unreadable file gives empty bytes instead of failing here.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QuarvexFixture m_fixture;
    ScriptedUi m_ui;
    db::TableData m_before;
    AppSettings m_settings;
    ProjectContext m_project;
    QStringList m_shown; // the stamping's messages as the front-ends show them: "inform: " and the text
    // Builds the choice from m_settings on every call, so a test can change the settings between
    // stamps. The returned PhaseStamp tests true on success and false on failure.
    PhaseStamp stamp(int phase)
    {
        const PhaseStamp stamped = stampPhaseLineItems(phase, stampChoice(m_settings), m_project.path, m_progress);
        if (!stamped.message.isEmpty())
            m_shown << QStringLiteral("inform: ") + stamped.message;
        return stamped;
    }

    // Keeps the status lines: each row's count, then the closing lines.
    class StatusProgress : public NullProgress {
    public:
        explicit StatusProgress(QStringList &statuses) : m_statuses(statuses) {}
        void step(int, const QString &text) override { m_statuses << text; }
        bool showsStepStatus() const override { return true; }
        void status(const QString &text) override { m_statuses << text; }

    private:
        QStringList &m_statuses;
    };
    // Declared before m_progress, so the list already exists when the progress object binds its
    // reference to it.
    QStringList m_statuses;
    StatusProgress m_progress{m_statuses};
};

TEST_F(LineItemStampingTest, MilestoneIsSetOnThePhasesLineItemsOnly)
{
    m_settings.stampMilestone = true;
    m_settings.milestoneIndex = 0;
    EXPECT_TRUE(stamp(7));
    // One step line per phase 7 row, "n\3", then the closing line naming M1 for index 0.
    EXPECT_EQ(m_statuses,
              (QStringList{"Logging item 1\\3", "Logging item 2\\3", "Logging item 3\\3", "QX logging to M1"}));
    const db::TableData after = lineItems();
    for (int row = 0; row < m_before.records.size(); ++row) {
        QVector<QVariant> expected = m_before.records.at(row);
        // Only phase 7 rows gain the 1 in M1. Every other value in every row must stay unchanged.
        if (expected.at(PhaseField).toInt() == 7)
            expected[FirstMilestone] = 1;
        EXPECT_EQ(after.records.at(row), expected) << "row " << row;
    }
}

TEST_F(LineItemStampingTest, ReferenceStampIgnoresTheMilestoneIndex)
{
    m_settings.stampReference = true;
    // Index 9 is refused for milestones (see the cases below), but it must not stop a
    // reference-only stamp.
    m_settings.milestoneIndex = 9;
    EXPECT_TRUE(stamp(3));
    EXPECT_EQ(m_statuses.last(), "QX logging to Reference");
    const db::TableData after = lineItems();
    for (int row = 0; row < m_before.records.size(); ++row) {
        const bool phase3 = m_before.records.at(row).at(PhaseField).toInt() == 3;
        const QString reference = after.records.at(row).at(ReferenceField).toString();
        EXPECT_EQ(reference.startsWith("Crewmint: "), phase3) << reference.toStdString();
        // Columns 0 to 14, everything before the reference, stay as they were in every row.
        EXPECT_EQ(after.records.at(row).mid(0, ReferenceField), m_before.records.at(row).mid(0, ReferenceField));
    }
}

TEST_F(LineItemStampingTest, NothingIsWrittenWhenOffRefusedOrWithoutRows)
{
    // Traced cases. With both options off, nothing is written and no status appears. Index 9 names
    // M1 and index 8 names M9; both are refused with "Invalid Milestone", and in the first case
    // the reference is not stamped either. Phase 9 has no line items, so both closing lines appear
    // yet the file stays untouched.
    struct Case {
        bool milestone, reference;
        int index;
        int phase;
        QStringList statuses;
    } cases[] = {
        {false, false, 0, 7, {}},
        {true, true, 9, 7, {"Invalid Milestone M1"}},
        {true, false, 8, 7, {"Invalid Milestone M9"}},
        {true, true, 1, 9, {"QX logging to M2", "QX logging to Reference"}},
    };
    // Taken once, because every case must leave the file byte for byte as it was.
    const QByteArray bytes = fileBytes();
    for (const Case &c : cases) {
        m_settings.stampMilestone = c.milestone;
        m_settings.stampReference = c.reference;
        m_settings.milestoneIndex = c.index;
        m_statuses.clear();
        stamp(c.phase);
        EXPECT_EQ(m_statuses, c.statuses);
        EXPECT_EQ(fileBytes(), bytes);
    }
    // Refusals and empty phases report only through statuses, never as a shown message.
    EXPECT_TRUE(m_shown.isEmpty());
}

TEST_F(LineItemStampingTest, AFailingRowEndsThePhaseWithTheMessageAndLeavesTheTableWhole)
{
    m_settings.stampReference = true;
    m_project.path = m_fixture.dataPath(); // no line-item table here
    EXPECT_FALSE(stamp(7));
    ASSERT_EQ(m_shown.size(), 1);
    EXPECT_TRUE(m_shown.at(0).startsWith("inform: DoLogging - Error opening table \r\n"))
        << m_shown.at(0).toStdString();

    // A table without the milestone column: the first row fails, nothing is written.
    m_shown.clear();
    m_settings.stampMilestone = true;
    m_settings.milestoneIndex = 0;
    // Removes column 7 from the field list and from every record, so the rewritten table has no
    // M1.
    db::TableData withoutMilestones = m_before;
    withoutMilestones.fields.remove(FirstMilestone);
    for (auto &record : withoutMilestones.records)
        record.remove(FirstMilestone);
    db::writeParadoxTable(lineItemPath(), withoutMilestones);
    const QByteArray bytes = fileBytes();
    // Points back at the project, which now holds the rewritten table, so the stamp gets as far as
    // its first row.
    m_project.path = m_fixture.projectPath("HILL");
    EXPECT_FALSE(stamp(7));
    ASSERT_EQ(m_shown.size(), 1);
    EXPECT_TRUE(m_shown.at(0).contains("M1")) << m_shown.at(0).toStdString();
    EXPECT_EQ(fileBytes(), bytes);
    EXPECT_TRUE(m_ui.shown.isEmpty()); // the message comes back with the stamp, nothing is shown
}

// Two fields of one name (here a milestone twice): nothing is stamped, and the message names the
// table and the field.
TEST_F(LineItemStampingTest, ATableWithTwoFieldsOfOneNameIsNotStamped)
{
    QStringList names;
    for (const db::FieldDef &field : m_before.fields)
        names << field.name;
    // FirstMilestone + 2 is M3. Renaming it "m2" places it beside M2, which the test counts as one
    // name used twice.
    names[FirstMilestone + 2] = "m2";
    renameFields(lineItemPath(), names);
    const QByteArray bytes = fileBytes();
    m_settings.stampMilestone = true;
    // Index 1 selects M2, the doubled name.
    m_settings.milestoneIndex = 1;
    EXPECT_FALSE(stamp(7));
    ASSERT_EQ(m_shown.size(), 1);
    EXPECT_TRUE(m_shown.at(0).contains(QuarvexFixture::lineItemFile) && m_shown.at(0).contains("\"m2\""))
        << m_shown.at(0).toStdString();
    EXPECT_EQ(fileBytes(), bytes);
}

// An estimate edited over years: its phases' line items interleaved through a table of many
// blocks.
QString writeInterleaved(QuarvexFixture &f)
{
    f.standardProject().project("Mixed Works", "MIX");
    for (int phase = 1; phase <= 12; ++phase)
        f.phase(phase, QStringLiteral("Phase %1").arg(phase), QString());
    // Phase is item * 7 % 12 + 1, so item 1 goes to 8, item 2 to 3 and item 3 to 10. Because 7 and
    // 12 share no factor, each run of 12 items visits all 12 phases, and every phase's 250 rows
    // are spread through the whole table.
    for (int item = 1; item <= 3000; ++item)
        f.lineItem(item, item * 7 % 12 + 1, 1, 1000, item);
    f.write();
    return f.projectPath("MIX");
}

QByteArray lineItemBytes(const QString &projectPath)
{
    QFile file(projectPath + "/" + QuarvexFixture::lineItemFile);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// stampExport writes every phase in one pass; the file must come out as stamping the phases
// one by one leaves it, with the phases interleaved, a phase repeated and one without line items.
TEST_F(LineItemStampingTest, StampingAllPhasesAtOnceLeavesTheBytesOfOneByOne)
{
    // The first list repeats 7 and includes 40, which no line item has. The second list is a
    // single phase.
    for (const QStringList &phases : {QStringList{"7", "12", "3", "7", "40", "1"}, QStringList{"5"}}) {
        QuarvexFixture together, oneByOne;
        ExportRequest request;
        request.projectPath = writeInterleaved(together);
        const QString separatePath = writeInterleaved(oneByOne);
        const QByteArray untouched = lineItemBytes(separatePath);
        request.phaseIds = phases;
        // Milestone on with index 4 and reference off, in the field order the other requests here
        // use.
        request.stamp = {true, 4, false};
        NullProgress quiet;
        const StampResult result = stampExport(request, quiet);
        // The stamped list echoes the request, with the repeat and the empty phase included.
        EXPECT_EQ(result.stamped, phases);
        for (const QString &phase : phases)
            EXPECT_TRUE(stampPhaseLineItems(phase.toInt(), request.stamp, separatePath, quiet));
        EXPECT_EQ(lineItemBytes(request.projectPath), lineItemBytes(separatePath));
        // Proves that stamping changed the file, so the equality above does not compare two
        // untouched copies.
        EXPECT_NE(lineItemBytes(separatePath), untouched);
    }
}

// A record that another program changes after the table was read: the phase it belongs to is
// not stamped, with the message; the other phases are, and the program's change stays.
TEST_F(LineItemStampingTest, AnotherProgramsChangeFailsOnlyItsPhase)
{
    QuarvexFixture f;
    const QString path = writeInterleaved(f);
    const QString file = path + "/" + QuarvexFixture::lineItemFile;
    const db::TableData before = db::readParadoxTable(file);
    int changedRow = 0;
    while (before.records.at(changedRow).at(PhaseField).toInt() != 5)
        ++changedRow;

    db::RecordPatcher table(path, lineItemTableName());
    NullProgress quiet;
    // Index 1 stamps M2, which is column FirstMilestone + 1. add only collects phases; write
    // stamps them all.
    LineItemStamper stamper({true, 1, false}, table, quiet);
    for (int phase : {3, 5, 8})
        EXPECT_TRUE(stamper.add(phase));
    db::ParadoxFile other = db::ParadoxFile::load(file);
    // This update goes through a separate load of the same file and lands between the adds and
    // write.
    other.updateRecord(changedRow, {{4, 99.5}});
    // One PhaseStamp per add, in the order the phases were added.
    const QVector<PhaseStamp> stamps = stamper.write();

    ASSERT_EQ(stamps.size(), 3);
    EXPECT_TRUE(stamps[0] && stamps[2]);
    EXPECT_FALSE(stamps[1]);
    EXPECT_TRUE(stamps[1].message.contains("changed by another program")) << stamps[1].message.toStdString();
    const db::TableData after = db::readParadoxTable(file);
    for (int row = 0; row < before.records.size(); ++row) {
        const int phase = before.records.at(row).at(PhaseField).toInt();
        QVector<QVariant> expected = before.records.at(row);
        // Phases 3 and 8 gain M2. No row of phase 5 does, and only the changed row's column 4
        // differs, holding the other program's 99.5.
        if (phase == 3 || phase == 8)
            expected[FirstMilestone + 1] = 1;
        if (row == changedRow)
            expected[4] = 99.5;
        EXPECT_EQ(after.records.at(row), expected) << "row " << row;
    }
}

TEST(ExportLoggingNames, MilestoneColumnAndStamp)
{
    // Index 9 naming M1 matches the "Invalid Milestone M1" status in the refused cases above.
    EXPECT_EQ(milestoneColumnName(0), "M1");
    EXPECT_EQ(milestoneColumnName(7), "M8");
    EXPECT_EQ(milestoneColumnName(9), "M1");
    EXPECT_EQ(milestoneColumnName(-1), "M0");
    EXPECT_TRUE(referenceStamp(QDateTime(QDate(2024, 3, 5), QTime(14, 7))).startsWith("Crewmint: "));
    // The stamp ends with the day, the year and the 24-hour time of the moment it is given.
    EXPECT_TRUE(referenceStamp(QDateTime(QDate(2024, 3, 5), QTime(14, 7))).endsWith("5, 2024 - 14:07"));
}

} // namespace

// Stamping writes the changed records of one read of the file; the table must come out as
// editing and posting each stamped record one at a time leaves it.
TEST_F(LineItemStampingTest, StampedTableEqualsPostingRecordByRecord)
{
    for (const int mileIndex : {0, 4, 7}) {
        SCOPED_TRACE(mileIndex);
        // Both fixtures hold the same content: the standard project plus the extra phase 7 line
        // item.
        QuarvexFixture byRecord, stamped;
        for (QuarvexFixture *f : {&byRecord, &stamped}) {
            f->standardProject().lineItem(5, 7, 1, 1000, 1);
            f->write();
        }
        db::Table table;
        table.setDatabaseName(byRecord.projectPath("HILL"));
        table.setTableName(QuarvexFixture::lineItemFile);
        table.open();
        const int phase = table.fieldIndex("Link_Phs");
        // The reference route walks every row and, for phases 7 and 3, edits the record, sets the
        // milestone by its column name and posts that record alone.
        for (table.first(); !table.eof(); table.next()) {
            if (table.value(phase).toInt() != 7 && table.value(phase).toInt() != 3)
                continue;
            table.edit();
            table.setValue(milestoneColumnName(mileIndex), 1);
            table.post();
        }
        table.close();

        ExportRequest request;
        request.projectPath = stamped.projectPath("HILL");
        request.phaseIds = QStringList{"7", "3"};
        request.stamp = {true, mileIndex, false};
        NullProgress quiet;
        ASSERT_TRUE(stampExport(request, quiet).ok());
        const auto bytesOf = [](const QuarvexFixture &f) {
            QFile file(f.projectPath("HILL") + "/" + QuarvexFixture::lineItemFile);
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        };
        EXPECT_EQ(bytesOf(stamped), bytesOf(byRecord));
        // fileBytes reads the SetUp project, which was written with the same content and never
        // stamped, so the stamped file must differ from it.
        EXPECT_NE(bytesOf(stamped), fileBytes()); // the untouched project
    }
}
