// The fixture every viewer test starts from: the process-wide viewer values back at their
// program-start values, a registry and a configuration folder of the test's own.
#pragma once

#include "core/ViewerState.h"
#include "platform/tests/RegistryTestDir.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

class ViewerFixture : public RegistryDirFixture {
protected:
    void SetUp() override {
        RegistryDirFixture::SetUp();
        config_.emplace("XDG_CONFIG_HOME", (root_ + "/config").c_str());
        ResetViewerState();
    }
    void TearDown() override {
        ResetViewerState();
        config_.reset();
        RegistryDirFixture::TearDown();
    }

private:
    std::optional<ScopedEnv> config_;
};
