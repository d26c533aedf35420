// The main of the test executables. Each executable holds the tests of one folder; with
// --file=test_<name>.cpp it runs only the tests defined in that file (the file's ctest test), without
// it every test. --file replaces a --gtest_filter given with it. A file that defines no test in this
// build (its tests are for the other build only) exits with noTestsStatus, which ctest counts as skipped.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

const char fileOption[] = "--file=";
const int noTestsStatus = 77; // SKIP_RETURN_CODE of the ctest tests (CMakeLists.txt)

std::string FileName(const char* path) {
    const char* name = path;
    for (const char* c = path; *c != '\0'; ++c)
        if (*c == '/' || *c == '\\')
            name = c + 1;
    return name;
}

// The full names of the tests defined in the named source file, as a gtest filter; "" when it has none.
std::string FilterOfFile(const std::string& file) {
    const testing::UnitTest& tests = *testing::UnitTest::GetInstance();
    std::string filter;
    for (int i = 0; i < tests.total_test_suite_count(); ++i) {
        const testing::TestSuite& suite = *tests.GetTestSuite(i);
        for (int j = 0; j < suite.total_test_count(); ++j) {
            const testing::TestInfo& test = *suite.GetTestInfo(j);
            if (FileName(test.file()) != file)
                continue;
            if (!filter.empty())
                filter += ':';
            filter += std::string(test.test_suite_name()) + "." + test.name();
        }
    }
    return filter;
}

} // namespace

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], fileOption, std::strlen(fileOption)) != 0) {
            std::fprintf(stderr, "unknown argument %s (--file=test_<name>.cpp or gtest's options)\n",
                         argv[i]);
            return 2;
        }
        const std::string file = argv[i] + std::strlen(fileOption);
        const std::string filter = FilterOfFile(file);
        if (filter.empty()) {
            std::fprintf(stderr, "no test of this build is defined in %s\n", file.c_str());
            return noTestsStatus;
        }
        GTEST_FLAG_SET(filter, filter);
    }
    return RUN_ALL_TESTS();
}
