#pragma once

#include <QString>
#include <QStringList>

#include <array>

// quarvex's label captions. Arrays are indexed from 1 like the captions'
// value names; element 0 is unused. A new record holds the reset values.
struct QuarvexLabels {
    QuarvexLabels();

    std::array<QString, 5> Alteration;
    std::array<QString, 5> BidResult;
    std::array<QString, 5> Contact;
    std::array<QString, 7> General;
    std::array<QString, 5> Location;
    std::array<QString, 9> Mile;
    QString Markup1;
    QString Markup2;
    QString Material1;
    QString Material2;
    QString Labor1;
    QString Labor2;
};

// Where quarvex keeps its data and who uses it: the data folder, the user, the
// user's recent projects and the labels. Each program's start-up makes one.
struct QuarvexContext {
    QString dataPath;
    QString userName;
    QString fullName;
    QString userTitle;
    QString mobile;
    QString email;
    QString systemName = QStringLiteral("QuarvexSystem");
    std::array<QString, 6> mru; // 1..5, 1 the most recent; element 0 unused
    QuarvexLabels labels;
};

// Registry keys under LOCAL_MACHINE.
extern const QString QuarvexSystemKey; // "SOFTWARE\Zentrova Software Corp.\quarvex\2.0\SYSTEM"
extern const QString QuarvexLabelsKey; // "SOFTWARE\Zentrova Software Corp.\quarvex\2.0\Labels"

// DataPath of the SYSTEM key as a native path (empty when the registry has none).
QString registryDataPath();
// The data folder and the user from the SYSTEM key, with the data-folder fallback to
// the program folder or its parent, then the labels. TOCREWMINT_DATA (else the system's data
// folder, see SystemConfig) names the data folder before the registry does. Throws RegistryError when a value
// is not text (the fields after it keep their values).
void loadQuarvexSettings(QuarvexContext &context);
// The context at start-up: loadQuarvexSettings; a value that is not text is logged and its
// text put in error.
QuarvexContext startupContext(QString &error);
// Reads the 36 captions with their defaults; Material2 and Labor2 get "1"
// appended when equal to Material1 and Labor1.
void loadLabels(QuarvexLabels &labels);
// The recent projects mru[1..5] of the context's user. A value that is not text is logged
// and ends the reading; its text comes back (empty when none).
QString fillMRU(QuarvexContext &context);
// The user's data folders PATH1..PATH4 in that order, missing and empty ones
// left out; Windows paths are mapped through the registry's Wine prefix. A
// value that is not text is logged and ends the reading, its text put in error.
QStringList readDataPathList(const QString &userName, QString &error);
