#include "feldok/files/library_messages.hpp"

namespace feldok {

void report_line(FileSystemContext&, std::string_view, ReportLine&, ReportMarker) {}
void report_errno(FileSystemContext&, ReportLine&, std::int64_t) {}
void report_iostat(FileSystemContext&, ReportLine&, std::int64_t) {}
void CMSG00(FileSystemContext&, std::string_view, std::int64_t) {}
void CMSG00_error(FileSystemContext&, std::string_view, std::int64_t) {}
void MSGA00(FileSystemContext&, std::string_view) {}
void MSGW00(FileSystemContext&) {}
void PRTL00(FileSystemContext&, std::span<char>, std::int64_t) {}
void message_of_words(FileSystemContext&, std::int64_t, std::span<const std::int64_t>) {}
void report_hook() {}

}  // namespace feldok
