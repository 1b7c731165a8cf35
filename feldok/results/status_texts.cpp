/*
 * Turns a status number into a message for the caller's character buffer. The number is split into
 * a base and a remainder; the remainder indexes a constant table, and whatever the table does not
 * cover falls back to one undefined text. The chosen text is first fitted to the caller's length,
 * and only then is a surviving dollar field overwritten with the number itself, so both steps must
 * stay in this order. Apart from a layout parsed once, nothing is kept between calls.
 */
#include "feldok/results/status_texts.hpp"

#include <array>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/fixed_text.hpp"
#include "platform/format.hpp"

namespace feldok {
namespace {

// Exactly 27 characters stand before the nine dollar signs, which matches the offset 27 used when
// the number is filled in; rewording the text means changing that offset too. The dollar sign also
// marks the text as having a number field, so no table entry may contain one.
constexpr std::string_view kUndefined = "ERROR MESSAGE NOT DEFINED, $$$$$$$$$";

// Entry r is the text of status 7300 + r; an empty entry carries the undefined text.
constexpr std::array<std::string_view, 56> kStatusTexts = {
    "End of result file.",                                   // 7301
    "End of superelement.",                                  // 7302
    "End of data group type.",                               // 7303
    "Data group longer than buffer.",                        // 7304
    "Reference outside pointer table.",                      // 7305
    "Record is empty or not established.",                   // 7306
    "Record is already established with same reference.",   // 7307
    "Impossible file type for operation.",                   // 7308
    "Pointer table is not established.",                     // 7309
    "Pointer table already exists.",                         // 7310
    "Scratch array not located.",                            // 7311
    "Failure to create pointer table.",                      // 7312
    "Error in allocation of pointer table.",                 // 7313
    "Error writing to pointer table.",                       // 7314
    "Error writing to addressable results file.",            // 7315
    "Error writing to formatted results file.",              // 7316
    "Error writing to unformatted results file.",            // 7317
    "Error in allocation of result file record.",            // 7318
    "Writing is not allowed on this file.",                  // 7319
    "",                                                      // 7320
    "Pointer table is temporary and not completed.",         // 7321
    "Failure to release pointer table.",                     // 7322
    "",                                                      // 7323
    "Error reading pointer table.",                          // 7324
    "Error reading addressable result file.",                // 7325
    "Error reading from formatted results file.",            // 7326
    "Error reading from unformatted results file.",          // 7327
    "Failure to release record.",                            // 7328
    "",                                                      // 7329
    "",                                                      // 7330
    "Unknown data group type.",                              // 7331
    "Pointer is outside record size.",                       // 7332
    "Attempt to reduce pointer table size is ignored.",      // 7333
    "Maximum number of pointer table headers exceeded.",     // 7334
    "Maximum reference value exceeded.",                     // 7335
    "Reference value is zero or negative.",                  // 7336
    "Pointer table is empty or corrupted.",                  // 7337
    "Wrong number of Reference values.",                     // 7338
    "Unsupported data group type.",                          // 7339
    "",                                                      // 7340
    "File does not contain result data base.",               // 7341
    "Result data with same reference already exists.",       // 7342
    "",                                                      // 7343
    "Impossible to update file key table.",                  // 7344
    "Specified Reference not found.",                        // 7345
    "Result data not found.",                                // 7346
    "Result data with same reference already exists.",       // 7347
    "",                                                      // 7348
    "Error closing direct access results file.",             // 7349
    "",                                                      // 7350
    "More records with same identification.",                // 7351
    "Last record with this identification.",                 // 7352
    "Record type 5 cannot be extended by PREM73.",           // 7353
    "Data precision has changed.",                           // 7354
    "",                                                      // 7355
    "Record is empty or destroyed.",                         // 7356
};

}  // namespace

// The sign is dropped for the look-up only: -7304 and 7304 both give entry 4, while an undefined
// code is printed with its sign.
void EMSG73(std::int32_t ICODE, std::span<char> TEXT) {
  // Widened before the absolute value is taken, because the magnitude of the lowest 32-bit integer
  // does not fit in 32 bits.
  const std::int64_t magnitude = std::llabs(static_cast<std::int64_t>(ICODE));
  const std::int64_t r = magnitude % 100;
  std::string_view entry = kUndefined;
  // Both tests keep the index inside the table: 7300 leaves r = 0 and 7357 leaves r = 57, and 7426
  // has r = 26 but base 7400, so all three stay undefined.
  if (magnitude - r == 7300 && r >= 1 && r <= 56) {
    const std::string_view t = kStatusTexts[static_cast<std::size_t>(r - 1)];
    // A gap in the table, such as 7320, keeps the undefined text chosen above.
    if (!t.empty()) entry = t;
  }
  platform::FixedText<60> text(entry);
  platform::assign_text(TEXT, text.view());
  bool has_field = false;
  // Searches the caller's text, not the entry: a buffer under 28 characters has lost the whole
  // field, so no conversion is made.
  for (const char c : TEXT) has_field = has_field || c == '$';
  if (has_field) {
    static const platform::ParsedLayout kCode("(I9)");  // parsed once per run
    const auto items = platform::out_items(ICODE);
    // Nine characters, as wide as the I9 layout and the dollar field.
    platform::FixedText<9> code;
    std::string work;
    platform::write_internal(code.span(), kCode, items, work);
    // For -9999 the field is four blanks and "-9999"; a 30-character buffer takes only its first
    // three columns, all blank.
    const std::string_view field = code.view();
    // The code field is columns 28 to 36; a shorter text keeps only the part of the field it holds.
    for (std::size_t k = 0; k < 9 && 27 + k < TEXT.size(); ++k) TEXT[27 + k] = field[k];
  }
}

}  // namespace feldok
