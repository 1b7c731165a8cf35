#include "wodrix/load_vectors.hpp"

#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>

#include "frame/frame_context.hpp"
#include "frame/input_copy.hpp"
#include "frame/input_reader.hpp"
#include "frame/numbers.hpp"
#include "gencommon/write_error.hpp"
#include "platform/units.hpp"
#include "wodrix/input_reader.hpp"

namespace wodrix {
namespace {

using namespace reader_code;

class LoadReader {
 public:
  explicit LoadReader(WodrixContext& wc) : wc_(wc), pc_(wc.pc), io_(wc.fc.io) {}
  std::int32_t run();

 private:
  static constexpr ReaderTexts kTexts = {"(/,' **** SR/LOADS : FORMAT ERROR WHEN READING INPUT  LOC=',I5)",
                                         "(/,' **** SR/LOADS : END-OF-FILE WHEN READING INPUT  LOC=',I5)",
                                         "(/,' **** SR/LOADS : ERROR FROM SR/LINERD AT LOCATION =',I5)"};

  // A line that WODRIX.INP could not give (the copy was cut there by a failed read) is the read failure
  // at this location, not an end of file.
  std::int32_t read_failed(std::int32_t location) {
    io_.write(pc_.NFMSG, kTexts.read_failed, location);
    return kUnreadable;
  }

  std::int32_t read_text(std::int32_t location, std::string& line) {
    ++pc_.LINCNT;
    return read_copy_text(wc_, kTexts, location, line);
  }

  // Continuation lines count too, so that the line report ends on the line where the reading stopped.
  std::int32_t read_values(std::int32_t n, std::int32_t location) {
    ++pc_.LINCNT;
    return read_copy_values(wc_, kTexts, n, location, vals_);
  }

  // Every record write is checked: a failed one is reported and ends the vectors, so that an incomplete
  // load file never passes for a complete one.
  std::int32_t put(const platform::RecordWriter& record) {
    if (io_.write_record(pc_.NFLOAD, record.bytes()) == 0) return kOk;
    gencommon::write_error_report(io_, pc_.NFMSG, "LOADS", pc_.NFLOAD);
    return kWriteFailed;
  }

  double val(std::int32_t k) const { return vals_[static_cast<std::size_t>(k) - 1]; }

  WodrixContext& wc_;
  PILCTL& pc_;
  platform::IoContext& io_;
  std::array<double, kValueCapacity> vals_{};
};

std::int32_t LoadReader::run() {
  std::string line;
  if (const std::int32_t c = read_text(1100, line); c != kOk) return c;
  io_.rewind(pc_.NFLOAD);
  for (std::int32_t v = 1; v <= pc_.NLOAD; ++v) {
    if (const std::int32_t c = read_text(1200 + v, line); c != kOk) return c;
    pc_.LABEL = line;
    {
      platform::RecordWriter r;
      r.text(pc_.LABEL.view(), 80);
      if (const std::int32_t c = put(r); c != kOk) return c;
    }
    io_.write(pc_.NFMSG, "(' VECTOR ',I2,' LABEL : ',A)", v, pc_.LABEL.sub(1, 60));
    if (const std::int32_t c = read_values(1, 1300 + v); c != kOk) return c;
    const std::int32_t nlp = frame::nint(val(1));
    // The count record goes out before the count is checked: a refused count leaves records a and b.
    {
      platform::RecordWriter r;
      r.i32(nlp);
      if (const std::int32_t c = put(r); c != kOk) return c;
    }
    if (const std::int32_t c = read_values(1, 1400 + v); c != kOk) return c;
    const double factor = val(1);
    if (const std::int32_t c = read_text(1500 + v, line); c != kOk) return c;
    if (nlp < 1 || nlp > pc_.NUMPIL) {
      io_.write(pc_.NFMSG, "(/,' **** SR/LOADS : NUMBER OF LOADED PILES ERROR',/,' VECTOR,PILES,MAX=',3I5)", v,
                nlp, pc_.NUMPIL);
      return kNotAccepted;
    }
    for (std::int32_t i = 1; i <= nlp; ++i) {
      if (const std::int32_t c = read_values(7, 2100 + 100 * (v - 1) + i); c != kOk) return c;
      const std::int32_t pile = frame::nint(val(1));
      if (pile < 1 || pile > pc_.NUMPIL) {
        io_.write(pc_.NFMSG,
                  "(/,' **** SR/LOADS : PILE NUMBER ERROR FOR PILE WITH LOAD','ING',/,"
                  "' VECTOR,NUM,PILE,MAX=',4I5)",
                  v, i, pile, pc_.NUMPIL);
        return kNotAccepted;
      }
      std::array<double, 6> load{};
      for (std::size_t k = 0; k < 3; ++k) load[k] = val(static_cast<std::int32_t>(k) + 2) * factor * pc_.FORFAC;
      for (std::size_t k = 3; k < 6; ++k) {
        load[k] = val(static_cast<std::int32_t>(k) + 2) * factor * pc_.FORFAC * pc_.LENFAC;
      }
      // A load that is no longer a finite number once scaled by the vector and unit factors cannot be
      // taken from this row: it is refused as a row that cannot be read, before its record is written.
      for (const double x : load) {
        if (!std::isfinite(x)) return read_failed(2100 + 100 * (v - 1) + i);
      }
      platform::RecordWriter r;
      r.i32(pile);
      for (const double x : load) r.f64(x);
      if (const std::int32_t c = put(r); c != kOk) return c;
    }
  }
  io_.rewind(pc_.NFLOAD);
  return kOk;
}

}  // namespace

void LOADS(WodrixContext& wc) {
  PILCTL& pc = wc.pc;
  LoadReader reader(wc);
  const std::int32_t code = reader.run();
  if (code == kOk) return;
  if (code != kWriteFailed) frame::INPERR(wc.fc, pc.NFTMP, pc.NFMSG, pc.LINCNT, code);
  pc.IERR = 1;
}

}  // namespace wodrix
