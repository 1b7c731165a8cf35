// I/O status codes of the record layer on numbered units.
// - The values are frozen: listings, messages and exit codes show them, and the frame's status text
//   table (IOSTXT) is keyed on them.
// - One named constant per meaning; everything that tests "file not found" uses kFileNotFound.
// - 0 is success, -1 end of file.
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
