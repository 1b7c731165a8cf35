// I/O status codes of the record layer on numbered units.
// - The values are frozen: listings, messages and exit codes show them, and the frame's status text
//   table (IOSTXT) is keyed on them.
// - One named constant per meaning; everything that tests "file not found" uses kFileNotFound.
// - 0 is success, -1 end of file.
//
// When the record layer on numbered units gives each status (the errno of a failed system call gives the
// status beside it; any other errno gives 30 at an open, 38 at a write, 39 at a read):
// | status | name in iostat                | when                                                          |
// |-------:|-------------------------------|---------------------------------------------------------------|
// |     -1 | kEndOfFile                    | a read past the end of the file                               |
// |     22 | kInputRecordTooLong           | a formatted record read longer than 64 KiB                    |
// |     25 | kRecordNumberOutsideRange     | a direct-access record number below 1                         |
// |     26 | kNotOpen                      | a write to a unit that is not open (no stray file is made)    |
// |     29 | kFileNotFound                 | "OLD" of a missing file; ENOENT                               |
// |     30 | kOpenFailure                  | a directory named as a file                                   |
// |     32 | kInvalidUnit                  | a negative unit                                               |
// |     34 | kUnitAlreadyOpen              | reopening an open unit other than 5 or 6                      |
// |     43 | kFileNameError                | a path longer than 255 bytes; ENAMETOOLONG                    |
// |     45 | kKeywordValueError            | an unknown status word, form or access word                   |
// |     47 | kWriteToReadOnly              | a write to a read-only unit                                   |
// |     51 | kInconsistentFileOrganization | a FIFO, a socket or a block device named as a file            |
// |     66 | kOutputOverflowsRecord        | a direct-access transfer longer than the record length        |
// |     67 | kTooMuchData                  | reading more items than a record holds                        |
// |    600 | kAccessNotAllowed             | EACCES, EPERM                                                 |
// |    601 | kFileExists                   | "NEW" or "PRINT" of an existing file; EEXIST                  |
// |    603 | kTooManyOpenFiles             | EMFILE                                                        |
// |    605 | kBadUnformattedStructure      | a bad unformatted frame, and a length word beyond what is     |
// |        |                               | left of the file (refused before any buffer grows)            |
// |    607 | kReadOnlyFileSystem           | EROFS                                                         |
// |    608 | kNoSpace                      | ENOSPC                                                        |
#pragma once

#include <cstdint>

namespace platform::iostat {

constexpr std::int32_t kOk = 0;
constexpr std::int32_t kEndOfFile = -1;
constexpr std::int32_t kInputRecordTooLong = 22;
constexpr std::int32_t kBackspaceError = 23;
constexpr std::int32_t kEndOfFileDuringRead = 24;
constexpr std::int32_t kRecordNumberOutsideRange = 25;
constexpr std::int32_t kNotOpen = 26;  // open or define file required
constexpr std::int32_t kCloseError = 28;
constexpr std::int32_t kFileNotFound = 29;
constexpr std::int32_t kOpenFailure = 30;
constexpr std::int32_t kMixedAccessMode = 31;
constexpr std::int32_t kInvalidUnit = 32;
constexpr std::int32_t kEndfileError = 33;
constexpr std::int32_t kUnitAlreadyOpen = 34;
constexpr std::int32_t kNonExistentRecord = 36;
constexpr std::int32_t kInconsistentRecordLength = 37;
constexpr std::int32_t kWriteError = 38;
constexpr std::int32_t kReadError = 39;
constexpr std::int32_t kNoMemory = 41;
constexpr std::int32_t kFileNameError = 43;
constexpr std::int32_t kInconsistentRecordType = 44;
constexpr std::int32_t kKeywordValueError = 45;
constexpr std::int32_t kWriteToReadOnly = 47;
constexpr std::int32_t kInvalidArgument = 48;
constexpr std::int32_t kInconsistentFileOrganization = 51;  // a FIFO, socket or block device as a file
// An item whose kind does not fit its descriptor (I with a real, A with a number, F into an integer).
constexpr std::int32_t kFormatTypeMismatch = 61;
constexpr std::int32_t kFormatSyntaxError = 62;
constexpr std::int32_t kOutputConversionError = 63;
constexpr std::int32_t kInputConversionError = 64;
constexpr std::int32_t kOutputOverflowsRecord = 66;
constexpr std::int32_t kTooMuchData = 67;
constexpr std::int32_t kAccessNotAllowed = 600;
constexpr std::int32_t kFileExists = 601;
constexpr std::int32_t kTooManyOpenFiles = 603;
constexpr std::int32_t kBadUnformattedStructure = 605;
constexpr std::int32_t kReadOnlyFileSystem = 607;
constexpr std::int32_t kNoSpace = 608;

// Maps an errno value of a failed system call to the status above (kOpenFailure / kWriteError /
// kReadError as given by `fallback` for anything without its own code).
std::int32_t from_errno(int err, std::int32_t fallback);

}  // namespace platform::iostat
