#include "cli/CliRun.h"
#include "paradox/ParadoxFile.h"
#include "writers/WriterTestSupport.h"

#include <QCryptographicHash>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// Where a run is killed: just before the call-th matching rename or open for writing.
struct KillPoint {
    const char *name;
    const char *call;   // "rename", "open-write" or "fsync"
    const char *suffix; // of the file name
    int count;
    QStringList phases;  // exported by the killed run, stamped in M2
    bool sent;           // its files reached the inbox
    const char *reason;  // part of its record's reason once the next run finished it
    QStringList stamped; // phases it stamped before it was killed
};

const KillPoint killPoints[] = {
    {"WhileTheSecondFileIsWritten", "open-write", ".tmp", 2, {"3"}, false, "nothing was sent", {}},
    {"BetweenTheTwoRenames", "rename", ".csv", 1, {"3"}, true, "a later run put them in place", {}},
    {"AfterPlacingBeforeRecording", "rename", "ToCrewmint.INI", 1, {"3"}, true, "a later run recorded", {}},
    {"AsStampingStarts", "open-write", "Qvex_Prd.db", 1, {"3", "7"}, true, "restamp 1", {}},
    {"AfterStampingBeforeItIsRecorded", "fsync", "Qvex_Prd.db", 1, {"3", "7"}, true, "restamp 1", {"3", "7"}},
};

QString sha256(const QString &path)
{
    return QString::fromLatin1(QCryptographicHash::hash(fileBytes(path), QCryptographicHash::Sha256).toHex());
}

// Exports cut short or run together: the inbox holds only whole pairs of files, each as its
// run recorded it; every phase in the inbox is recorded as sent, none is sent twice; every run
// is in the history.
class CliTransactionTest : public CliFixture {
protected:
    Result exportHill(const QStringList &options) const
    {
        return cli(QStringList{"export", "Hill Street Offices", "--inbox", inbox()} + options);
    }
    void killAt(const KillPoint &point)
    {
        QProcessEnvironment kill;
        kill.insert("LD_PRELOAD", qEnvironmentVariable("TOCREWMINT_BUILD_DIR") + "/tests/support/libkillshim.so");
        kill.insert("ASAN_OPTIONS", qEnvironmentVariable("ASAN_OPTIONS") + ":verify_asan_link_order=0");
        kill.insert("KILLSHIM_CALL", point.call);
        kill.insert("KILLSHIM_SUFFIX", point.suffix);
        kill.insert("KILLSHIM_COUNT", QString::number(point.count));
        m_extraEnv = kill;
        QStringList options = {"--job", "J-1", "--stamp-milestone", "2"};
        for (const QString &phase : point.phases)
            options << "--phase" << phase;
        const Result killed = exportHill(options);
        m_extraEnv = QProcessEnvironment();
        ASSERT_EQ(killed.exitCode, -1) << "not killed: " << killed.err.toStdString();
    }
    QJsonArray historyRuns() const
    {
        const Result result = cli({"history", "--json"});
        EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
        return QJsonDocument::fromJson(result.out.toUtf8()).object().value("runs").toArray();
    }
    // Each line item's phase and M2, as "phase:value", sorted.
    QStringList milestones() const
    {
        const db::TableData items = db::readParadoxTable(lineItemPath());
        const auto field = [&](const QString &name) {
            for (int i = 0; i < items.fields.size(); ++i)
                if (items.fields.at(i).name.compare(name, Qt::CaseInsensitive) == 0)
                    return i;
            return -1;
        };
        const int phase = field("Link_Phs"), m2 = field("M2");
        QStringList values;
        for (const auto &record : items.records)
            values << record.value(phase).toString() + ":" + record.value(m2).toString();
        values.sort();
        return values;
    }
    // The export files of the inbox, each pair as its done run recorded it.
    void expectWholePairs(const QJsonArray &runs) const
    {
        QStringList expected;
        for (const QJsonValue &value : runs) {
            const QJsonObject run = value.toObject();
            if (run.value("status").toString() != "done")
                continue;
            for (const QJsonValue &file : run.value("files").toArray()) {
                const QString path = file.toObject().value("path").toString();
                EXPECT_EQ(sha256(path), file.toObject().value("sha256").toString()) << path.toStdString();
                expected << QFileInfo(path).fileName();
            }
        }
        expected.sort();
        EXPECT_EQ(QDir(inbox()).entryList(QDir::Files | QDir::Hidden, QDir::Name), expected);
    }
};

// A run of the command line killed at a chosen step (a preloaded library sends SIGKILL), then
// the next run, which must finish or undo it.
class CliKillTest : public CliTransactionTest, public ::testing::WithParamInterface<KillPoint> {};

TEST_P(CliKillTest, TheNextRunFinishesOrUndoesTheKilledOne)
{
    const KillPoint &point = GetParam();
    ASSERT_NO_FATAL_FAILURE(killAt(point));

    const Result next = exportHill({"--pending", "--job", "J-2"});
    ASSERT_EQ(next.exitCode, 0) << next.err.toStdString();
    EXPECT_TRUE(next.err.contains("Export run 1 of \"Hill Street Offices\" (job J-1)")) << next.err.toStdString();

    const QJsonArray runs = historyRuns();
    ASSERT_EQ(runs.size(), 2); // the killed run and the next
    const QJsonObject killed = runs.at(1).toObject();
    EXPECT_EQ(killed.value("status").toString(), point.sent ? "done" : "interrupted");
    EXPECT_TRUE(killed.value("reason").toString().contains(point.reason))
        << killed.value("reason").toString().toStdString();
    EXPECT_EQ(killed.value("rows").toArray().isEmpty(), !point.sent);
    expectWholePairs(runs);

    // Sent once: the next run took the phases the killed one did not send, and all are recorded.
    QStringList pending = {"3", "7"};
    if (point.sent)
        for (const QString &phase : point.phases)
            pending.removeAll(phase);
    QStringList nextPhases;
    for (const QJsonValue &phase : runs.at(0).toObject().value("phases").toArray())
        nextPhases << QString::number(phase.toObject().value("id").toInt());
    EXPECT_EQ(nextPhases, pending);
    QStringList recorded = setting("HILL", "MRU_PHASE").split(',');
    recorded.sort();
    EXPECT_EQ(recorded, (QStringList{"3", "7"}));
}

TEST_P(CliKillTest, StampsThatAKillLeftUndoneAreFinishedByRestamp)
{
    const KillPoint &point = GetParam();
    if (QString(point.suffix) != "Qvex_Prd.db")
        GTEST_SKIP() << "not killed while stamping";
    ASSERT_NO_FATAL_FAILURE(killAt(point));
    QStringList before = {"3:", "3:", "7:", "7:"};
    for (QString &value : before)
        if (point.stamped.contains(value.left(1)))
            value += "1";
    EXPECT_EQ(milestones(), before);

    const Result restamp = cli({"restamp", "1"});
    EXPECT_EQ(restamp.exitCode, 0) << restamp.err.toStdString();
    EXPECT_EQ(milestones(), (QStringList{"3:1", "3:1", "7:1", "7:1"}));
    const QJsonObject run = historyRuns().at(0).toObject();
    for (const QJsonValue &phase : run.value("phases").toArray())
        EXPECT_TRUE(phase.toObject().value("stamped").toBool()) << phase.toObject().value("id").toInt();
    EXPECT_EQ(cli({"restamp", "1"}).exitCode, 3); // nothing is left to stamp
}

INSTANTIATE_TEST_SUITE_P(Kills, CliKillTest, ::testing::ValuesIn(killPoints),
                         [](const ::testing::TestParamInfo<KillPoint> &info) { return std::string(info.param.name); });

} // namespace

namespace {

// Two exports of one job number started together: one writes, the other is refused (exit 4),
// whichever comes second; never do both succeed with one's files lost.
TEST_F(CliTransactionTest, ExportsOfOneJobStartedTogetherNeverLoseARecordedPhase)
{
    for (int pair = 0; pair < 20; ++pair) {
        const QString job = QString("SAME-%1").arg(pair);
        const std::unique_ptr<QProcess> first =
            start({"export", "Hill Street Offices", "--inbox", inbox(), "--phase", "3", "--job", job});
        const std::unique_ptr<QProcess> second =
            start({"export", "Hill Street Offices", "--inbox", inbox(), "--phase", "7", "--job", job});
        const Result one = finish(*first), other = finish(*second);
        QList<int> codes = {one.exitCode, other.exitCode};
        std::sort(codes.begin(), codes.end());
        EXPECT_EQ(codes, (QList<int>{0, 4})) << job.toStdString() << one.err.toStdString() << other.err.toStdString();
    }
    const QJsonArray runs = historyRuns();
    EXPECT_EQ(runs.size(), 40);
    expectWholePairs(runs);
}

} // namespace
