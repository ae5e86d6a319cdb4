#include "env/UserDetails.h"

#include "env/DebugLog.h"
#include "env/QuarvexRec.h"
#include "paradox/DbError.h"
#include "platform/Ui.h"
#include "sql/Table.h"

namespace {

void readUserRow(db::Table &users)
{
    users.open(db::Table::Access::ReadOnly);
    users.first();
    if (users.fields().size() < 2) {
        QuarvexRec.FullName = QuarvexRec.UserName;
        QuarvexRec.UserTitle.clear();
        QuarvexRec.Mobile.clear();
        QuarvexRec.Email.clear();
    } else if (users.findKey({QuarvexRec.UserName})) {
        QuarvexRec.FullName = users.value(QStringLiteral("Fullname")).toString();
        QuarvexRec.UserTitle = users.value(QStringLiteral("Title")).toString();
        QuarvexRec.Mobile = users.value(QStringLiteral("Mobile")).toString();
        QuarvexRec.Email = users.value(QStringLiteral("Email")).toString();
        if (QuarvexRec.FullName.isEmpty())
            QuarvexRec.FullName = QuarvexRec.UserName;
    }
    users.close();
}

} // namespace

void fillMyUser()
{
    db::Table users;
    const QString folder = QuarvexRec.DataPath + QStringLiteral("/System");
    users.setDatabaseName(folder);
    debugLog(QStringLiteral("FillmyUser DataBaseName = ") + folder);
    users.setTableName(QStringLiteral("Users.db"));
    try {
        readUserRow(users);
    } catch (const db::DbError &e) {
        users.close();
        Ui::current().inform(e.message());
        debugLog(QStringLiteral("FillmyUser ") + e.message());
    }
}
