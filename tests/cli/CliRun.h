#pragma once

#include "fixtures/QuarvexFixture.h"

#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

// A data folder with the standard project, an empty program folder and a way
// to run the built tocrewmint-cli on them.
class CliFixture : public ::testing::Test {
protected:
    struct Result {
        int exitCode = -1;
        QString out;
        QString err;
    };

    void SetUp() override;

    // Ordinary: as the user "nobody" when the tests run as root, so that permissions apply.
    enum class User { Same, Ordinary };

    // Runs "tocrewmint-cli <m_globalArgs> args...".
    Result cli(const QStringList &args) const;
    // Starts it without waiting; as Ordinary under root through setpriv, with the ids of "nobody".
    // inChild runs in the child before the program starts.
    std::unique_ptr<QProcess> start(const QStringList &args, User user = User::Same,
                                    const std::function<void()> &inChild = {}) const;
    static Result finish(QProcess &process);

    // The folder TOCREWMINT_HOME names; a temporary folder unless set.
    QString programFolder() const { return m_programFolder.isEmpty() ? m_home.path() : m_programFolder; }
    void setProgramFolder(const QString &folder) { m_programFolder = folder; }
    // Runs it with the largest file it may write limited to bytes (RLIMIT_FSIZE).
    void setFileSizeLimit(qint64 bytes) { m_fileSizeLimit = bytes; }
    // The temporary folder that holds the program folder (unless set), the inbox and the scratch folder.
    QString home() const { return m_home.path(); }
    QString inbox() const { return m_home.path() + QStringLiteral("/inbox"); }
    QString projectPath() const { return m_fixture.projectPath(QStringLiteral("HILL")); }
    QString lineItemPath() const;
    // A value of the settings file.
    QString setting(const QString &section, const QString &key) const;

    QuarvexFixture m_fixture;
    QString m_data;
    // Given before the command; "--data <m_data>" unless a test changes it.
    QStringList m_globalArgs;
    // Set in the program's environment on top of the fixture's.
    QProcessEnvironment m_extraEnv;

private:
    QTemporaryDir m_home;
    QString m_programFolder;
    qint64 m_fileSizeLimit = -1;
};
