// Segment names of one test: unique per process and test, removed afterwards.
#pragma once

#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>

class ScopedSegmentName {
public:
    explicit ScopedSegmentName(const char* variable) : variable_(variable)
    {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        name_ = std::string("/marivo-test-") + std::to_string(::getpid()) + "-" + (info ? info->name() : "x");
        if (name_.size() > 200) name_.resize(200);
        ::setenv(variable_, name_.c_str(), 1);
    }
    ~ScopedSegmentName() { ::unsetenv(variable_); }
    const std::string& Name() const { return name_; }

private:
    const char* variable_;
    std::string name_;
};
