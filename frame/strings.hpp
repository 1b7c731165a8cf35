// String routines of the frame's C-style modules and the bridges to blank-padded texts.
// Null-terminated texts come in as `const char*` (null allowed: a missing argument value) and go out as
// HeapText, an owned heap copy that is null where the routine gives null. Blank-padded texts come in as
// std::string_view and go out as std::span<char>, whose lengths are the texts' lengths.
// Logical results are 1/0 as the C-style modules give them; KEYMAT and TXTEDT work on blank-padded texts.
// Failure: copy routines give null when memory runs out; nothing throws.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace frame {

using HeapText = std::unique_ptr<char[]>;

// Our own helpers, behind every upper-casing of the frame (UPCASE, StrUpper, the case-free comparisons): the
// letters a-z in capitals, every other character as it stands.
char upper_case(char c);
std::string upper_case(std::string_view text);

// Blank-padded text without trailing blanks as a heap text; an all-blank text gives " ".
HeapText PadToNul(std::string_view text);
// Blank-fills text and copies s into it; 1 when s was cut, else 0; null s gives blanks and 0.
std::int32_t NulToPad(const char* s, std::span<char> text);

std::int32_t StrLen(const char* s);
HeapText StrDup(const char* s);
HeapText StrNDup(const char* s, std::int32_t n);
HeapText StrConcat(const char* a, const char* b);
void StrAppend(HeapText* a, const char* b);
HeapText StrUpper(const char* s);
std::int32_t StrEqual(const char* a, const char* b);
std::int32_t StrEqualNoCase(const char* a, const char* b);
std::int32_t StrEqualNoCaseN(const char* a, const char* b, std::int32_t n);
std::int32_t StrIsBlank(const char* s);
std::int32_t StrIsEmpty(const char* s);

// A zero-filled array of n pointers; null for n below 1.
std::unique_ptr<const char*[]> NewPtrArray(std::int32_t n);

// -1 exact match, the length of full for an abbreviation (0 when full is "EXIT"), 0 no match.
std::int32_t MatchAbbrev(const char* full, const char* short_form);
// Index from 0 of the keyword the word selects; -1 ambiguous (or two exact matches), -2 none or bad call.
std::int32_t FindKeyword(const char* const* keywords, std::int32_t n, const char* word);

// 1 and value set when s is a real number (exponent letter E or D), else 0.
std::int32_t ParseReal(const char* s, double& value);
// 1 and value set when s is a whole number strictly between -2147483647 and 2147483647, else 0.
std::int32_t ParseInt(const char* s, std::int32_t& value);

// Length without trailing blanks and NULs.
std::int32_t TrimLen(std::string_view text);
// Position from 1 of the first character neither blank nor NUL; length + 1 when there is none.
std::int32_t FirstNonBlank(std::string_view text);

// Number (from 1) of the keyword the word selects, 0 none, minus the number of candidates when several.
std::int32_t KEYMAT(std::string_view word, std::span<const std::string_view> keywords);
// Edits a blank-padded text in place by the operation word (C, I, LO, LE, R, U, +H, -H, X:..., -T).
void TXTEDT(std::span<char> text, std::string_view operation);

}  // namespace frame
