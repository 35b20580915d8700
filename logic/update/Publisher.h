// The publisher whose signature the program requires on a downloaded installer: the
// names that sign the program itself, written once in the build (TN_PUBLISHER_* of the
// CMake configuration: a release takes them from its signing certificate, the test build
// from its test publisher).
#pragma once
#include "logic/update/InstallerTrust.h"

CPublisher ProductPublisher();
