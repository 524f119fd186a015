// The shader runtime stand-in's preprocessor and program finder.
//
// Directives: #define NAME [value], #undef NAME, #ifdef NAME, #ifndef NAME,
// #if EXPR, #elif EXPR, #else, #endif. A directive is a line whose first
// non-blank character is '#' followed at once by one of those names; every
// other line is text, so the '#' comments of ARB assembly ("#var ...") pass
// through. A "//" comment ends a directive line. Names are not replaced in
// text lines, only inside #if and #elif.
//
// Expressions are over 64-bit integers (decimal or 0x hex): defined NAME,
// defined(NAME), unary ! - +, < > <= >=, == !=, &&, || and parentheses. A
// defined name stands for its value's tokens; a name that is not defined
// (or is being replaced already) is 0.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace emu::cg {

struct SourceError {
    std::string cause;
    int32_t line = 0;  // 1-based; 0 when the fault has no line
};

// The text with every directive line and every line of a skipped group
// replaced by an empty line, so that line numbers stay. False with the first
// fault: a directive without its name, a bad expression, #elif, #else or
// #endif without an open #if, #elif or #else after #else, an #if left open,
// or nesting deeper than kMaxNesting.
constexpr int32_t kMaxNesting = 256;
bool preprocess(std::string_view source, std::string* out, SourceError* error);

// The text from the line that reads header (blanks around it allowed) up to
// and including the next line that reads "END". False when there is no such
// header line or it has no END.
bool findProgram(std::string_view text, std::string_view header, std::string* out, SourceError* error);

}  // namespace emu::cg
