// The plant database's roles against logins that try more than the station needs.
#include <libpq-fe.h>

#include <gtest/gtest.h>

#include "DbTest.h"

namespace {

class DatabaseRolesTest : public DbTest {};

TEST_F(DatabaseRolesTest, TheStationOfTheTestsRunsAsAnOperator) {
    EXPECT_EQ(TestDatabase::query(shared().handle(),
                                  "select r.rolsuper || ' ' || string_agg(m.roleid::regrole::text, ',') from pg_roles r "
                                  "join pg_auth_members m on m.member = r.oid where r.rolname = session_user "
                                  "group by r.rolsuper"),
              QStringList{"false korva_user"});
}

}  // namespace
