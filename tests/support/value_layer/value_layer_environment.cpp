// Operands read through the value layer, as in the run time.
#include "language/values/program_values.h"

#include <gtest/gtest.h>

namespace {

class ValueLayer : public ::testing::Environment {
public:
    void SetUp() override { qv::lang::installValueReader(); }
};

const auto* const installed = ::testing::AddGlobalTestEnvironment(new ValueLayer);

}  // namespace
