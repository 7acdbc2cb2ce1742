#pragma once

#include <memory>

#include <gtest/gtest.h>

#include "TestDatabase.h"
#include "platform/db/Database.h"

/// Suites that need the plant database: a fresh database per suite, reachable as "Data_Base"
/// through an adopted connection.
class DbTest : public ::testing::Test {
protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite();

    static TestDatabase& plant() { return *s_plant; }
    static db::Database& shared() { return *s_shared; }

private:
    static std::unique_ptr<TestDatabase> s_plant;
    static std::unique_ptr<db::Database> s_shared;
};
