/*
 * Fills the context's user details from the Users.db table in the System subfolder of the data
 * folder. fillMyUser prepares the table and readUserRow opens, reads and closes it. Any
 * db::DbError is logged and its text returned, and the table is closed on that path too.
 */
#include "env/UserDetails.h"

#include "env/DebugLog.h"
#include "env/QuarvexContext.h"
#include "paradox/DbError.h"
#include "sql/Table.h"

namespace {

void readUserRow(db::Table &users, QuarvexContext &context)
{
    users.open(db::Table::Access::ReadOnly);
    users.first();
    // A table of fewer than two fields holds no details, so the full name falls back to the user
    // name and the rest is cleared. When the user's key is not found, every field keeps its
    // earlier value.
    if (users.fields().size() < 2) {
        context.fullName = context.userName;
        context.userTitle.clear();
        context.mobile.clear();
        context.email.clear();
    } else if (users.findKey({context.userName})) {
        context.fullName = users.value(QStringLiteral("Fullname")).toString();
        context.userTitle = users.value(QStringLiteral("Title")).toString();
        context.mobile = users.value(QStringLiteral("Mobile")).toString();
        context.email = users.value(QStringLiteral("Email")).toString();
        // A row with an empty Fullname also shows the user name.
        if (context.fullName.isEmpty())
            context.fullName = context.userName;
    }
    // Not reached when a read throws; fillMyUser closes the table in that case.
    users.close();
}

} // namespace

QString fillMyUser(QuarvexContext &context)
{
    db::Table users;
    const QString folder = context.dataPath + QStringLiteral("/System");
    users.setDatabaseName(folder);
    debugLog(QStringLiteral("FillmyUser DataBaseName = ") + folder);
    users.setTableName(QStringLiteral("Users.db"));
    try {
        readUserRow(users, context);
    } catch (const db::DbError &e) {
        users.close();
        debugLog(QStringLiteral("FillmyUser ") + e.message());
        return e.message();
    }
    return QString();
}
