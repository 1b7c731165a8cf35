// Configuration file and system information.
// CFGRED reads the installation's configuration file once into the identification table CFGTAB; CFGGET
// looks values up by key. Beside it the system identification of the run banner and page headers (SYSIDT
// and the routines it calls), the ini files, the installation directory and the memory-size settings.
//
// Where the configuration file is:
// - ini files are looked up only in $XDG_CONFIG_HOME (default $HOME/.config) and then in /etc, never in
//   the working directory, so that an input folder cannot redirect the installation;
// - the key "CONFIG_FILE" in section "General" of "belskarn.ini", then in section "Quaro" of "quaro.ini",
//   names the configuration file directly; when one does, that path is the only candidate;
// - otherwise the installation directory HOMDIR ("BELSKARN_HOME" in "General" of "belskarn.ini", else
//   "QUARO_HOME" in "Quaro" of "quaro.ini", else the environment variables of those names, else
//   "/opt/quaro/") gives the candidates HOMDIR + "/etc/lconfig.cfg", HOMDIR + "/etc/q80conf" and
//   "/opt/quaro/" + "/etc/q80conf".
//
// Invariants: CFGTAB holds at most MAXLIN lines; the cached system values are computed at first use and
// never refreshed (each has its own "known" flag; the host number uses -9999 for "not asked yet").
// Failure: a missing configuration file leaves CFGTAB empty (status negative); every lookup then gives
// ","; ini lookups that fail give blanks. Nothing throws.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/fixed_text.hpp"

namespace frame {

struct FrameContext;

struct CFGTAB {
  static constexpr std::int32_t MAXLIN = 2000;  // lines kept at most
  static constexpr std::size_t LINLEN = 70;     // characters of a line
  static constexpr std::int32_t HOSTNO_UNSET = -9999;

  // The lines read so far (NLINES of them, never more than MAXLIN): the table grows as lines are read, so a
  // run without a configuration file does not clear room for 2000 lines at start.
  std::vector<platform::FixedText<LINLEN>> LINES;
  std::int32_t NLINES = 0;

  bool read_done = false;  // CFGRED has run ("GET-STATUS")
  bool print = false;      // "CONFIG-OPTIONS" PRINT / NOPRINT
  bool readall = false;    // "CONFIG-OPTIONS" READALL / NOREADALL

  // Cached system values.
  bool computer_known = false;
  platform::FixedText<80> computer;
  bool cputype_known = false;
  platform::FixedText<80> cputype;
  bool opsys_known = false;
  platform::FixedText<80> opsys;
  std::int32_t hostno = HOSTNO_UNSET;
  bool user_known = false;
  platform::FixedText<20> user;
  bool account_known = false;
  platform::FixedText<80> account;
  bool sysidt_known = false;
  platform::FixedText<50> installation;
  bool letter_case_known = false;
  bool letter_case_upper = false;
};

// Configuration reader. program "GET-STATUS": status 1 when it has run before, -1 otherwise.
void CFGRED(FrameContext& fc, std::int32_t unit, std::string_view program, std::int32_t& status);

// Lookup. `values` holds `capacity` slots of one length (values.size() / capacity characters each), one
// after another. Operations (compared exactly): "GET", "GET-TAIL", "IDENTS". Blank slots end as ",".
void CFGGET(const FrameContext& fc, std::string_view operation, std::string_view key, std::span<char> values,
            std::int32_t capacity, std::int32_t& count);

// "GET": word n of the line into `word`; "PUT": `word` into the line at that place.
void LINWRD(std::string_view operation, std::span<char> line, std::int32_t n, std::span<char> word);

void SYSIDT(FrameContext& fc, std::span<char> installation, std::span<char> cputype, std::span<char> opsys,
            std::int32_t& hostno, std::int32_t& letter_case);
void CMPNAM(FrameContext& fc, std::span<char> text);
void CPUTYP(FrameContext& fc, std::span<char> text);
void OPSYST(FrameContext& fc, std::span<char> text);
void HOSTNO(FrameContext& fc, std::int32_t& number);
std::int32_t LETCAS(FrameContext& fc);  // -1 when "LETTER-CASE" is "UPPER", else 0
void USRACC(FrameContext& fc, std::span<char> user, std::span<char> account, std::int32_t& batch);
void USRNAM(FrameContext& fc, std::span<char> text);
void INIGET(const FrameContext& fc, std::string_view section, std::string_view key, std::string_view file,
            std::span<char> value);
void HOMDIR(const FrameContext& fc, std::span<char> text);

// Memory-size setting for an area (blank area: program-wide keys only), in bytes; 0 when none.
void MEMSIZ(FrameContext& fc, std::string_view area, std::int64_t& size);
std::int64_t MEMSIZ(FrameContext& fc, std::string_view area);

// Whole and real number of a text. Errors: -3 no digit, -2 fraction (NUMINT), -1 beyond 32 bits
// (NUMINT, value limited), otherwise the read status (64 on a conversion error); 0 when good.
std::int32_t NUMINT(std::string_view text, std::int32_t& error);
double NUMVAL(std::string_view text, std::int32_t& error);

}  // namespace frame
