#include "frame/strings.hpp"

namespace frame {

HeapText PadToNul(std::string_view) { return nullptr; }
std::int32_t NulToPad(const char*, std::span<char>) { return 0; }
std::int32_t StrLen(const char*) { return 0; }
HeapText StrDup(const char*) { return nullptr; }
HeapText StrNDup(const char*, std::int32_t) { return nullptr; }
HeapText StrConcat(const char*, const char*) { return nullptr; }
void StrAppend(HeapText*, const char*) {}
HeapText StrUpper(const char*) { return nullptr; }
std::int32_t StrEqual(const char*, const char*) { return 0; }
std::int32_t StrEqualNoCase(const char*, const char*) { return 0; }
std::int32_t StrEqualNoCaseN(const char*, const char*, std::int32_t) { return 0; }
std::int32_t StrIsBlank(const char*) { return 0; }
std::int32_t StrIsEmpty(const char*) { return 1; }
std::unique_ptr<const char*[]> NewPtrArray(std::int32_t) { return nullptr; }
std::int32_t MatchAbbrev(const char*, const char*) { return 0; }
std::int32_t FindKeyword(const char* const*, std::int32_t, const char*) { return -2; }
std::int32_t ParseReal(const char*, double&) { return 0; }
std::int32_t ParseInt(const char*, std::int32_t&) { return 0; }
std::int32_t TrimLen(std::string_view) { return 0; }
std::int32_t FirstNonBlank(std::string_view t) { return static_cast<std::int32_t>(t.size()) + 1; }
std::int32_t KEYMAT(std::string_view, std::span<const std::string_view>) { return 0; }
void TXTEDT(std::span<char>, std::string_view) {}

}  // namespace frame
