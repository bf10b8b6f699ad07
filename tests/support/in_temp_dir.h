// A test fixture whose tests each run in a fresh temporary directory, their
// current directory, which is removed with everything in it afterwards.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "files.h"

namespace files {

class InTempDir : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = std::make_unique<TempDir>("tavilorn-test");
        ASSERT_TRUE(dir_->ok());
        previous_ = std::filesystem::current_path();
        std::filesystem::current_path(dir_->path());
    }
    void TearDown() override {
        if (!previous_.empty()) std::filesystem::current_path(previous_);
        dir_.reset();
    }

private:
    std::unique_ptr<TempDir> dir_;
    std::filesystem::path previous_;
};

}  // namespace files
