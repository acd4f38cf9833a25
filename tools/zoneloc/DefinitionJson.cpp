// The JSON form of a definition (see DefinitionJson.h).
#include "DefinitionJson.h"

#include <charconv>
#include <cstdio>

#include "tarn/AdvZoneLoc.h"
#include "tarn/platform/Text.h"

namespace zoneloc {
namespace {

using namespace Tarn;

// Writes one object's members, separating them with commas.
class Object {
 public:
  // Opens the brace at once, and no destructor closes it, so every Object needs exactly one
  // Finish() after its last member. `indent` is the column of the closing brace; members stand two
  // columns further in.
  Object(std::string& out, int indent) : out_(out), indent_(indent) { out_ += "{"; }
  void Finish() {
    // An object that got no member closes on the same line as "{}"; otherwise the brace goes on
    // its own line at the object's indent.
    out_ += first_ ? "}" : "\n" + std::string(static_cast<size_t>(indent_), ' ') + "}";
  }

  void Number(const char* key, double value) {
    char buffer[64];
    // Without a format or precision, to_chars gives the shortest digits that read back to the same
    // double, whatever the locale: 0.1 becomes "0.1" and 100.0 becomes "100". The longest such
    // form is 24 characters, so the buffer cannot run out and the error code is not looked at.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    // to_chars writes no terminating null, so the end of the text comes from result.ptr.
    Key(key) += std::string(buffer, result.ptr);
  }
  void Integer(const char* key, long long value) { Key(key) += std::to_string(value); }
  void Flag(const char* key, bool value) { Key(key) += value ? "true" : "false"; }
  void Text(const char* key, const std::wstring& value) {
    std::string& out = Key(key);
    out += '"';
    // The bytes are taken as unsigned char so that those of multi-byte UTF-8 characters, 0x80 and
    // above, stay above the 0x20 test below. As signed values they would be negative and be
    // escaped as control characters.
    for (unsigned char c : tarn::platform::ToUtf8(value)) {
      switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
          if (c < 0x20) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", c);
            out += escape;
          } else {
            out += static_cast<char>(c);
          }
      }
    }
    out += '"';
  }
  // An array of objects, each filled by `fill(object, index)`.
  template <class Fill>
  void Array(const char* key, unsigned int count, Fill fill) {
    std::string& out = Key(key);
    out += "[";
    for (unsigned int i = 0; i < count; ++i) {
      // The separator goes before an item, not after it, so no comma trails the last one.
      out += i == 0 ? "\n" : ",\n";
      out += std::string(static_cast<size_t>(indent_ + 4), ' ');
      Object item(out, indent_ + 4);
      fill(item, i);
      item.Finish();
    }
    // An empty array stays on the key's line as "[]".
    out += count == 0 ? "]" : "\n" + std::string(static_cast<size_t>(indent_ + 2), ' ') + "]";
  }

 private:
  // Starts a member: ends the previous one with a comma if there was one, writes the key and
  // returns the output, to which the caller must append exactly one value before the next call.
  // The key is not escaped, so it has to be a plain name without quotes or backslashes.
  std::string& Key(const char* key) {
    out_ += first_ ? "\n" : ",\n";
    first_ = false;
    out_ += std::string(static_cast<size_t>(indent_ + 2), ' ') + "\"" + key + "\": ";
    return out_;
  }

  // Not owned, and shared by an object and all objects nested in it. The order of calls is
  // therefore the order of the text, and the string must outlive them.
  std::string& out_;
  int indent_;
  // Kept per object, so a nested item starts its own comma count and leaves its parent's alone.
  bool first_ = true;
};

}  // namespace

// Walks the locator once and builds the whole text in memory. The locator must not be null; it and
// its collections are only read, and no reference is released here. Keys appear in the order of
// the calls below, so moving a line changes the printed output.
std::string DefinitionJson(AdvZoneLoc* locator) {
  std::string out;
  Object root(out, 0);
  root.Text("Guid", locator->GetGuid());
  root.Integer("RegModes", locator->GetRegModes());
  root.Number("RegMinConfImage", locator->GetRegMinConfImage());
  root.Number("RegMinConfLines", locator->GetRegMinConfLines());
  root.Number("RegMinConfOCR", locator->GetRegMinConfOCR());
  root.Flag("RegLocalVectors", locator->GetRegLocalVectors());
  root.Flag("RegLocalImage", locator->GetRegLocalImage());
  root.Flag("RegLocalInvalidates", locator->GetRegLocalInvalidates());
  root.Number("RegLocalImageMaxDistHor", locator->GetRegLocalImageMaxDistHor());
  root.Number("RegLocalImageMaxDistVer", locator->GetRegLocalImageMaxDistVer());
  root.Number("RegLocalImageMaxErrors", locator->GetRegLocalImageMaxErrors());
  root.Integer("RegMetaMode", locator->GetRegMetaMode());

  AdvZoneLocZones* zones = locator->GetZones();
  // Array runs the lambda before it returns, so capturing the local collection pointers by
  // reference is enough here and in the arrays below.
  root.Array("Zones", zones->GetCount(), [&](Object& o, unsigned int i) {
    AdvZoneLocZone* z = zones->GetItem(static_cast<int32_t>(i));
    o.Integer("Id", z->GetId());
    o.Text("Name", z->GetName());
    o.Integer("PageNr", z->GetPageNr());
    o.Number("Left", z->GetLeft());
    o.Number("Top", z->GetTop());
    o.Number("Width", z->GetWidth());
    o.Number("Height", z->GetHeight());
    o.Flag("PerformBR", z->GetPerformBR());
    o.Integer("Rotation", z->GetRotation());
    o.Flag("ABFLeft", z->GetABFLeft());
    o.Flag("ABFTop", z->GetABFTop());
    o.Flag("ABFRight", z->GetABFRight());
    o.Flag("ABFBottom", z->GetABFBottom());
    o.Integer("RecogProfileId", z->GetRecogProfileId());
    o.Integer("CleanupProfileId", z->GetCleanupProfileId());
    o.Integer("GroupId", z->GetGroupId());
    o.Integer("ParentId", z->GetParentId());
    o.Flag("OverrideResultStrings", z->GetOverrideResultStrings());
    o.Text("ResultStringChecked", z->GetResultStringChecked());
    o.Text("ResultStringUnchecked", z->GetResultStringUnchecked());
    o.Text("ResultStringUnsure", z->GetResultStringUnsure());
    o.Integer("ValidAnchorCount", z->GetValidAnchorCount());
    o.Flag("UsePDFTextIfAvailable", z->GetUsePDFTextIfAvailable());
    AdvZoneLocBlankoutRegions* regions = z->GetBlankoutRegions();
    // Nests inside the zone that is still open: `o` stands at indent 4, so this key is at column 6
    // and each region's brace at 8. Region members must go to `r`, since writing to `o` here would
    // put them in the middle of the array.
    o.Array("BlankoutRegions", regions->GetCount(), [&](Object& r, unsigned int k) {
      AdvZoneLocBlankoutRegion* region = regions->GetItem(static_cast<int32_t>(k));
      r.Number("Left", region->GetLeft());
      r.Number("Top", region->GetTop());
      r.Number("Width", region->GetWidth());
      r.Number("Height", region->GetHeight());
    });
  });
  AdvZoneLocSubfields* subfields = locator->GetSubfields();
  root.Array("Subfields", subfields->GetCount(), [&](Object& o, unsigned int i) {
    AdvZoneLocSubfield* s = subfields->GetItem(static_cast<int32_t>(i));
    o.Integer("Id", s->GetId());
    o.Text("Name", s->GetName());
    o.Integer("ResultType", s->GetResultType());
    o.Text("Delimiter", s->GetDelimiter());
  });
  AdvZoneLocMappings* mappings = locator->GetMappings();
  root.Array("Mappings", mappings->GetCount(), [&](Object& o, unsigned int i) {
    AdvZoneLocMapping* m = mappings->GetItem(static_cast<int32_t>(i));
    o.Integer("ZoneId", m->GetZoneId());
    o.Integer("SubfieldId", m->GetSubfieldId());
  });
  AdvZoneLocAnchorZones* anchors = locator->GetAnchorZones();
  root.Array("AnchorZones", anchors->GetCount(), [&](Object& o, unsigned int i) {
    AdvZoneLocAnchorZone* a = anchors->GetItem(static_cast<int32_t>(i));
    o.Integer("Id", a->GetId());
    o.Text("Name", a->GetName());
    o.Integer("Page", a->GetPage());
    o.Number("Left", a->GetLeft());
    o.Number("Top", a->GetTop());
    o.Number("Width", a->GetWidth());
    o.Number("Height", a->GetHeight());
    o.Integer("RecogProfileId", a->GetRecogProfileId());
    o.Integer("CleanupProfileId", a->GetCleanupProfileId());
    o.Integer("AnchorType", a->GetAnchorType());
    o.Text("Keyword", a->GetKeyword());
    o.Integer("ReferencePointType", a->GetReferencePointType());
    o.Number("AnchorLeft", a->GetAnchorLeft());
    o.Number("AnchorTop", a->GetAnchorTop());
    o.Number("AnchorWidth", a->GetAnchorWidth());
    o.Number("AnchorHeight", a->GetAnchorHeight());
    o.Number("AnchorCenterX", a->GetAnchorCenterX());
    o.Number("AnchorCenterY", a->GetAnchorCenterY());
    o.Flag("CanTouchBorder", a->GetCanTouchBorder());
    o.Number("MinAnchorWidth", a->GetMinAnchorWidth());
    o.Number("MaxAnchorWidth", a->GetMaxAnchorWidth());
    o.Number("MinAnchorHeight", a->GetMinAnchorHeight());
    o.Number("MaxAnchorHeight", a->GetMaxAnchorHeight());
    o.Number("Threshold", a->GetThreshold());
    o.Number("ReferenceOffsetX", a->ReferenceOffsetX());
    o.Number("ReferenceOffsetY", a->ReferenceOffsetY());
    o.Flag("Invalid", a->IsInvalid());
  });
  AdvZoneLocAnchorMappings* anchorMappings = locator->GetAnchorMappings();
  root.Array("AnchorMappings", anchorMappings->GetCount(), [&](Object& o, unsigned int i) {
    AdvZoneLocAnchorMapping* m = anchorMappings->GetItem(static_cast<int32_t>(i));
    o.Integer("ZoneId", m->GetZoneId());
    o.Integer("AnchorZoneId", m->GetAnchorZoneId());
  });
  // Closes the root only after the last array; the line break that follows ends the text, which
  // Show prints as it is.
  root.Finish();
  out += "\n";
  return out;
}

}  // namespace zoneloc
