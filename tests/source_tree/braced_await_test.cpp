#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/braced_await_scan.hpp"

namespace th::test {
namespace {

// The name labels a failing case; `lines` lists, in order, each line that holds an await inside an
// initialiser.
struct Case {
    const char* name;
    const char* code;
    std::vector<int> lines;
};

TEST(BracedAwaitScanTest, FindsAwaitsInBracedInitialisersOnly) {
    const std::vector<Case> cases = {
        {"plain temporary", "Task<void> f() {\n  int a = co_await g();\n  co_await h(co_await i());\n}", {}},
        {"await into a local", "Task<void> f() {\n  auto t = g();\n  Foo x{1};\n  co_await t;\n}", {}},
        {"typed braces", "Task<void> f() {\n  Foo x{co_await g()};\n}", {2}},
        {"return braces", "Task<Foo> f() {\n  co_return {1,\n    co_await g()};\n}", {3}},
        {"designated field", "Task<void> f() {\n  use(Opts{.a = 1, .b = {h(co_await g())}});\n}", {2}},
        {"assigned list", "Task<void> f() {\n  std::vector<int> v = {co_await g()};\n}", {2}},
        {"nested list", "Task<void> f() {\n  m({{1, 2}, {3, co_await g()}});\n}", {2}},
        {"lambda body inside braces",
         "Task<void> f() {\n  Foo x{[&]() -> Task<void> { co_await g(); }};\n  Bar y{[] { co_await h(); }};\n}", {}},
        {"bodies of every kind",
         "namespace a::b {\nstruct S : T<int> {\n  Task<void> m() const {\n    if (x) { co_await g(); }\n"
         "    else { co_await g(); }\n    try { co_await g(); } catch (...) {}\n    { co_await g(); }\n"
         "    switch (k) { case 1: { co_await g(); } }\n    auto l = [x]() mutable -> Task<int> { co_return co_await g(); };\n"
         "  }\n};\n}",
         {}},
        {"trailing return type", "auto f() -> Task<void> {\n  co_await g();\n}", {}},
        {"constructor initialisers", "S::S() : m_a{1}, m_b(2) {\n}\nTask<void> S::run() {\n  co_await g();\n}", {}},
        {"comments, strings and directives",
         "#define X { co_await\nTask<void> f() {\n  // Foo{co_await g()}\n  /* {co_await */ auto s = \"{co_await\";\n"
         "  char c = '{';\n  auto r = R\"({co_await)\";\n  co_await g();\n}",
         {}},
        {"one line counted once", "Task<void> f() {\n  Foo x{co_await g(), co_await h()};\n}", {2}},
    };
    for (const Case& c : cases) EXPECT_EQ(awaitsInBracedInitialisers(c.code), c.lines) << c.name;
}

// The sources hold no co_await inside a braced initialiser: g++ 12 frees a temporary of such an
// initialiser too early at -O1 and -O2.
TEST(BracedAwaitScanTest, SourceTreeHasNone) {
    // Each folder is scanned on its own, so a failure names the folder it was found in.
    for (const char* folder : {"src", "tests", "bench"}) {
        // A path, not `std::string(TH_SOURCE_DIR) + "/"`: g++ 12 takes the sum of a long literal for an
        // overrun (-Warray-bounds) when the checkout's path is long.
        const std::vector<std::string> found =
            scanForAwaitsInBracedInitialisers(std::filesystem::path(TH_SOURCE_DIR) / folder);
        std::string list;
        // Each finding is shown after its folder's name, one to a line, beneath the advice printed
        // with the failure.
        for (const std::string& at : found) list += "\n  " + std::string(folder) + "/" + at;
        EXPECT_TRUE(found.empty()) << "await into a local first, then build the value:" << list;
    }
}

}  // namespace
}  // namespace th::test
