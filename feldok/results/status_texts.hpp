// Status texts of the results layer.
// Codes 7301 to 7356 (either sign) have 60-character texts; every other code gets the undefined text
// "ERROR MESSAGE NOT DEFINED, $$$$$$$$$" with the code right-aligned in columns 28 to 36.
// Failure: none; EMSG73 answers every code.
#pragma once

#include <cstdint>
#include <span>

namespace feldok {

// The text of status ICODE, blank-padded or cut to the caller's text length. When the text is shorter
// than 36 characters the code field is cut with it.
void EMSG73(std::int32_t ICODE, std::span<char> TEXT);

}  // namespace feldok
