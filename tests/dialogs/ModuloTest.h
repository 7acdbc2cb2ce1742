#pragma once

#include <memory>

#include <gtest/gtest.h>

#include "PlantBuilder.h"
#include "TestDatabase.h"
#include "module/ProducaoAutomatizada.h"
#include "module/U_Datamodule_Library.h"

/// Suites that need the module as the host leaves it: the data module's shared connection
/// ("Data_Base") adopted on a fresh plant database, with company 1 current.
class ModuloTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        s_plant = std::make_unique<TestDatabase>();
        modulo::IniciarModulo();
        DataModule_Library->Database1.adoptHandle(s_plant->connect());
        PlantBuilder(*s_plant).empresa({});
        DataModule_Library->SetEmpresa(1);
    }
    static void TearDownTestSuite() {
        modulo::FinalizarModulo();
        s_plant.reset();
    }

    static TestDatabase& plant() { return *s_plant; }

private:
    static inline std::unique_ptr<TestDatabase> s_plant;
};
