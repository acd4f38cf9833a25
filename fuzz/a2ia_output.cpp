// The parsing of A2iA engine output records: the input decides the output
// type, the field outputs (value types, value words, status, character sets
// with their counts and boxes) and the cheque and deposit-ticket parts. The
// harness owns every buffer a record points to, exactly as large as stated
// where a size is stated; counts may be negative or contradict a null
// pointer, scores and boxes take any value. The parser must answer with
// texts or its exceptions (3006 and unusable output), never more.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "internal/A2iAResults.h"
#include "tarn/XDocChars.h"

namespace {

using namespace tarn::a2ia;

class Bytes {
 public:
  Bytes(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  uint32_t U32() {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v = v << 8 | Byte();
    return v;
  }
  uint8_t Byte() { return at_ < size_ ? data_[at_++] : 0; }
  float Float() {
    const uint32_t bits = U32();
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
  }
  // A text of up to 32 bytes, zero-terminated in its own buffer.
  const char* Text(std::deque<std::string>& keep) {
    const size_t n = Byte() % 33;
    std::string s;
    for (size_t i = 0; i < n; ++i) s += static_cast<char>(Byte());
    keep.push_back(s);
    return keep.back().c_str();
  }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t at_ = 0;
};

struct Storage {
  std::deque<std::string> texts;
  std::deque<std::vector<A2iARC_Character>> characters;
  std::deque<A2iARC_CharacterSet> sets;
  std::deque<std::vector<A2iARC_ListEntry>> lists;
  std::deque<std::vector<A2iARC_WordEntry>> words;
};

_A2iARC_Box Box(Bytes& in) {
  return _A2iARC_Box{0, in.Float(), in.Float(), in.Float(), in.Float(), static_cast<int32_t>(in.Byte() % 6), 0,
                     static_cast<int32_t>(in.U32())};
}

_A2iARC_FieldOutput Field(Bytes& in, Storage& s) {
  _A2iARC_FieldOutput f{};
  f.valueType = in.Byte() % 16;
  f.valueStatus = in.Byte() % 6;
  for (auto& w : f.words) w = in.U32();
  // Value types whose words hold addresses get real ones.
  switch (f.valueType) {
    case 7: {
      s.lists.emplace_back();
      const size_t n = in.Byte() % 5;
      for (size_t i = 0; i < n; ++i) {
        const char* t = in.Text(s.texts);
        s.lists.back().push_back({t, static_cast<int32_t>(std::strlen(t) + (in.Byte() % 2 ? 0 : 8)), {}});
      }
      f.words[0] = in.Byte() % 4 == 0 ? 0 : reinterpret_cast<A2iARC_Word>(s.lists.back().data());
      f.words[1] = in.Byte() % 4 == 0 ? static_cast<A2iARC_Word>(-1) : n;
      break;
    }
    case 9: {
      s.words.emplace_back();
      const size_t n = in.Byte() % 5;
      for (size_t i = 0; i < n; ++i) s.words.back().push_back({0, 0, in.Byte() % 4 ? in.Text(s.texts) : nullptr, 0});
      f.words[3] = reinterpret_cast<A2iARC_Word>(s.words.back().data());
      f.words[4] = in.Byte() % 4 == 0 ? static_cast<A2iARC_Word>(-5) : n;
      break;
    }
    case 1: case 3: case 4: case 6: case 8: break;
    default:
      // Counted and zero-terminated texts: a zero-terminated buffer, and a
      // stated length that may pass its end (the reader stops at the zero).
      f.words[0] = in.Byte() % 8 == 0 ? 0 : reinterpret_cast<A2iARC_Word>(in.Text(s.texts));
      break;
  }
  const uint8_t sets = in.Byte() % 4;
  if (sets > 0) {
    s.characters.emplace_back();
    const size_t n = in.Byte() % 12;
    for (size_t i = 0; i < n; ++i) s.characters.back().push_back({in.Byte() % 6 ? in.Text(s.texts) : nullptr, in.U32(), Box(in)});
    s.sets.push_back({s.characters.back().data(), static_cast<int32_t>(n), 0});
    if (in.Byte() % 5 == 0) s.sets.back().count = -static_cast<int32_t>(n) - 1;
    f.characterSets = in.Byte() % 7 == 0 ? nullptr : &s.sets.back();
    f.characterSetCount = sets == 3 ? -1 : 1;
  }
  return f;
}

void Release(std::vector<Tarn::XDocChars*>& characters) {
  for (Tarn::XDocChars* c : characters)
    if (c != nullptr) c->Release();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 4096) return 0;
  Bytes in(data, size);
  Storage s;
  const bool checkReader = in.Byte() % 2 == 0;
  const int32_t outputType = in.Byte() % 6;
  std::vector<_A2iARC_FieldOutput> fields;
  const size_t n = in.Byte() % 6;
  for (size_t i = 0; i < n; ++i) fields.push_back(Field(in, s));
  const int32_t stated = in.Byte() % 5 == 0 ? -static_cast<int32_t>(n) : static_cast<int32_t>(n);
  const float resolution = in.Float();
  std::vector<std::wstring> texts;
  std::vector<double> confidences;
  std::vector<Tarn::XDocChars*> characters;
  Tarn::a2ia_detail::Results out{texts, confidences, characters};
  try {
    if (checkReader) {
      auto output = std::make_unique<check_reader::_A2iARC_Output>();
      output->outputType = outputType;
      output->fields = fields.empty() ? nullptr : fields.data();
      output->fieldCount = stated;
      if (outputType == kOutputDepositTicket) {
        output->depositTicket.amount = in.U32();
        output->depositTicket.currency = static_cast<int32_t>(in.U32());
        output->depositTicket.amountBox = Box(in);
      } else {
        _A2iARC_CheckOutput& c = output->check;
        c.amount = in.U32();
        c.currency = static_cast<int32_t>(in.U32());
        c.dateDay = in.Byte();
        c.dateMonth = in.Byte();
        c.dateYear = static_cast<int32_t>(in.U32());
        c.amountBox = Box(in);
        c.payeeName = in.Byte() % 2 ? in.Text(s.texts) : nullptr;
        c.number = in.Byte() % 2 ? in.Text(s.texts) : nullptr;
        c.numberLength = static_cast<int32_t>(in.U32() % 64) - 8;
        c.memo = in.Byte() % 2 ? in.Text(s.texts) : nullptr;
        c.signature = in.Byte() % 3;
        for (auto& line : c.line1) line.value = {in.Byte() % 3 ? in.Text(s.texts) : nullptr, static_cast<int32_t>(in.Byte()) - 4, in.U32()};
      }
      Tarn::FieldResultMap predefined;
      Tarn::a2ia_detail::ParseCheckReaderOutput(*output, resolution, out, predefined);
    } else {
      auto output = std::make_unique<field_reader::_A2iARC_Output>();
      output->outputType = outputType;
      if (outputType == kOutputSingleField) {
        output->single = fields.empty() ? _A2iARC_FieldOutput{} : fields[0];
      } else {
        output->list.fields = fields.empty() ? nullptr : fields.data();
        output->list.fieldCount = stated;
      }
      Tarn::a2ia_detail::ParseFieldReaderOutput(*output, resolution, out);
    }
  } catch (const Tarn::BaseException&) {
  }
  if (texts.size() != confidences.size() || texts.size() != characters.size()) __builtin_trap();
  Release(characters);
  return 0;
}
