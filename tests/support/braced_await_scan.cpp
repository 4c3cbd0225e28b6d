/*
 * Finds lines where co_await sits inside a braced initialiser rather than a block of statements,
 * and reports them for C++ sources under a folder. codeOnly first blanks comments, literals and
 * directives while keeping line breaks. awaitsInBracedInitialisers then walks the remaining
 * characters with a stack of open brackets, deciding at each brace from the preceding word or
 * character whether it holds a value or statements. opensBody settles the cases where that text
 * may declare a type, a namespace or a trailing return type. scanForAwaitsInBracedInitialisers
 * applies this to each .cpp, .hpp and .h file and returns sorted path:line entries.
 */
#include "support/braced_await_scan.hpp"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <set>
#include <sstream>

namespace th::test {

namespace {

// The unsigned char cast keeps isalnum defined for bytes above 127.
bool isWordChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// The text with comments, string and character literals and preprocessor lines blanked out (line
// breaks kept, so that lines still count), leaving only code to look at.
std::string codeOnly(const std::string& s) {
    // Working on a copy keeps every position in out matching the input, since characters are only
    // ever replaced by spaces.
    std::string out = s;
    const std::size_t n = s.size();
    bool lineStart = true;
    for (std::size_t i = 0; i < n;) {
        const char c = s[i];
        if (c == '\n') {
            lineStart = true;
            ++i;
            continue;
        }
        // lineStart survives leading whitespace, so indented directives are blanked too.
        if (lineStart && c == '#') {
            // A directive runs to the end of its line, continued lines included.
            while (i < n && !(s[i] == '\n' && (i == 0 || s[i - 1] != '\\'))) {
                if (s[i] != '\n') out[i] = ' ';
                ++i;
            }
            continue;
        }
        if (!std::isspace(static_cast<unsigned char>(c))) lineStart = false;
        if (c == '/' && i + 1 < n && s[i + 1] == '/') {
            while (i < n && s[i] != '\n') out[i++] = ' ';
            continue;
        }
        if (c == '/' && i + 1 < n && s[i + 1] == '*') {
            const std::size_t end = s.find("*/", i + 2);
            // An unclosed block comment blanks everything to the end of the text.
            const std::size_t stop = end == std::string::npos ? n : end + 2;
            for (; i < stop; ++i)
                if (s[i] != '\n') out[i] = ' ';
            continue;
        }
        // R must start a token, so a word ending in R followed by a quote is left to the ordinary
        // string rule.
        if (c == 'R' && i + 1 < n && s[i + 1] == '"' && (i == 0 || !isWordChar(s[i - 1]))) {
            const std::size_t open = s.find('(', i + 2);
            if (open != std::string::npos) {
                std::string close = ")";  // appended: g++ 12 at -O3 warns falsely on ")" + s.substr(…)
                // For R"xy( … )xy" the closing sequence built here is )xy".
                close.append(s, i + 2, open - i - 2);
                close += '"';
                const std::size_t end = s.find(close, open);
                const std::size_t stop = end == std::string::npos ? n : end + close.size();
                // Everything from the opening quote up to, but not including, the final quote is
                // blanked; the R and the final quote stay. Without a close, stop is n and the
                // text's last character stays.
                for (++i; i < stop - 1; ++i)
                    if (s[i] != '\n') out[i] = ' ';
                ++i;
                continue;
            }
        }
        if (c == '"' || (c == '\'' && !(i > 0 && std::isxdigit(static_cast<unsigned char>(s[i - 1]))))) {
            // A quote after a digit is a digit separator (1'000), not a character literal.
            for (++i; i < n && s[i] != c && s[i] != '\n'; ++i) {
                // An escape blanks the backslash and the next character, so \" does not end the
                // literal; stopping at a newline keeps an unclosed literal from swallowing later
                // lines.
                if (s[i] == '\\' && i + 1 < n) out[i++] = ' ';
                out[i] = ' ';
            }
            ++i;
            continue;
        }
        ++i;
    }
    return out;
}

// Words after which a brace opens statements, as in else { or namespace {.
const std::set<std::string> kBlockAfterWord = {"else", "do", "try", "const", "noexcept", "override",
                                               "final", "mutable", "namespace"};
// Words after which a brace holds a value, as in return {co_await x}.
const std::set<std::string> kValueAfterWord = {"return", "co_return", "co_yield", "co_await"};

struct Frame {
    char bracket;
    bool initialiser;  // a brace holding a value rather than statements
    // Position of the opening bracket; the text just after it is where opensBody starts reading
    // for braces in this frame.
    std::size_t openedAt;
};

// Whether the statement before `at` (in the same frame, since `from`) declares a class, an enumeration
// or a namespace, or ends in a trailing return type: then the brace at `at` opens a body.
bool opensBody(const std::string& code, std::size_t from, std::size_t at) {
    const std::string head = code.substr(from, at - from);
    // Only the text after the last ;, { or } counts as the current statement.
    std::size_t start = head.find_last_of(";{}");
    const std::string statement = start == std::string::npos ? head : head.substr(start + 1);
    static const char* const kHeads[] = {"class", "struct", "union", "enum", "namespace"};
    for (const char* word : kHeads) {
        const std::string w = word;
        for (std::size_t p = statement.find(w); p != std::string::npos; p = statement.find(w, p + 1)) {
            const bool before = p == 0 || !isWordChar(statement[p - 1]);
            // Both sides must be word boundaries, so classify or subclass do not count as class.
            const bool after = p + w.size() >= statement.size() || !isWordChar(statement[p + w.size()]);
            if (before && after) return true;
        }
    }
    // A ) followed later by -> marks a trailing return type, as in auto f() -> int {.
    const std::size_t paren = statement.rfind(')');
    return paren != std::string::npos && statement.find("->", paren) != std::string::npos;
}

}  // namespace

std::vector<int> awaitsInBracedInitialisers(const std::string& source) {
    const std::string code = codeOnly(source);
    std::vector<int> lines;
    std::vector<Frame> stack;
    std::string lastWord;  // the previous token when it was a word, else empty
    char lastChar = 0;     // the previous non-space character
    int line = 1;
    for (std::size_t i = 0; i < code.size(); ++i) {
        const char c = code[i];
        if (c == '\n') ++line;
        if (std::isspace(static_cast<unsigned char>(c))) continue;
        if (isWordChar(c)) {
            std::size_t end = i;
            while (end < code.size() && isWordChar(code[end])) ++end;
            const std::string word = code.substr(i, end - i);
            if (word == "co_await") {
                // Only the innermost brace decides; parentheses and brackets are skipped, so in T
                // t{g(co_await x)} the outer initialiser brace reports the line.
                for (auto it = stack.rbegin(); it != stack.rend(); ++it) {
                    if (it->bracket != '{') continue;
                    if (it->initialiser) lines.push_back(line);
                    break;
                }
            }
            lastWord = word;
            lastChar = code[end - 1];
            i = end - 1;
            continue;
        }
        if (c == '{') {
            // Used for braces after ; { } or at the start: a brace nested in a value or in
            // parentheses is itself a value.
            const bool enclosingValue = !stack.empty() && (stack.back().bracket != '{' || stack.back().initialiser);
            const std::size_t from = stack.empty() ? 0 : stack.back().openedAt + 1;
            bool initialiser;
            // After return-like words a brace is a value, after else-like words a block, after
            // other words a value unless the statement declares a class, enumeration, namespace or
            // trailing return type: int x{co_await y} is a value, struct S { is a body. After ) ]
            // : or a quote it opens a body; after > a template type is a value unless opensBody
            // says otherwise.
            if (!lastWord.empty())
                initialiser = kValueAfterWord.count(lastWord) != 0 ||
                              (kBlockAfterWord.count(lastWord) == 0 && !opensBody(code, from, i));
            else if (lastChar == ')' || lastChar == ']' || lastChar == ':' || lastChar == '"')
                initialiser = false;
            else if (lastChar == ';' || lastChar == '{' || lastChar == '}' || lastChar == 0)
                initialiser = enclosingValue;
            else if (lastChar == '>')
                initialiser = !opensBody(code, from, i);
            else
                initialiser = true;  // after = , ( [ ? and other operators
            stack.push_back({c, initialiser, i});
        } else if (c == '(' || c == '[') {
            // Parentheses and brackets are pushed only so closing brackets pop the right depth.
            stack.push_back({c, false, i});
        } else if (c == ')' || c == ']' || c == '}') {
            // A closing bracket pops the top frame whatever its kind; on an empty stack it is
            // ignored.
            if (!stack.empty()) stack.pop_back();
        }
        lastWord.clear();
        lastChar = c;
    }
    // Lines are pushed in rising order, so unique drops every repeat and a line with two awaits is
    // reported once.
    lines.erase(std::unique(lines.begin(), lines.end()), lines.end());
    return lines;
}

std::vector<std::string> scanForAwaitsInBracedInitialisers(const std::filesystem::path& folder) {
    std::vector<std::string> found;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        const std::string ext = entry.path().extension().string();
        // Only regular files with these three extensions are read.
        if (!entry.is_regular_file() || (ext != ".cpp" && ext != ".hpp" && ext != ".h")) continue;
        // Only '\n' counts as a line break, so CRLF lines read in binary mode still count once.
        std::ifstream in(entry.path(), std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        for (int line : awaitsInBracedInitialisers(text.str()))
            found.push_back(std::filesystem::relative(entry.path(), folder).generic_string() + ":" +
                            std::to_string(line));
    }
    // Directory iteration order is unspecified; sorting makes the result stable.
    std::sort(found.begin(), found.end());
    return found;
}

}  // namespace th::test
