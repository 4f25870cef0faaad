// Programs that link the chart engine start OpenBLAS with one thread unless the user chose.
#include "platform/chartengine/BlasThreads.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

// Run by the test below in a child of this program: the child checks what it found at start.
TEST(BlasThreads, ChildStartedWith)
{
    const char* expected = std::getenv("MARIVO_EXPECT_BLAS_THREADS");
    if (!expected)
        GTEST_SKIP() << "only in the child the test below starts";
    const char* found = std::getenv("OPENBLAS_NUM_THREADS");
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(std::string(found), expected);
    // Where the system's BLAS is OpenBLAS, it works with that many threads.
    const int threads = LoadedOpenBlasThreads();
    if (threads > 0) {
        EXPECT_EQ(threads, std::atoi(expected));
    }
}

TEST(BlasThreads, OneThreadUnlessTheUserSetIt)
{
    std::error_code ec;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    ASSERT_FALSE(ec);
    struct Case {
        const char* environment;  // for OPENBLAS_NUM_THREADS
        const char* expected;
    };
    const Case cases[] = {{"-u OPENBLAS_NUM_THREADS", "1"}, {"OPENBLAS_NUM_THREADS=3", "3"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.environment);
        const std::string command = std::string("env ") + c.environment + " MARIVO_EXPECT_BLAS_THREADS=" + c.expected +
                                    " '" + self.string() + "' --gtest_filter=BlasThreads.ChildStartedWith >/dev/null 2>&1";
        EXPECT_EQ(std::system(command.c_str()), 0);
    }
}

}  // namespace
