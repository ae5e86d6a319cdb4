#pragma once

#include "platform/UserMessage.h"

#include <QString>
#include <QVector>

struct AppSettings;

// What the preferences dialog shows and hands back: the export folder text and
// the options of the settings.
struct PreferenceValues {
    QString exportHome;
    bool showHeader = true;
    bool showActivity = true;
    bool showMaterial = false;
    int collapseTasks = 2;     // -1 when no grouping is chosen
    int collapseMaterials = 2; // -1 when no grouping is chosen
    bool incMileLog = false;
    bool incRefLog = false;
    int mileIndex = 0; // -1 when no milestone is chosen
};

// The values the dialog opens with.
PreferenceValues preferenceValues(const AppSettings &settings);

// What applying the values did: whether the inbox was set anew, so that views of it can
// follow, and what the user is to be told.
struct AppliedPreferences {
    bool inboxSet = false;
    QVector<UserMessage> messages;
};

// Copies the values into the settings. A non-blank export folder text that differs
// from the inbox sets the inbox to that folder + "/CrewmintInbox" and creates it when
// missing, telling the user "Path created: <inbox>"; when it cannot be made the
// reason is told and logged and the inbox falls back to the default folder. A
// milestone index from -8 to -1 switches milestone logging off.
AppliedPreferences applyPreferenceValues(const PreferenceValues &values, AppSettings &settings);
