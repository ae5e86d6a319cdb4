/*
 * Moves options between the settings and the preferences dialog's values. preferenceValues copies
 * them out, and applyPreferenceValues copies them back. The inbox is set through setInbox only
 * when the folder text changed and is not blank. Outcomes of creating the folder are collected as
 * user messages for the caller to show.
 */
#include "settings/PreferenceValues.h"

#include "env/DebugLog.h"
#include "platform/Folders.h"
#include "settings/Settings.h"

namespace {
// Inbox := the chosen folder + "/CrewmintInbox", made when missing.
void setInbox(const QString &exportHome, AppSettings &settings, QVector<UserMessage> &messages)
{
    // The chosen folder is passed through withoutTrailingSeparator before "/CrewmintInbox" is
    // appended.
    settings.inbox = withoutTrailingSeparator(exportHome) + QStringLiteral("/CrewmintInbox");
    if (folderExists(settings.inbox))
        return;
    QString reason;
    if (makeFolder(settings.inbox, &reason)) {
        messages.append({UserMessage::Kind::Inform, QStringLiteral("Path created: ") + settings.inbox});
        return;
    }
    const QString message = QStringLiteral("Unable to create folder\r\n") + reason;
    messages.append({UserMessage::Kind::Error, message});
    debugLog(message);
    // After a failure the inbox falls back to the default folder, yet inboxSet is still reported
    // true, because it records only that a new folder was asked for.
    settings.inbox = defaultInboxFolder();
}
} // namespace

PreferenceValues preferenceValues(const AppSettings &settings)
{
    PreferenceValues values;
    values.exportHome = settings.inbox;
    values.showHeader = settings.showHeader;
    values.showActivity = settings.tasks;
    values.showMaterial = settings.materials;
    values.collapseTasks = int(settings.tasksBy);
    values.collapseMaterials = int(settings.materialsBy);
    values.incMileLog = settings.stampMilestone;
    values.incRefLog = settings.stampReference;
    values.mileIndex = settings.milestoneIndex;
    return values;
}

AppliedPreferences applyPreferenceValues(const PreferenceValues &values, AppSettings &settings)
{
    AppliedPreferences applied;
    // A blank text names no folder: it would put the inbox at the file-system root.
    const bool newInbox = values.exportHome != settings.inbox && !values.exportHome.trimmed().isEmpty();
    if (newInbox)
        setInbox(values.exportHome, settings, applied.messages);
    applied.inboxSet = newInbox;
    settings.showHeader = values.showHeader;
    settings.tasks = values.showActivity;
    settings.materials = values.showMaterial;
    settings.tasksBy = GroupLevel(values.collapseTasks);
    settings.materialsBy = GroupLevel(values.collapseMaterials);
    settings.stampMilestone = values.incMileLog;
    settings.stampReference = values.incRefLog;
    settings.milestoneIndex = values.mileIndex;
    // A milestone index of -1, where no milestone was chosen, switches milestone logging off.
    // readSettings applies the same rule when it reads the file.
    if (settings.milestoneIndex >= -8 && settings.milestoneIndex <= -1)
        settings.stampMilestone = false;
    return applied;
}
