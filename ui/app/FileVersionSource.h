// The product version of the running executable, from its version resource.
#pragma once
#include "core/VersionSource.h"

class CFileVersionSource : public IVersionSource {
public:
    bool GetProductVersion(CProductVersion& version) override;
};
