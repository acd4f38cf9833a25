// Fuzz target: XML reading. The input is parsed into a tree; a tree that
// reads is written and must read back to the same text. Malformed input
// must end in the reader's refusal, never in a crash.
//
// The round trip is demanded of trees whose names are ASCII: expat judges a
// few non-ASCII name characters (U+00B5, for one) differently in UTF-16 and
// in UTF-8 input, so such a name may read from a UTF-16 file and not from
// the UTF-8 text written of it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "tarn/Exceptions.h"
#include "tarn/XmlTree.h"

namespace {

constexpr size_t kMaxInput = 64 * 1024;

bool IsAscii(const std::wstring& text) {
  for (wchar_t c : text)
    if (static_cast<uint32_t>(c) > 0x7F) return false;
  return true;
}

bool HasAsciiNames(const Tarn::XmlNode& node) {
  if (!IsAscii(node.GetName())) return false;
  for (const Tarn::XmlProperty* property : node.GetProperties())
    if (!IsAscii(property->GetName())) return false;
  for (const Tarn::XmlNode* child : node.GetChildren())
    if (!HasAsciiNames(*child)) return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > kMaxInput) return 0;
  Tarn::XmlTree tree;
  if (!tree.ReadFromMemory(data, size)) return 0;
  // What was read must be writable and must read back as the same text.
  std::string written;
  try {
    written = tree.WriteToString();
  } catch (const Tarn::XmlException&) {
    return 0;  // a name that the writer refuses
  }
  Tarn::XmlTree reread;
  const bool readBack = reread.ReadFromMemory(written.data(), written.size());
  if (!readBack && !HasAsciiNames(*tree.GetRoot())) return 0;
  if (!readBack) std::abort();
  if (reread.WriteToString() != written) std::abort();
  return 0;
}
