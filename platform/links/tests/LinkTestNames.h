// Segment names of one test: unique per process and test, removed afterwards.
#pragma once

#include <cctype>
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>

class ScopedSegmentName {
public:
    explicit ScopedSegmentName(const char* variable) : variable_(variable)
    {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // The variable's own part ("MARIVO_NAVPUB_NAME" -> "navpub") keeps the links of one test apart.
        std::string kind = variable;
        if (kind.rfind("MARIVO_", 0) == 0) kind.erase(0, 7);
        if (const auto end = kind.rfind("_NAME"); end != std::string::npos && end > 0) kind.erase(end);
        for (char& c : kind) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        name_ = std::string("/marivo-test-") + std::to_string(::getpid()) + "-" + kind + "-" + (info ? info->name() : "x");
        if (name_.size() > 200) name_.resize(200);
        ::setenv(variable_, name_.c_str(), 1);
    }
    ~ScopedSegmentName() { ::unsetenv(variable_); }
    const std::string& Name() const { return name_; }

private:
    const char* variable_;
    std::string name_;
};
