// Process entry and run frame.
#include "frame/run_frame.hpp"

#include <sys/uio.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <initializer_list>
#include <memory>
#include <new>
#include <optional>
#include <utility>

#include "frame/banner.hpp"
#include "frame/command_line.hpp"
#include "frame/config.hpp"
#include "frame/file_units.hpp"
#include "frame/frame_context.hpp"
#include "frame/shell.hpp"
#include "platform/cio.hpp"
#include "platform/iostat.hpp"
#include "platform/output_guard.hpp"
#include "platform/program_end.hpp"

namespace frame {

namespace {

constexpr std::int32_t kBatchFlag = 1;
constexpr std::int32_t kShowExitCode = 1;  // a run that cannot open its message log or input file

// Open-failure sequence of both openers: "Error opening " + path, then the I/O status text unless the run
// is in batch run mode, then the program end with code 1. The texts are as long as the opener's message
// text (90 or 256 characters).
[[noreturn]] void open_failure(FrameContext& fc, std::string_view path, std::int32_t iostat,
                               std::size_t text_length) {
  std::string text(text_length, ' ');
  platform::assign_text(text, "Error opening " + platform::trimmed(path));
  ShowMsgBox(fc, MSGBOX_ERROR, text);
  IOSTXT(iostat, text);
  if (BATMOD(fc) == kLogicalFalse) ShowMsgBox(fc, MSGBOX_ERROR, text);
  PGEXIT(fc, kShowExitCode);
}

// One line on standard error, its pieces and the line end in one write; it needs no memory of its own, so
// that it also serves when memory has run out.
void write_stderr_line(std::initializer_list<std::string_view> pieces) {
  std::array<iovec, 4> parts{};
  std::size_t count = 0;
  std::size_t left = 0;
  static constexpr char kEnd = '\n';
  for (const std::string_view p : pieces) {
    if (count + 1 >= parts.size()) break;
    parts[count++] = {const_cast<char*>(p.data()), p.size()};
    left += p.size();
  }
  parts[count++] = {const_cast<char*>(&kEnd), 1};
  left += 1;
  std::size_t first = 0;
  while (left > 0) {
    const ssize_t n = ::writev(STDERR_FILENO, parts.data() + first, static_cast<int>(count - first));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    std::size_t done = static_cast<std::size_t>(n);
    left -= done;
    while (first < count && done >= parts[first].iov_len) {
      done -= parts[first].iov_len;
      ++first;
    }
    if (first < count) {
      parts[first].iov_base = static_cast<char*>(parts[first].iov_base) + done;
      parts[first].iov_len -= done;
    }
  }
}

void write_stderr_line(std::string_view text) { write_stderr_line({text}); }

}  // namespace

// The lock file is created when missing and left in place; the lock ends with the process, so a killed run
// leaves no stale lock.
DirectoryLock::DirectoryLock(std::string_view program, const OpenCall& open_call) {
  const std::string name = "." + std::string(program) + ".lock";
  platform::LockRefusal refusal;
  fd_ = platform::take_lock_file(name, open_call, refusal);
  if (fd_ >= 0) return;
  if (refusal.err == EWOULDBLOCK) {
    refusal_ = "another " + std::string(program) + " run is using this directory";
  } else if (!refusal.standing.empty()) {
    refuse(program, name, refusal.standing);
  } else {
    refuse(program, name, refusal.err);
  }
}

DirectoryLock::~DirectoryLock() {
  if (fd_ >= 0) ::close(fd_);
}

void DirectoryLock::refuse(std::string_view program, const std::string& name, int err) {
  platform::FixedText<120> reason;
  GetErrnoText(err, reason.span());
  refuse(program, name, reason.trimmed());
}

void DirectoryLock::refuse(std::string_view program, const std::string& name, std::string_view reason) {
  refusal_ = std::string(program) + " cannot lock this directory: " + name + ": " + std::string(reason);
}

namespace {

// The line on standard error for a lost block: the program, the unit, its path and the status.
void write_lost_block_line(const FrameContext& fc, const platform::LostBlock& lost) {
  write_stderr_line(fc.run.program_name + ": write error on unit " + std::to_string(lost.unit) + " (" +
                    lost.path + "): " + iostat_text(lost.status));
}

// Every unit is written out and closed. A run that would end with 0 although a block of one of its files
// never reached the system ends with 1 instead, and one line on standard error names the unit and the
// status: no lost block ever ends in a normal exit. A line the message log lost is told on standard error
// whatever the run's code, once: the reason of a failed run may be the very line the log could not take.
std::int32_t close_units(FrameContext& fc, std::int32_t code) {
  const platform::LostBlock lost = fc.io.close_all();
  const platform::LostBlock& log = fc.io.lost_log_line();
  if (log.status != 0 && !fc.run.lost_log_told) {
    fc.run.lost_log_told = true;
    write_lost_block_line(fc, log);
  }
  if (code != 0) return code;
  if (lost.status != 0) write_lost_block_line(fc, lost);
  return lost.status != 0 || log.status != 0 ? 1 : 0;
}

}  // namespace

void APPREG(FrameContext& fc, IdentRoutine ident, BodyRoutine body) {
  RegisterVersion(fc, ident);
  RegisterFunc(fc, std::move(body), "AppMain", 1);
}

std::string build_command_text(std::string_view program_name, std::span<const std::string> words) {
  std::string text = "/NOHEADER /NAME=" + std::string(program_name);
  // Each word of the user's command line follows after one blank, so that a first word without a slash
  // does not run into the program name. command_text_word quotes a keyword value where the command line
  // would cut it or take the next word for it (empty, white space, a slash, a leading quote); a word whose
  // value cannot be quoted is left out, and the command-line parse reports it.
  for (const std::string& word : words) {
    if (const auto w = command_text_word(word)) text += ' ' + *w;
  }
  return text;
}

void PRGINI(FrameContext& fc, std::string_view name, std::string_view title, std::string_view version,
            std::string_view update, std::string_view notes, std::string_view release,
            std::string_view banner_word, std::int32_t& run_flag) {
  RunFrameState& r = fc.run;
  UNITNO(fc, 2, r.input_unit, r.output_unit);
  r.banner_unit = r.output_unit;
  std::string program(name);
  PRGNAM(fc, "PUT", program);
  // Whatever the configuration reader reports, the start-up goes on.
  CFGRED(fc, RunFrameState::kConfigUnit, name, r.config_status);
  OPNMLG(fc, name, r.output_unit);
  OPNINP(fc, name, r.input_unit);
  LSTBAN(fc, r.banner_unit, name, title, version, update, notes, release, banner_word);
  run_flag = kLogicalTrue;
}

void PRGEND(FrameContext& fc, std::string_view) {
  std::int32_t input_unit = 0;
  std::int32_t output_unit = 0;
  UNITNO(fc, 2, input_unit, output_unit);
  std::int32_t status = 0;
  CLOSEQ(fc, output_unit, status);
  platform::FixedText<80> inpfile;
  NAMVAL(fc, "GET", "INPFILE", inpfile.span());
  if (!inpfile.is_blank()) CLOSEQ(fc, input_unit, status);
}

void OPNMLG(FrameContext& fc, std::string_view name, std::int32_t unit) {
  std::int32_t status = 0;
  platform::FixedText<90> outname;
  NAMVAL(fc, "GET", "OUTNAME", outname.span());
  platform::FixedText<90> path;
  if (outname.is_blank()) {
    OPNFMT(fc, unit, " ", name, ".MLG", "NEW", status);
    FILNAM(" ", name, ".MLG", path.span());
  } else if (outname == "NOOPEN") {
    return;
  } else {
    platform::UnitInfo info;
    fc.io.inquire_file(outname.trimmed(), info);
    if (info.opened) return;
    OPNFMT(fc, unit, " ", outname.view(), " ", "NEW", status);
    path = outname.view();
  }
  if (status != 0) open_failure(fc, path.view(), status, 90);
  fc.run.message_log_open = true;
  // The log goes line by line: a user watching it sees each message as it comes, and a crash keeps them.
  fc.io.set_message_log(unit);
  // A run ended by SIGTERM, SIGINT or SIGHUP writes its one line to this log; the record layer takes the
  // descriptor back from the handler before the unit is closed.
  platform::set_kill_log(fc.io.descriptor(unit), platform::trimmed(name));
}

void OPNINP(FrameContext& fc, std::string_view, std::int32_t unit) {
  std::int32_t status = 0;
  platform::FixedText<256> inpname;
  NAMVAL(fc, "GET", "INPNAME", inpname.span());
  if (inpname.is_blank()) return;
  OPNSEQ(fc, unit, " ", inpname.view(), " ", "READ", "FORMATTED", status);
  if (status != 0) open_failure(fc, inpname.view(), status, 256);
}

// The program end: every unit is written out and closed (scratch files have had no name since their open),
// then the run ends by the program-end exception, which only the process entry and tests catch. A lost
// block turns a normal end into code 1.
void PGEXIT(FrameContext& fc, std::int32_t code) { throw platform::ProgramEnd(close_units(fc, code)); }

// The program end without closing the units.
void DOEXIT(std::int32_t code) { throw platform::ProgramEnd(code); }

void set_run_outcome(FrameContext& fc, std::int32_t code) { fc.run.outcome = code; }

namespace {

// The out-of-memory line is made while memory is there, at the start of the road: when it is needed
// there may be none left for it.
void make_out_of_memory_line(FrameContext& fc) {
  if (!fc.run.out_of_memory_line.empty()) return;
  fc.run.out_of_memory_line = fc.run.program_name + ": out of memory: " + iostat_text(platform::iostat::kNoMemory);
}

}  // namespace

void write_standard_error(std::string_view line) { write_stderr_line(line); }

void tell_out_of_memory(FrameContext& fc) {
  if (fc.run.out_of_memory_told) return;
  make_out_of_memory_line(fc);
  fc.run.out_of_memory_told = true;
  write_stderr_line(fc.run.out_of_memory_line);
}

namespace {

int run_road(int argc, char** argv, std::string_view program_name, IdentRoutine ident, BodyRoutine body,
             const platform::SystemInfo& sys) {
  // One run of a program per directory: a second one would move aside or overwrite the files of the first.
  // The lock outlives the run context, so every unit is closed before another run may start.
  std::optional<DirectoryLock> lock;
  std::unique_ptr<FrameContext> fc;
  try {
    fc = std::make_unique<FrameContext>();
    fc->sys = &sys;
    fc->run.program_name = std::string(program_name);
    make_out_of_memory_line(*fc);
    lock.emplace(program_name);
  } catch (const std::bad_alloc&) {
    // Not even the run's frame could be had: nothing is open yet, and the line is told without its status
    // text when that could not be made either.
    if (fc && !fc->run.out_of_memory_line.empty()) {
      write_stderr_line(fc->run.out_of_memory_line);
    } else {
      write_stderr_line({program_name, ": out of memory"});
    }
    return 1;
  }
  if (!lock->held()) {
    write_stderr_line(lock->refusal());
    return 1;
  }
  platform::release_guarded_files();
  platform::set_kill_log(-1, program_name);
  platform::install_kill_handlers();
  // A run that fails leaves every data file it guarded empty, so no half-written file stands under its real
  // name; a run that ends with 0 releases them untouched.
  const auto finish = [](std::int32_t code) {
    const int status = platform::exit_status(code);
    if (status != 0) platform::empty_guarded_files();
    platform::release_guarded_files();
    return status;
  };
  try {
    APPREG(*fc, ident, body);
    std::vector<std::string> words;
    for (int i = 1; i < argc; ++i) words.emplace_back(argv[i]);
    fc->run.command_text = build_command_text(program_name, words);
    for (const std::string& word : words) {
      if (!command_text_word(word)) fc->cmdline.refused_words.push_back(word);
    }
    std::int32_t exit_code = 0;
    if (ShellMain(*fc, nullptr, program_name, fc->run.command_text, kBatchFlag) != 0) {
      exit_code = 1;
    } else {
      if (body) body(*fc);
      // A body that returns ends the run with its outcome (0 unless a main routine took its error exit).
      exit_code = fc->run.outcome;
    }
    fc->run.command_text.clear();
    PGEXIT(*fc, exit_code);
  } catch (const platform::ProgramEnd& end) {
    // An end without the program end (DOEXIT) has its units written out here, before a failed run
    // empties its guarded files, so that no gathered block lands in a file after it was emptied.
    // The shell keeps 8 bits of the 32-bit code: a non-zero code whose low 8 bits are 0 exits with 1.
    // Units that memory left unclosed may have lost records: such an end is never a success.
    std::int32_t code = end.code();
    try {
      code = close_units(*fc, code);
    } catch (const std::bad_alloc&) {
      if (code == 0) code = 1;
      tell_out_of_memory(*fc);
    }
    return finish(code);
  } catch (const std::bad_alloc&) {
    // Memory ran out where no program caught it (the start-up, or a program's own error exit): the run
    // ends as a failed one all the same, with its line on standard error and in the log, and its units
    // closed, instead of an abort that leaves half-written files under their real names. What the lines
    // need may be refused as well: the end goes on without them.
    tell_out_of_memory(*fc);
    try {
      if (fc->run.message_log_open) {
        // The form of the line a kill leaves in the log.
        fc->io.write(fc->run.output_unit, "(' **** ',A,' : OUT OF MEMORY')", fc->run.program_name);
      }
    } catch (const std::bad_alloc&) {
    }
    std::int32_t code = 1;
    try {
      code = close_units(*fc, code);
    } catch (const std::bad_alloc&) {
    }
    return finish(code);
  }
}

}  // namespace

int run_program(int argc, char** argv, std::string_view program_name, IdentRoutine ident, BodyRoutine body,
                bool previous_instance) {
  if (previous_instance) return 1;
  return run_road(argc, argv, program_name, std::move(ident), std::move(body), platform::real_system());
}

int run_program(int argc, char** argv, std::string_view program_name, IdentRoutine ident, BodyRoutine body,
                const platform::SystemInfo& sys) {
  return run_road(argc, argv, program_name, std::move(ident), std::move(body), sys);
}

}  // namespace frame
