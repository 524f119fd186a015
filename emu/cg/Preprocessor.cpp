/*
 * Cuts one assembly program out of a shader source, in two steps that the caller runs in order.
 * preprocess walks the source line by line with a stack of open #if groups and a table of defined
 * names, and blanks whatever is not kept. A condition passes through three stages: tokenize splits
 * it, Expander replaces its names, and Parser computes a 64-bit value. findProgram then takes the
 * stretch from the header line to END out of the result. The first fault ends either step, with
 * its cause and line in the SourceError.
 */
#include "emu/cg/Preprocessor.h"

#include <cstddef>
#include <functional>
#include <map>
#include <utility>
#include <vector>

namespace emu::cg {

namespace {

// Bounds that keep a hostile text from exhausting the stack or memory.
constexpr int32_t kMaxMacroDepth = 32;
// Applies twice, to the expression as written in tokenize and to its expanded form in Expander.
constexpr size_t kMaxExpressionTokens = 4096;
// Each open parenthesis costs another round of recursion through Parser's methods.
constexpr int32_t kMaxParentheses = 256;
// Counts tokens visited, not tokens produced. With A0 defined as empty, A1 as "A0 A0", A2 as "A1
// A1" and so on, the output stays empty while the visits double at each level.
constexpr int64_t kMaxExpansionSteps = 1000000;

// '\r' counts as blank, so lines ending in "\r\n" still compare equal to a header or END after
// trim.
bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v'; }
bool isIdentStart(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
bool isIdentChar(char c) { return isIdentStart(c) || (c >= '0' && c <= '9'); }

std::string_view trim(std::string_view s) {
    while (!s.empty() && isBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && isBlank(s.back())) s.remove_suffix(1);
    return s;
}

// Takes the longest identifier off the front of *s. When none starts there it returns an empty
// view and leaves *s alone, which callers use as their test for a missing name.
std::string_view readIdent(std::string_view* s) {
    size_t n = 0;
    if (s->empty() || !isIdentStart((*s)[0])) return {};
    while (n < s->size() && isIdentChar((*s)[n])) ++n;
    std::string_view name = s->substr(0, n);
    s->remove_prefix(n);
    return name;
}

// value has meaning for NUMBER only and text for NAME and OP only; a number's text stays empty.
struct Token {
    enum Kind { NUMBER, NAME, OP } kind;
    int64_t value = 0;
    std::string text;
};

// Splits an expression into tokens; false on a character that has no place.
bool tokenize(std::string_view s, std::vector<Token>* out, std::string* cause) {
    // Tried in this order, so the longer operators must come first. With "<" ahead of "<=", "1<=2"
    // would split into "<" and a stray '='.
    static const char* const kOps[] = {"&&", "||", "==", "!=", "<=", ">=", "(", ")", "!", "<", ">", "-", "+"};
    while (true) {
        while (!s.empty() && isBlank(s.front())) s.remove_prefix(1);
        if (s.empty()) return true;
        if (out->size() >= kMaxExpressionTokens) {
            *cause = "expression too long";
            return false;
        }
        char c = s.front();
        if (c >= '0' && c <= '9') {
            uint64_t v = 0;
            int base = 10;
            // Only the 0x prefix changes the base. A leading zero does not mean octal: "010" is
            // ten.
            if (s.size() > 1 && c == '0' && (s[1] == 'x' || s[1] == 'X')) {
                base = 16;
                s.remove_prefix(2);
            }
            size_t digits = 0;
            while (!s.empty()) {
                char d = s.front();
                // 99 is above both bases, so any other character ends the number. In base 10 a
                // letter does as well: "1f" stops at 'f' and is then refused as a bad number.
                int k = (d >= '0' && d <= '9')   ? d - '0'
                        : (d >= 'a' && d <= 'f') ? d - 'a' + 10
                        : (d >= 'A' && d <= 'F') ? d - 'A' + 10
                                                 : 99;
                if (k >= base) break;
                // Tests whether v * base + k still fits before computing it. Once it does not, v
                // sticks at UINT64_MAX instead of wrapping to a small number.
                if (v <= (UINT64_MAX - static_cast<uint64_t>(k)) / static_cast<uint64_t>(base))
                    v = v * static_cast<uint64_t>(base) + static_cast<uint64_t>(k);
                else
                    v = UINT64_MAX;
                ++digits;
                s.remove_prefix(1);
            }
            while (!s.empty() && (s.front() == 'u' || s.front() == 'U' || s.front() == 'l' || s.front() == 'L'))
                s.remove_prefix(1);
            if ((base == 16 && digits == 0) || (!s.empty() && isIdentChar(s.front()))) {
                *cause = "bad number in expression";
                return false;
            }
            // Clamped to the signed range, so 0xFFFFFFFFFFFFFFFF becomes INT64_MAX and not -1.
            out->push_back({Token::NUMBER, v > static_cast<uint64_t>(INT64_MAX) ? INT64_MAX : static_cast<int64_t>(v), {}});
            continue;
        }
        if (isIdentStart(c)) {
            std::string_view name = readIdent(&s);
            out->push_back({Token::NAME, 0, std::string(name)});
            continue;
        }
        bool found = false;
        for (const char* op : kOps) {
            std::string_view o(op);
            if (s.substr(0, o.size()) == o) {
                out->push_back({Token::OP, 0, std::string(o)});
                s.remove_prefix(o.size());
                found = true;
                break;
            }
        }
        if (!found) {
            *cause = std::string("bad character '") + c + "' in expression";
            return false;
        }
    }
}

// A defined name with its value split into tokens once, when it is defined;
// a value that does not split is an error only where an #if uses it.
struct Macro {
    // Empty, with ok still true, after a bare "#define FLAG". "#ifdef FLAG" then holds, but "#if
    // FLAG" expands to nothing and is a bad expression.
    std::vector<Token> tokens;
    bool ok = true;
    std::string cause;
};
using MacroTable = std::map<std::string, Macro, std::less<>>;

// Made anew for each expression, since steps_ adds up over the whole recursion and is not reset.
// active_ holds the names now being replaced, outermost first.
class Expander {
public:
    explicit Expander(const MacroTable& macros) : macros_(macros) {}

    // Replaces defined NAME by 1 or 0 and names by their values, recursively;
    // unknown names become 0.
    bool expand(const std::vector<Token>& in, std::vector<Token>* out, std::string* cause, int32_t depth) {
        for (size_t i = 0; i < in.size(); ++i) {
            // Names that stand for nothing still cost work: bound both.
            if (out->size() >= kMaxExpressionTokens || ++steps_ > kMaxExpansionSteps) {
                *cause = "expression too long";
                return false;
            }
            const Token& t = in[i];
            if (t.kind != Token::NAME) {
                out->push_back(t);
                continue;
            }
            // The name after defined is taken from the unreplaced tokens, or its value would be
            // tested instead. i is left on the last token used and the loop steps past it.
            if (t.text == "defined") {
                std::string name;
                if (i + 1 < in.size() && in[i + 1].kind == Token::NAME) {
                    name = in[++i].text;
                } else if (i + 3 < in.size() && in[i + 1].text == "(" && in[i + 2].kind == Token::NAME &&
                           in[i + 3].kind == Token::OP && in[i + 3].text == ")") {
                    name = in[i + 2].text;
                    i += 3;
                } else {
                    *cause = "defined without a name";
                    return false;
                }
                out->push_back({Token::NUMBER, macros_.count(name) != 0 ? 1 : 0, {}});
                continue;
            }
            auto m = macros_.find(t.text);
            bool busy = false;
            for (const std::string& a : active_) busy = busy || a == t.text;
            // A name met inside its own replacement becomes 0, which ends cycles. With A defined
            // as "B" and B as "A == 0", "#if A" expands to 0 == 0 and holds.
            if (m == macros_.end() || busy) {
                out->push_back({Token::NUMBER, 0, {}});
                continue;
            }
            // The expression itself is depth 0, so a chain of 32 defined names passes and the 33rd
            // is refused.
            if (depth >= kMaxMacroDepth) {
                *cause = "names replaced too deeply";
                return false;
            }
            if (!m->second.ok) {
                *cause = m->second.cause;
                return false;
            }
            active_.push_back(t.text);
            // The value's tokens go in without parentheses, so operators around the name can bind
            // into it. With A defined as "1 || 0", "A && 0" reads as 1 || 0 && 0 and gives 1.
            bool ok = expand(m->second.tokens, out, cause, depth + 1);
            active_.pop_back();
            if (!ok) return false;
        }
        return true;
    }

private:
    const MacroTable& macros_;
    std::vector<std::string> active_;
    int64_t steps_ = 0;
};

// Recursive descent with one method per level of precedence, from orExpr, which binds loosest,
// down to primary. On success a method leaves pos_ just after what it read. The tokens are held by
// reference and must outlive the Parser.
class Parser {
public:
    explicit Parser(const std::vector<Token>& t) : t_(t) {}

    bool parse(int64_t* value, std::string* cause) {
        // Leftover tokens are a fault: "1 2" stops before the 2. So does "1 + 2", because '+' and
        // '-' are read only as prefixes.
        if (!orExpr(value) || pos_ != t_.size()) {
            *cause = error_.empty() ? "bad expression" : error_;
            return false;
        }
        return true;
    }

private:
    bool isOp(const char* op) const { return pos_ < t_.size() && t_[pos_].kind == Token::OP && t_[pos_].text == op; }

    bool orExpr(int64_t* v) {
        if (!andExpr(v)) return false;
        while (isOp("||")) {
            ++pos_;
            int64_t r;
            // Parsed even when the left side already decides the result, because its tokens must
            // be consumed.
            if (!andExpr(&r)) return false;
            *v = (*v != 0 || r != 0) ? 1 : 0;
        }
        return true;
    }
    bool andExpr(int64_t* v) {
        if (!eqExpr(v)) return false;
        while (isOp("&&")) {
            ++pos_;
            int64_t r;
            if (!eqExpr(&r)) return false;
            *v = (*v != 0 && r != 0) ? 1 : 0;
        }
        return true;
    }
    bool eqExpr(int64_t* v) {
        if (!relExpr(v)) return false;
        while (isOp("==") || isOp("!=")) {
            bool eq = isOp("==");
            ++pos_;
            int64_t r;
            if (!relExpr(&r)) return false;
            *v = ((*v == r) == eq) ? 1 : 0;
        }
        return true;
    }
    bool relExpr(int64_t* v) {
        if (!unary(v)) return false;
        // Chains run from the left on results of 0 or 1: 3 > 2 > 1 becomes 1 > 1, which is 0.
        while (isOp("<") || isOp(">") || isOp("<=") || isOp(">=")) {
            std::string op = t_[pos_++].text;
            int64_t r;
            if (!unary(&r)) return false;
            bool b = op == "<" ? *v < r : op == ">" ? *v > r : op == "<=" ? *v <= r : *v >= r;
            *v = b ? 1 : 0;
        }
        return true;
    }
    // Prefix operators are read in a loop, applied innermost first.
    bool unary(int64_t* v) {
        std::vector<char> ops;
        while (isOp("!") || isOp("-") || isOp("+")) ops.push_back(t_[pos_++].text[0]);
        if (!primary(v)) return false;
        // The operator read last stands next to the operand, so the loop runs backwards: "-!0"
        // first becomes 1 and then -1.
        for (size_t i = ops.size(); i-- > 0;) {
            if (ops[i] == '!') *v = *v == 0 ? 1 : 0;
            else if (ops[i] == '-' && *v != INT64_MIN) *v = -*v;
        }
        return true;
    }
    bool primary(int64_t* v) {
        if (pos_ >= t_.size()) return false;
        const Token& t = t_[pos_];
        if (t.kind == Token::NUMBER) {
            *v = t.value;
            ++pos_;
            return true;
        }
        if (isOp("(")) {
            if (++depth_ > kMaxParentheses) {
                error_ = "parentheses nested too deeply";
                return false;
            }
            ++pos_;
            if (!orExpr(v) || !isOp(")")) return false;
            ++pos_;
            // Undone at the matching ")", so only nesting counts and not the total number of
            // parentheses.
            --depth_;
            return true;
        }
        return false;
    }

    const std::vector<Token>& t_;
    size_t pos_ = 0;
    int32_t depth_ = 0;
    std::string error_;
};

// One open #if. active tells whether the current branch's lines are kept, taken that no later
// branch may be chosen, and parentActive whether the surrounding text is kept. line is where the
// group began, for the report when it stays open.
struct Group {
    bool parentActive;
    bool taken;
    bool active;
    bool seenElse;
    int32_t line;
};

}  // namespace

// Only the top of the groups stack is asked whether a line is kept, which works because a group is
// never active inside an inactive one. Definitions start empty at each call. After a fault, out
// holds the lines done so far.
bool preprocess(std::string_view source, std::string* out, SourceError* error) {
    MacroTable macros;
    std::vector<Group> groups;
    out->clear();
    out->reserve(source.size());
    int32_t lineNo = 0;
    auto fail = [&](const std::string& cause) {
        error->cause = cause;
        error->line = lineNo;
        return false;
    };
    auto evaluate = [&](std::string_view expr, bool* result) {
        std::vector<Token> raw, expanded;
        std::string cause;
        Expander expander(macros);
        int64_t v = 0;
        if (trim(expr).empty()) return fail("#if without an expression");
        if (!tokenize(expr, &raw, &cause) || !expander.expand(raw, &expanded, &cause, 0) ||
            !Parser(expanded).parse(&v, &cause))
            return fail(cause);
        *result = v != 0;
        return true;
    };

    size_t pos = 0;
    while (pos < source.size()) {
        size_t end = source.find('\n', pos);
        // A last line without '\n' gets none in the output either, so both texts have the same
        // number of line breaks.
        bool hasNewline = end != std::string_view::npos;
        if (!hasNewline) end = source.size();
        std::string_view line = source.substr(pos, end - pos);
        pos = hasNewline ? end + 1 : end;
        ++lineNo;
        bool active = groups.empty() || groups.back().active;

        std::string_view rest = line;
        while (!rest.empty() && isBlank(rest.front())) rest.remove_prefix(1);
        std::string_view word;
        if (!rest.empty() && rest.front() == '#') {
            rest.remove_prefix(1);
            word = readIdent(&rest);
        }
        bool directive = word == "define" || word == "undef" || word == "ifdef" || word == "ifndef" || word == "if" ||
                         word == "elif" || word == "else" || word == "endif";
        if (!directive) {
            if (active) out->append(line);
            if (hasNewline) out->push_back('\n');
            continue;
        }
        // Cut before the arguments are looked at, so that "#else // low detail" is not refused for
        // text after #else.
        size_t comment = rest.find("//");
        if (comment != std::string_view::npos) rest = rest.substr(0, comment);
        std::string_view args = trim(rest);

        if (word == "if" || word == "ifdef" || word == "ifndef") {
            if (static_cast<int32_t>(groups.size()) >= kMaxNesting) return fail("#if nested too deeply");
            // taken starts true for a group inside skipped text, so none of its branches can turn
            // on. Its conditions are not evaluated, but the group is still pushed so that its
            // #endif finds its own #if.
            Group g{active, true, false, false, lineNo};
            if (active) {
                bool cond = false;
                if (word == "if") {
                    if (!evaluate(args, &cond)) return false;
                } else {
                    std::string_view name = args;
                    std::string_view ident = readIdent(&name);
                    // name now holds what follows the identifier, so "#ifdef A B" is refused as
                    // well.
                    if (ident.empty() || !name.empty()) return fail("#" + std::string(word) + " without a name");
                    cond = (macros.find(ident) != macros.end()) == (word == "ifdef");
                }
                g.active = cond;
                g.taken = cond;
            }
            groups.push_back(g);
        } else if (word == "elif") {
            if (groups.empty()) return fail("#elif without #if");
            Group& g = groups.back();
            if (g.seenElse) return fail("#elif after #else");
            // Evaluated only while a branch can still be chosen. After a taken branch, a bad
            // expression in an #elif is passed over without a fault.
            if (g.parentActive && !g.taken) {
                bool cond = false;
                if (!evaluate(args, &cond)) return false;
                g.active = cond;
                g.taken = cond;
            } else {
                g.active = false;
            }
        } else if (word == "else") {
            if (groups.empty()) return fail("#else without #if");
            if (!args.empty()) return fail("text after #else");
            Group& g = groups.back();
            if (g.seenElse) return fail("#else after #else");
            g.seenElse = true;
            g.active = g.parentActive && !g.taken;
            g.taken = true;
        } else if (word == "endif") {
            if (groups.empty()) return fail("#endif without #if");
            if (!args.empty()) return fail("text after #endif");
            groups.pop_back();
        } else if (active) {
            // Only #define and #undef get here, and only in kept text; in a skipped group they are
            // neither applied nor checked.
            std::string_view s = args;
            std::string_view name = readIdent(&s);
            if (name.empty()) return fail("#" + std::string(word) + " without a name");
            if (word == "define") {
                // Looks at the character right after the name: "#define A(x)" is refused, while
                // "#define A (1)" defines a value in parentheses.
                if (!s.empty() && s.front() == '(') return fail("macros with arguments are not supported");
                if (!s.empty() && !isBlank(s.front())) return fail("bad #define name");
                Macro m;
                // A value such as "1.5" fails to split at the '.', and is stored with its cause
                // rather than reported here.
                m.ok = tokenize(trim(s), &m.tokens, &m.cause);
                // Replaces an earlier value, so defining a name again is no fault.
                macros[std::string(name)] = std::move(m);
            } else {
                if (!trim(s).empty()) return fail("text after #undef name");
                // Undefining an unknown name is no fault.
                auto m = macros.find(name);
                if (m != macros.end()) macros.erase(m);
            }
        }
        if (hasNewline) out->push_back('\n');
    }
    if (!groups.empty()) {
        // Moves the report from the last line to the innermost #if still open.
        lineNo = groups.back().line;
        return fail("#if without #endif");
    }
    return true;
}

// Compares whole trimmed lines, so a header in the middle of a line does not count. An END before
// the header is ignored, and after the header only END matters, even if another header follows.
bool findProgram(std::string_view text, std::string_view header, std::string* out, SourceError* error) {
    size_t pos = 0;
    int32_t lineNo = 0;
    size_t start = std::string_view::npos;
    int32_t startLine = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        // Points past the line break, so the returned text keeps the one after END when there is
        // one.
        size_t next = end == std::string_view::npos ? text.size() : end + 1;
        std::string_view line = text.substr(pos, (end == std::string_view::npos ? text.size() : end) - pos);
        ++lineNo;
        std::string_view t = trim(line);
        if (start == std::string_view::npos) {
            if (t == header) {
                // t is a view into line, so the pointer difference is the number of leading
                // blanks: with pos 40 and two blanks, the program starts at 42, on the header
                // itself.
                start = pos + static_cast<size_t>(t.data() - line.data());
                startLine = lineNo;
            }
        } else if (t == "END") {
            *out = std::string(text.substr(start, next - start));
            return true;
        }
        pos = next;
    }
    if (start == std::string_view::npos) {
        error->cause = "no " + std::string(header) + " program in the text";
        error->line = 0;
    } else {
        error->cause = std::string(header) + " without END";
        error->line = startLine;
    }
    return false;
}

}  // namespace emu::cg
