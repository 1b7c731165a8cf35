#include "frame/registry.hpp"

#include "frame/frame_context.hpp"

namespace frame {

void fill_identity(IdentRoutine, VERSTR&) {}
std::int32_t RegisterFunc(FrameContext&, FuncRoutine, const char*, std::int32_t) { return 1; }
FuncRoutine LookupFunc(const FrameContext&, const char*) { return {}; }
void RegisterFuncF(FrameContext&, FuncRoutine, std::string_view, std::int32_t& status) { status = 1; }
void LookupFuncF(const FrameContext&, std::string_view, FuncRoutine& routine, std::int32_t& status) {
  routine = {};
  status = 1;
}
void RegisterVersion(FrameContext&, IdentRoutine) {}
void GETVRS(FrameContext&, std::string_view, std::string_view, std::span<char> text) {
  platform::blank_text(text);
}
HeapText GetVersionText(FrameContext&, const char*, const char*) { return nullptr; }

}  // namespace frame
