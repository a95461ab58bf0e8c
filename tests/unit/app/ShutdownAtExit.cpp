// Each test program ends as the program does: the shutdown routine stops and
// joins every worker of the process, so none outlives main. Without it, a
// download's control thread that ended in a test would be left unjoined at
// exit, which ThreadSanitizer reports as a leaked thread.
#include <gtest/gtest.h>

#include "app/Globals.h"

namespace {

class ProcessShutdown : public ::testing::Environment {
public:
    void TearDown() override { ReleaseGlobals(); }
};

const auto* const processShutdown = ::testing::AddGlobalTestEnvironment(new ProcessShutdown);

}  // namespace
