#include "feldok/files/control_parameters.hpp"

#include <array>

#include "feldok/files/print_unit.hpp"

namespace feldok {

namespace {

// The line a set of the parameter writes (None: set silently).
enum class Confirm { None, IERR, IW, MAXSUB, NWORK, NIWORK, LENGT, NWR, LENEXT, LZERO, DIRTRA };

struct Parameter {
  std::string_view name;
  std::int64_t* integer = nullptr;  // an integer parameter, or
  bool* logical = nullptr;          // a logical one
  bool settable = true;             // false: only the system start sets it
  Confirm confirm = Confirm::None;
  bool shapes_pool = false;         // the file area and the pool are laid out by it: fixed once started
};

enum class Lookup { Found, IgnoredSwitch, Unknown };

Parameter integer(std::string_view name, std::int64_t& value, Confirm confirm = Confirm::None) {
  return {name, &value, nullptr, true, confirm};
}
Parameter read_only(std::string_view name, std::int64_t& value) { return {name, &value, nullptr, false}; }
// A parameter that every index formula of the file area and the pool depends on.
Parameter pool_shape(std::string_view name, std::int64_t& value, Confirm confirm = Confirm::None) {
  return {name, &value, nullptr, true, confirm, true};
}
Parameter logical(std::string_view name, bool& value, Confirm confirm = Confirm::None) {
  return {name, nullptr, &value, true, confirm};
}

// The name as compared: blank-padded, so trailing blanks do not count; letter case does.
std::string_view padded_name(std::string_view CPAR) {
  const std::size_t end = CPAR.find_last_not_of(' ');
  return end == std::string_view::npos ? std::string_view{} : CPAR.substr(0, end + 1);
}

// Looks the name up in IGVR00's order: the first names of GVRCTL, the print switches for names beginning
// "IPSW" (another such name is ignored), then the further parameters.
Lookup find_parameter(FileSystemContext& fs, std::string_view CPAR, Parameter& found) {
  const std::string_view name = padded_name(CPAR);
  const std::array head{
      integer("IERR", fs.IERR, Confirm::IERR),       integer("IW", fs.IW, Confirm::IW),
      integer("MAXSUB", fs.MAXSUB, Confirm::MAXSUB), integer("NWORK", fs.NWORK, Confirm::NWORK),
      integer("NIWORK", fs.NIWORK, Confirm::NIWORK),
  };
  for (const Parameter& p : head) {
    if (p.name == name) {
      found = p;
      return Lookup::Found;
    }
  }
  if (name.starts_with("IPSW")) {
    const std::array switches{
        integer("IPSW01", fs.IPSW01), integer("IPSW02", fs.IPSW02), integer("IPSW03", fs.IPSW03),
        integer("IPSW04", fs.IPSW04), integer("IPSW05", fs.IPSW05), integer("IPSW06", fs.IPSW06),
        integer("IPSW07", fs.IPSW07), integer("IPSW08", fs.IPSW08), integer("IPSW09", fs.IPSW09),
        integer("IPSWCD", fs.IPSWCD), integer("IPSWMD", fs.IPSWMD), integer("IPSWAL", fs.IPSWAL),
        integer("IPSWSA", fs.IPSWSA),
    };
    for (const Parameter& p : switches) {
      if (p.name == name) {
        found = p;
        return Lookup::Found;
      }
    }
    return Lookup::IgnoredSwitch;
  }
  const std::array tail{
      pool_shape("LENGT", fs.LENGT, Confirm::LENGT), pool_shape("NWR", fs.NWR, Confirm::NWR),
      read_only("NMDF", fs.area.NMDF),            read_only("NSF", fs.area.NSF),
      read_only("NCDF", fs.area.NCDF),            read_only("NCDA", fs.NCDA),
      integer("NWS", fs.NWS),                     integer("NIPRL", fs.NIPRL),
      integer("LENEXT", fs.LENEXT, Confirm::LENEXT), pool_shape("NBYIN", fs.NBYIN),
      logical("LMASY", fs.LMASY),                 logical("LASY", fs.LASY),
      logical("LZERO", fs.LZERO, Confirm::LZERO), integer("IZERO", fs.IZERO),
      integer("DIRTRA", fs.DIRTRA, Confirm::DIRTRA), integer("FSAVE", fs.FSAVE),
      pool_shape("NSPI", fs.NSPI),                 integer("MEMA", fs.MEMA),
      integer("MEMH", fs.MEMH),                   integer("MEMR", fs.MEMR),
      integer("MEMP", fs.MEMP),                   integer("MEMV", fs.MEMV),
  };
  for (const Parameter& p : tail) {
    if (p.name == name) {
      found = p;
      return Lookup::Found;
    }
  }
  return Lookup::Unknown;
}

// The extended buffer in gigabytes, worked out in single precision as the confirmation line shows it.
float extended_buffer_gigabytes(std::int64_t words) {
  return static_cast<float>(words) * 8.0f / 1073741824.0f;
}

void confirm_setting(const FileSystemContext& fs, Confirm confirm, PrintUnit& out) {
  switch (confirm) {
    case Confirm::None:
      break;
    case Confirm::IERR:
      out.write("(5X,'Error Flag:        IERR =',I3)", fs.IERR);
      break;
    case Confirm::IW:
      out.write("(5X,'Print unit:        IW     =',I6)", fs.IW);
      break;
    case Confirm::MAXSUB:
      out.write("(5X,'Submatrix size:    MAXSUB =',I6)", fs.MAXSUB);
      break;
    case Confirm::NWORK:
      out.write("(5X,'Real work area:    NWORK  =',I8)", fs.NWORK);
      break;
    case Confirm::NIWORK:
      out.write("(5X,'Integer work area: NIWORK =',I8)", fs.NIWORK);
      break;
    case Confirm::LENGT:
      out.write("(5X,'Buffer area:       LENGT  =',I12)", fs.LENGT);
      break;
    case Confirm::NWR:
      out.write("(5X,'Buffer size:       NWR    =',I6)", fs.NWR);
      break;
    case Confirm::LENEXT:
      out.write("(5X,'Extended buffer:   LENEXT =',I12,' Numbers',F8.2,' GB')", fs.LENEXT,
                extended_buffer_gigabytes(fs.LENEXT));
      break;
    case Confirm::LZERO:
      // The logical value as a logical field of 8 columns shows it.
      if (fs.LZERO) {
        out.write("(5X,'Zeroing of files:  IZERO  =',I6)", fs.IZERO);
      } else {
        out.write("(5X,'Files Not cleared: LZERO  =',A8)", "F");
      }
      break;
    case Confirm::DIRTRA:
      out.write("(5X,'Direct transfer:   IDRTRA =',I6)", fs.DIRTRA);
      break;
  }
}

void error_lines(PrintUnit& out) { out.write("(//' *** ERROR return from IGVR00 ***')"); }

// A line that never reached the print unit leaves the error flag set, unless it already holds an error.
void keep_print_failure(FileSystemContext& fs, const PrintUnit& out) {
  if (!out.ok() && fs.IERR >= 0) fs.IERR = kPrintFailed;
}

}  // namespace

void IGVR00(FileSystemContext& fs, std::string_view CPAR, std::int64_t& IPAR, std::int64_t IOP) {
  PrintUnit out(fs);
  if (fs.IPSWAL > 2) out.write("(/5X,'Entering IGVR00: CPAR=',A,' IPAR=',I10,' IOP=',I4)", CPAR, IPAR, IOP);

  if (IOP == kGetParameter) {
    Parameter p;
    const Lookup lookup = find_parameter(fs, CPAR, p);
    if (lookup == Lookup::Unknown) {
      out.write("(/5X,'Parameter name not recognized :',A)", CPAR);
      error_lines(out);
      keep_print_failure(fs, out);
      return;
    }
    if (lookup == Lookup::Found) IPAR = p.integer != nullptr ? *p.integer : (*p.logical ? 1 : 0);
  } else if (IOP == kSetParameter) {
    Parameter p;
    const Lookup lookup = find_parameter(fs, CPAR, p);
    // Once the library has been started, the file area and the pool keep their shape: a change of the
    // area's length, the buffer size or the word size would break every index into them.
    const bool refused = lookup == Lookup::Found && (!p.settable || (p.shapes_pool && fs.start.opened));
    if (lookup == Lookup::Unknown || refused) {
      out.write("(/5X,'Not allowed to change parameter: ',A)", CPAR);
      error_lines(out);
      keep_print_failure(fs, out);
      return;
    }
    if (lookup == Lookup::Found) {
      if (p.integer != nullptr) {
        *p.integer = IPAR;
        confirm_setting(fs, p.confirm, out);
      } else if (IPAR == 1 || IPAR == 0) {
        *p.logical = IPAR == 1;
        confirm_setting(fs, p.confirm, out);
      }
    }
  } else {
    out.write("(/5X,'Option value not recognized :',I10)", IOP);
  }

  if (fs.IPSWAL > 2) out.write("(5X,'Leaving IGVR00: CPAR=',A,' IPAR=',I10,' IOP=',I4)", CPAR, IPAR, IOP);
  keep_print_failure(fs, out);
}

}  // namespace feldok
