#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace th::test {

/// The 1-based lines of `source` (C++ text) holding a `co_await` inside a braced initialiser, such as
/// `Foo{co_await a}`, `return {co_await a}` or `.x = {f(co_await a)}`; a lambda body inside the braces
/// is code of its own and does not count.
std::vector<int> awaitsInBracedInitialisers(const std::string& source);

/// "file:line" of every such `co_await` in the .cpp, .hpp and .h files under `folder`, sorted.
std::vector<std::string> scanForAwaitsInBracedInitialisers(const std::filesystem::path& folder);

}  // namespace th::test
