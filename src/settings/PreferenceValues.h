#pragma once

#include <QString>

struct AppSettings;

// What the preferences dialog shows and hands back: the export folder text and
// the options of the settings store.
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

// Copies the values into the store. A non-blank export folder text that differs
// from Inbox sets Inbox to that folder + "/CrewmintInbox" and creates it when
// missing, telling the user "Path created: <inbox>"; when it cannot be made the
// reason is shown and logged and Inbox falls back to the default folder. A
// milestone index from -8 to -1 switches milestone logging off. Returns true
// when the inbox was set anew, so that views of it can follow.
bool applyPreferenceValues(const PreferenceValues &values, AppSettings &settings);
