// The fault server under the name the downloader's tests use.
#pragma once

#include "support/FaultServer.h"

namespace testsupport {

using RawHttpServer = FaultServer;

}  // namespace testsupport
