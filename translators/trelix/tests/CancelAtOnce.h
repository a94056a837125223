// A progress window whose Cancel was pressed before the read began.
#pragma once

#include "translators/trelix/TrelixImport.h"

#include <string>

class CancelAtOnce final : public TrelixProgress {
public:
    void SetCaption(const std::string&) override {}
    void SetStatus(const std::string&) override {}
    void SetPosition(int) override {}
    bool Cancelled() override { return true; }
};
