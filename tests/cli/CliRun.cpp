/*
 * Carries out the shared fixture behind the command-line tests. SetUp writes the standard project
 * into a fresh data folder and points --data at it. start launches the built program with an
 * environment cut off from the real user's, finish waits for it and collects the exit code and
 * both streams, and cli chains the two. setting reads back the settings file so tests can see what
 * a run recorded.
 */
#include "cli/CliRun.h"

#include "platform/IniFile.h"
#include "support/FaultFiles.h"

#include <QProcess>

#include <sys/resource.h>
#include <unistd.h>

void CliFixture::SetUp()
{
    m_fixture.standardProject();
    m_data = m_fixture.write();
    m_globalArgs = {QStringLiteral("--data"), m_data};
}

CliFixture::Result CliFixture::cli(const QStringList &args) const
{
    const std::unique_ptr<QProcess> process = start(args);
    return finish(*process);
}

std::unique_ptr<QProcess> CliFixture::start(const QStringList &args, User user,
                                            const std::function<void()> &inChild) const
{
    auto process = std::make_unique<QProcess>();
    if (inChild)
        process->setChildProcessModifier(inChild);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TOCREWMINT_HOME"), programFolder());
    env.insert(QStringLiteral("HOME"), m_home.path()); // no registry file of the user's
    env.remove(QStringLiteral("WINEPREFIX"));
    env.remove(QStringLiteral("QUARVEX_REGISTRY"));
    env.insert(QStringLiteral("Temp"), m_home.path() + QStringLiteral("/tmp"));
    // m_extraEnv is inserted last, so a test's values override any of those set above, the program
    // folder variable included.
    env.insert(m_extraEnv);
    process->setProcessEnvironment(env);
    const QString program = qEnvironmentVariable("TOCREWMINT_BUILD_DIR") + QStringLiteral("/src/cli/tocrewmint-cli");
    const QStringList arguments = m_globalArgs + args;
    if (m_fileSizeLimit >= 0)
        process->setChildProcessModifier([limit = rlim_t(m_fileSizeLimit)] {
            const rlimit fileSize{limit, limit};
            ::setrlimit(RLIMIT_FSIZE, &fileSize);
        });
    uid_t uid = 0;
    gid_t gid = 0;
    // The ids are switched to nobody's only when running as root and only if those ids are found.
    // Otherwise the program runs as the current user.
    if (user == User::Ordinary && ::geteuid() == 0 && nobodyIds(uid, gid))
        process->start(QStringLiteral("setpriv"),
                       QStringList{QStringLiteral("--reuid=%1").arg(uid), QStringLiteral("--regid=%1").arg(gid),
                                   QStringLiteral("--clear-groups"), program} +
                           arguments);
    else
        process->start(program, arguments);
    return process;
}

CliFixture::Result CliFixture::finish(QProcess &process)
{
    EXPECT_TRUE(process.waitForFinished(60000));
    // A crash or a kill gives exit code -1, which no test expects, so it fails the status checks.
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromUtf8(process.readAllStandardOutput()), QString::fromUtf8(process.readAllStandardError())};
}

QString CliFixture::lineItemPath() const { return projectPath() + QLatin1Char('/') + QuarvexFixture::lineItemFile; }

QString CliFixture::setting(const QString &section, const QString &key) const
{
    const IniFile ini(programFolder() + QStringLiteral("/ToCrewmint.INI"));
    return ini.readString(section, key, QStringLiteral("<none>"));
}
