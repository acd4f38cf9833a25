/*
 * Turns one recognition run into a text record and appends it to a file. The record starts with
 * the run number, goes on with the image's measures when the input is a work item, then walks the
 * operator's members depth first and closes with "end". The text is built completely before the
 * file is opened, and the caller supplies the run number, so nothing is kept here between runs.
 */
#include "Record.h"

#include <cstdlib>
#include <fstream>

#include "Objects.h"
#include "tarn/recostar_standin/StandIn.h"

namespace tarn::recostar_standin {

namespace {

constexpr int kMaxRecordDepth = 64;

// The cast is unchecked: call this only after IsKindOf has confirmed a work item, as DescribeRun
// does.
int32_t Query(stdapi::IObject* image, int code) {
  return static_cast<stdapi::IWorkItem*>(image)->Query(code, nullptr);
}

void DescribeMembers(std::string& out, Node& node, const std::string& path, int depth) {
  // Bounds the recursion should objects contain each other. An object at depth 63 still gets its
  // own line, but its members are left out.
  if (depth >= kMaxRecordDepth) return;
  for (size_t i = 0; i < node.members.size(); ++i) {
    Member& member = node.members[i];
    Node* child = NodeOf(member.object.get());
    if (child == nullptr) continue;
    // An unnamed member goes by its index, so the third member of "A" becomes "A/#2" when it has
    // no name.
    const std::string name = member.name.empty() ? "#" + std::to_string(i) : member.name;
    const std::string childPath = path.empty() ? name : path + "/" + name;
    if (child->className == "String") {
      out += "param " + childPath + " String " + child->textValue + "\n";
    } else if (child->className == "Int" || child->className == "Enum") {
      out += "param " + childPath + " " + child->className + " " + std::to_string(child->intValue) + "\n";
    } else if (child->className == "Zone") {
      out += "zone " + childPath;
      for (int32_t v : child->zone) out += " " + std::to_string(v);
      out += "\n";
    } else {
      out += "object " + childPath + " " + child->className + "\n";
      DescribeMembers(out, *child, childPath, depth + 1);
    }
  }
}

}  // namespace

std::string DescribeRun(int runNumber, stdapi::IObject* op, stdapi::IObject* image) {
  std::string out = "run " + std::to_string(runNumber) + "\n";
  if (image != nullptr && image->IsKindOf(stdapi::kKindWorkItem)) {
    out += "image";
    for (int code : {kQueryWidth, kQueryHeight, kQueryBitsPerPixel, kQueryXResolution,
                     kQueryYResolution, kQueryFlags, kQueryColorType, kQueryBytesPerRow}) {
      out += " " + std::to_string(Query(image, code));
    }
    // The sum is printed unsigned: a query result of -1 reads 4294967295.
    out += " " + std::to_string(static_cast<uint32_t>(Query(image, kQueryPixelSum))) + "\n";
  }
  if (Node* node = NodeOf(op)) {
    out += "object . " + node->className + "\n";
    DescribeMembers(out, *node, "", 0);
  }
  out += "end\n";
  return out;
}

bool AppendRunRecord(const std::string& record) {
  const char* path = std::getenv(kRecordVariable);
  // Without a named file there is nothing to write, and that counts as success, so the run goes
  // on.
  if (path == nullptr || *path == '\0') return true;
  std::ofstream out(path, std::ios::binary | std::ios::app);
  if (!out) return false;
  out << record;
  return static_cast<bool>(out);
}

}  // namespace tarn::recostar_standin
