/*
 * Gives a suite its own plant database and registers a Database on it, dropped again in reverse
 * order when the suite ends.
 */
#include "DbTest.h"

std::unique_ptr<TestDatabase> DbTest::s_plant;
std::unique_ptr<db::Database> DbTest::s_shared;

void DbTest::SetUpTestSuite() {
    s_plant = std::make_unique<TestDatabase>();
    s_shared = std::make_unique<db::Database>(QStringLiteral("Data_Base"));
    s_shared->adoptHandle(s_plant->connect());
    db::registerDatabase(s_shared.get());
}

void DbTest::TearDownTestSuite() {
    // The plant's destructor closes the connection that the shared Database adopted, so the
    // Database has to go first.
    s_shared.reset();
    s_plant.reset();
}
