#include "settings/PreferenceValues.h"

#include "env/DebugLog.h"
#include "platform/Folders.h"
#include "platform/Ui.h"
#include "settings/Settings.h"

namespace {
// Inbox := the chosen folder + "/CrewmintInbox", made when missing.
void setInbox(const QString &exportHome, TAppRec &settings)
{
    settings.Inbox = withoutTrailingSeparator(exportHome) + QStringLiteral("/CrewmintInbox");
    if (folderExists(settings.Inbox))
        return;
    QString reason;
    if (makeFolder(settings.Inbox, &reason)) {
        Ui::current().inform(QStringLiteral("Path created: ") + settings.Inbox);
        return;
    }
    const QString message = QStringLiteral("Unable to create folder\r\n") + reason;
    Ui::current().error(message);
    debugLog(message);
    settings.Inbox = defaultInboxFolder();
}
} // namespace

PreferenceValues preferenceValues(const TAppRec &settings)
{
    PreferenceValues values;
    values.exportHome = settings.Inbox;
    values.showHeader = settings.showHeader;
    values.showActivity = settings.showActivity;
    values.showMaterial = settings.showMaterial;
    values.collapseTasks = settings.COLLAPSETASKS;
    values.collapseMaterials = settings.COLLAPSEMATERIALS;
    values.incMileLog = settings.INCMILELOG;
    values.incRefLog = settings.INCREFLOG;
    values.mileIndex = settings.MILEINDEX;
    return values;
}

bool applyPreferenceValues(const PreferenceValues &values, TAppRec &settings)
{
    // A blank text names no folder: it would put the inbox at the file-system root.
    const bool newInbox = values.exportHome != settings.Inbox && !values.exportHome.trimmed().isEmpty();
    if (newInbox)
        setInbox(values.exportHome, settings);
    settings.showHeader = values.showHeader;
    settings.showActivity = values.showActivity;
    settings.showMaterial = values.showMaterial;
    settings.COLLAPSETASKS = values.collapseTasks;
    settings.COLLAPSEMATERIALS = values.collapseMaterials;
    settings.INCMILELOG = values.incMileLog;
    settings.INCREFLOG = values.incRefLog;
    settings.MILEINDEX = values.mileIndex;
    if (settings.MILEINDEX >= -8 && settings.MILEINDEX <= -1)
        settings.INCMILELOG = false;
    return newInbox;
}
