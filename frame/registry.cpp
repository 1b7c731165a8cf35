// Named-routine table and version registry.
#include "frame/registry.hpp"

#include <algorithm>
#include <cstring>
#include <new>

#include "frame/frame_context.hpp"
#include "frame/strings.hpp"
#include "platform/format.hpp"

namespace frame {

namespace {

// Stores routines under names in the run context's table and reads program identities back through
// them. Registration and lookup share one linear search, so both judge equal names alike. The
// blank-padded forms trim the name, make a NUL-terminated copy and pass it to the plain forms.
// Identity queries take the same path: the routine is looked up, called to fill local buffers, and
// one buffer is copied out.
constexpr std::size_t kCaseFreeLength = 95;  // characters compared for a match-flag-1 entry

std::string upper_prefix(std::string_view s) { return upper_case(s.substr(0, std::min(s.size(), kCaseFreeLength))); }

// The first match in registration order wins, and the flag tested is the stored entry's, not the
// caller's. An entry "AppMain" with flag 1 is thus found as "APPMAIN". The pointer is good only
// until the vector next grows.
const FuncTable::Entry* find_entry(const FuncTable& table, std::string_view name) {
  for (const auto& e : table.entries) {
    if (e.name == name) return &e;
    if (e.match_flag == 1 && upper_prefix(e.name) == upper_prefix(name)) return &e;
  }
  return nullptr;
}

// The six identity buffers GETVRS hands to an identification routine.
struct IdentityBuffers {
  platform::FixedText<20> name;
  platform::FixedText<255> title;
  platform::FixedText<20> version;
  platform::FixedText<20> update;
  platform::FixedText<100> notes;
  platform::FixedText<20> release;
};

}  // namespace

// A null routine leaves the fresh, reset identity as the result, so nothing of an earlier one
// survives.
void fill_identity(IdentRoutine ident, VERSTR& id) {
  id = VERSTR{};
  if (ident != nullptr) {
    ident(id.name.span(), id.title.span(), id.version.span(), id.update.span(), id.notes.span(),
          id.release.span());
  }
}

void package_identity(std::string_view program, std::span<char> name, std::span<char> title,
                      std::span<char> version, std::span<char> update, std::span<char> notes,
                      std::span<char> release) {
  platform::assign_text(name, program);
  platform::assign_text(title, "Structure/Pile/Soil Interaction Analysis");
  platform::assign_text(version, "V6.4-04");
  platform::blank_text(update);
  platform::blank_text(notes);
  platform::assign_text(release, "27-APR-2011");
}

std::int32_t RegisterFunc(FrameContext& fc, FuncRoutine routine, const char* name, std::int32_t match_flag) {
  if (name == nullptr || *name == '\0') return 1;
  try {
    // The search compares capitalised copies, which may need memory, so it stands inside the try
    // as well.
    auto* found = const_cast<FuncTable::Entry*>(find_entry(fc.functable, name));
    if (found != nullptr) {
      // a name registered again keeps its place in the table
      found->routine = std::move(routine);
      found->match_flag = match_flag;
    } else {
      fc.functable.entries.push_back({std::string(name), match_flag, std::move(routine)});
    }
  } catch (const std::bad_alloc&) {
    return -99;
  }
  return 0;
}

// Returns a copy of the routine, so later registrations do not affect it. An empty variant means
// nothing was found.
FuncRoutine LookupFunc(const FrameContext& fc, const char* name) {
  if (name == nullptr) return {};
  const auto* e = find_entry(fc.functable, name);
  return e != nullptr ? e->routine : FuncRoutine{};
}

// Names filed this way always get match flag 1.
void RegisterFuncF(FrameContext& fc, FuncRoutine routine, std::string_view name, std::int32_t& status) {
  const HeapText n = PadToNul(name.substr(0, platform::blank_trimmed_length(name)));
  if (!n) {
    status = -99;
    return;
  }
  status = RegisterFunc(fc, std::move(routine), n.get(), 1);
}

void LookupFuncF(const FrameContext& fc, std::string_view name, FuncRoutine& routine, std::int32_t& status) {
  routine = {};
  const HeapText n = PadToNul(name.substr(0, platform::blank_trimmed_length(name)));
  if (!n) {
    status = -99;
    return;
  }
  routine = LookupFunc(fc, n.get());
  // Status 1 also covers an entry that was filed with the null routine.
  status = std::holds_alternative<std::monostate>(routine) ? 1 : 0;
}

void RegisterVersion(FrameContext& fc, IdentRoutine routine) {
  const std::int32_t n = fc.functable.version_count;
  // The digit width follows the number, so no blank gets inside the name: 7 gives VERSION_7 and 42
  // gives VERSION_42.
  const char* layout = n < 10 ? "('VERSION_',I1)" : n < 100 ? "('VERSION_',I2)" : "('VERSION_',I3)";
  platform::FixedText<16> name;
  const auto items = platform::out_items(n);
  platform::write_internal(fc.io.formats(), name.span(), layout, items);
  std::int32_t status = 0;
  RegisterFuncF(fc, routine, name.view(), status);
  // The count moves on only after success, so a failed registration leaves its number for the next
  // one.
  if (status == 0) ++fc.functable.version_count;
}

void GETVRS(FrameContext& fc, std::string_view name, std::string_view field, std::span<char> text) {
  IdentityBuffers b;
  FuncRoutine routine;
  std::int32_t status = 0;
  LookupFuncF(fc, name, routine, status);
  // An unknown name, a body routine or a null identification pointer skips the call, and a valid
  // field letter then yields the untouched buffer.
  if (const auto* ident = std::get_if<IdentRoutine>(&routine); ident != nullptr && *ident != nullptr) {
    (*ident)(b.name.span(), b.title.span(), b.version.span(), b.update.span(), b.notes.span(),
             b.release.span());
  }
  // Letters are matched in capitals only; an empty field becomes a blank and ends in the error
  // text.
  const char letter = field.empty() ? ' ' : field[0];
  switch (letter) {
    case 'D': platform::assign_text(text, b.release.view()); break;
    case 'I': platform::assign_text(text, b.update.view()); break;
    case 'P': platform::assign_text(text, b.name.view()); break;
    case 'R': platform::assign_text(text, b.notes.view()); break;
    case 'S': platform::assign_text(text, b.title.view()); break;
    case 'V': platform::assign_text(text, b.version.view()); break;
    default: platform::assign_text(text, "Error in GETVRS"); break;
  }
}

HeapText GetVersionText(FrameContext& fc, const char* name, const char* field) {
  if (name == nullptr || field == nullptr) return nullptr;
  // GETVRS reports no missing name, so existence is tested here first.
  if (std::holds_alternative<std::monostate>(LookupFunc(fc, name))) return nullptr;
  // As wide as the title, the longest of the identity buffers.
  platform::FixedText<255> text;
  GETVRS(fc, name, field, text.span());
  const std::string t = text.trimmed();
  return StrDup(t.c_str());
}

}  // namespace frame
