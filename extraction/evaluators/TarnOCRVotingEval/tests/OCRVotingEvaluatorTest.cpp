// The OCR voting evaluator's definition: names, set-up, input queries,
// validation, character information, commands and its raw stream (read and
// written here from the format table, with StreamBytes).
#include <gtest/gtest.h>

#include <sstream>

#include "StreamBytes.h"
#include "tarn/ExtractionMethodFactory.h"
#include "tarn/ExtractionMethodFactoryPlatform.h"
#include "tarn/LocatorDef.h"
#include "tarn/OCRVotingEvaluator.h"
#include "tarn/ProjectExceptions.h"
#include "tarn/testing/EvaluatorBench.h"

namespace Tarn {
namespace {

using testing::StreamBytes;
using testing::StreamReader;

// Owns one evaluator for the length of a scope: it takes over the reference that Create returns
// and gives it back in the destructor, so the evaluator is also released when an ASSERT leaves the
// test early or a Load throws. Hand on the plain pointer p, as the calls of Fill do; a copied Ref
// would call Release a second time for one Create.
struct Ref {
  Ref() : p(OCRVotingEvaluator::Create()) {}
  ~Ref() { p->Release(); }
  OCRVotingEvaluator* operator->() const { return p; }
  OCRVotingEvaluator* p;
};

// Sets three records, each spread over six lists at the same index: record 0 is A.x, C.x, X, 0.1,
// 0.4 and ET_Standard. No value repeats within a list, so a result that mixes up indices shows.
// Locator A stands in both locator lists and C in records 0 and 2 only, which the rename and
// delete test relies on; record 1 has an empty name.
void Fill(OCRVotingEvaluator* evaluator) {
  evaluator->SetVotingLocators({L"A.x", L"B.y", L"A.z"}, {L"C.x", L"A.y", L"C.z"}, {L"X", L"", L"Z"});
  evaluator->SetMinConfidenceForLocators1({0.1, 0.2, 0.3});
  evaluator->SetMinConfidenceForLocators2({0.4, 0.5, 0.6});
  evaluator->SetEvaluationType({ET_Standard, ET_RejectDoubtful, ET_RejectAlternatives});
}

TEST(OCRVotingDefinition, NamesSetupAndRegistration) {
  Ref evaluator;
  EXPECT_EQ(evaluator->GetName(), L"OCRVotingEvaluator");
  EXPECT_EQ(evaluator->GetDisplayName(), L"OCR Voting Evaluator");
  EXPECT_EQ(evaluator->GetDescription(), L"Evaluates defined records on a document with Database.");
  EXPECT_EQ(evaluator->GetRequiredFieldType(), 1);
  Fill(evaluator.p);
  LocatorDef* def = LocatorDef::Create(L"Vote");
  // The records must be set before this call, because the sub-fields come from their names: three
  // records give three sub-fields, the one with the empty name included, so Z keeps index 2.
  evaluator->SetupLocatorDef(def);
  EXPECT_EQ(def->GetFieldType(), 2);
  ASSERT_EQ(def->GetSubFieldCount(), 3u);
  EXPECT_EQ(def->GetSubFieldName(2), L"Z");
  delete def;

  // The getter appends to the vectors it is given, so "kept" stays in front. Callers that reuse a
  // vector have to clear it first.
  std::vector<std::wstring> first{L"kept"}, second, names;
  evaluator->GetVotingLocators(first, second, names);
  EXPECT_EQ(first, (std::vector<std::wstring>{L"kept", L"A.x", L"B.y", L"A.z"}));

  RegisterOCRVotingEval();
  const ExtractionMethodFactory* factory =
      ExtractionMethodFactoryPlatform::GetFactoryPlatform().GetFactoryByName(L"OCRVotingEvaluator");
  ASSERT_NE(factory, nullptr);
  EXPECT_EQ(factory->GetDisplayName(), L"OCR Voting Evaluator");
  ExtractionMethod* made = factory->CreateExtractionMethod();
  EXPECT_EQ(made->GetName(), L"OCRVotingEvaluator");
  // The caller owns what the factory creates, and it is released here while the factory is still
  // registered.
  made->Release();
  UnregisterOCRVotingEval();
  // The lookup by method name gives null once the factory is removed, so the registration does not
  // leak into later tests.
  EXPECT_EQ(ExtractionMethodFactoryPlatform::GetFactoryPlatform().GetFactoryByName(L"OCRVotingEvaluator"), nullptr);
}

TEST(OCRVotingDefinition, InputQueries) {
  Ref evaluator;
  evaluator->SetVotingLocators({L"A.x", L""}, {L"B.y", L"C.z"}, {L"X", L"Y"});
  std::wstring sub;
  // The first argument picks the record and n picks the input within it. An empty entry is not
  // counted: record 1 has only C.z, so its count is 1 and n = 0 reaches the second list.
  EXPECT_EQ(evaluator->GetInputLocatorCount(0), 2);
  EXPECT_EQ(evaluator->GetInputLocator(0, 1, sub), L"B");
  EXPECT_EQ(sub, L"y");
  EXPECT_EQ(evaluator->GetInputLocatorCount(1), 1);
  EXPECT_EQ(evaluator->GetInputLocator(1, 0, sub), L"C");
  EXPECT_EQ(sub, L"z");
  struct Case {
    int32_t index, n, current, bound;
  };
  // The reported bound depends on what is wrong. Too large an n gives the last valid one (two
  // inputs, bound 1; one input, bound 0), and a negative n gives 0. A bad record index gives the
  // number of records, 2 here, both for index 2 and for -1.
  for (const Case& c : {Case{0, 2, 2, 1}, Case{0, -1, -1, 0}, Case{1, 1, 1, 0}, Case{2, 0, 2, 2}, Case{-1, 0, -1, 2}}) {
    try {
      evaluator->GetInputLocator(c.index, c.n, sub);
      ADD_FAILURE() << c.index << "/" << c.n;
    } catch (const OutOfBoundsException& e) {
      EXPECT_EQ(e.GetCurrentIndex(), c.current);
      EXPECT_EQ(e.GetMaxIndex(), c.bound);
    }
  }
}

TEST(OCRVotingDefinition, ValidationAndCharacterInformation) {
  struct Case {
    std::wstring entry;
    bool valid;
    std::wstring message;
  };
  const Case cases[] = {
      {L"Ocr1.Number", true, L""},
      {L".Number", true, L""},
      {L"Nope.Number", false, L"Locator Nope does not exist in this project."},
      {L"Ocr1.Date", false, L"Field Date for locator Ocr1 does not exist in this project."},
  };
  for (const Case& c : cases) {
    testing::EvaluatorBench bench;
    bench.AddInput(L"Ocr1", {L"Number"});
    OCRVotingEvaluator* evaluator = bench.AddEvaluator(L"Vote", OCRVotingEvaluator::Create());
    // The second entry names a locator the bench does not have, yet the first two cases are valid,
    // so the verdict here comes from the first list alone.
    evaluator->SetVotingLocators({c.entry}, {L"Anything.at all"}, {L"N"});
    evaluator->SetupLocatorDef(bench.EvaluatorDef());
    // Starts with a text of its own, so that the comparison below also proves that the message is
    // replaced and not appended to.
    std::wstring message = L"old";
    eWarningType level = WT_None;
    EXPECT_EQ(evaluator->ValidateDefinition(message, level), c.valid) << c.entry.c_str();
    if (!c.valid) {
      EXPECT_EQ(message, c.message);
    }
    // The test plug-in's method gives no character information.
    EXPECT_FALSE(evaluator->SupportCharacterInfo());
  }
}

TEST(OCRVotingDefinition, RenameAndDeleteKeepTheRecordsAligned) {
  Ref evaluator;
  Fill(evaluator.p);
  std::wstring result;
  // The rename compares the part before the dot and works on both lists: A.x and A.z change in the
  // first, A.y in the second, and the sub-field names stay.
  EXPECT_TRUE(evaluator->Command(CMD_LocatorRenamed, L"A", L"Q", result));
  std::vector<std::wstring> first, second, names;
  evaluator->GetVotingLocators(first, second, names);
  EXPECT_EQ(first, (std::vector<std::wstring>{L"Q.x", L"B.y", L"Q.z"}));
  EXPECT_EQ(second, (std::vector<std::wstring>{L"C.x", L"Q.y", L"C.z"}));

  // One deleted input removes the whole record. C is the second input of records 0 and 2, so both
  // go although their first inputs still exist, and each of the six lists must drop the same two
  // indices to leave record 1 intact.
  EXPECT_TRUE(evaluator->Command(CMD_LocatorDeleted, L"C", L"", result));
  first.clear();
  second.clear();
  names.clear();
  std::vector<double> min1, min2;
  std::vector<EvaluationType> types;
  evaluator->GetVotingLocators(first, second, names);
  evaluator->GetMinConfidenceForLocators1(min1);
  evaluator->GetMinConfidenceForLocators2(min2);
  evaluator->GetEvaluationType(types);
  EXPECT_EQ(first, std::vector<std::wstring>{L"B.y"});
  EXPECT_EQ(second, std::vector<std::wstring>{L"Q.y"});
  EXPECT_EQ(names, std::vector<std::wstring>{L""});
  EXPECT_EQ(min1, std::vector<double>{0.2});
  EXPECT_EQ(min2, std::vector<double>{0.5});
  EXPECT_EQ(types, std::vector<EvaluationType>{ET_RejectDoubtful});
}

TEST(OCRVotingStream, SavedBytesFollowTheFormat) {
  Ref evaluator;
  Fill(evaluator.p);
  std::ostringstream out;
  ASSERT_TRUE(evaluator->Save(&out));
  StreamReader in(out.str());
  EXPECT_EQ(in.U32(), 3u);
  // The names come first in the stream, before the two locator lists, unlike the argument order of
  // SetVotingLocators. Each list carries its own count.
  for (const auto& list : {std::vector<std::wstring>{L"X", L"", L"Z"}, {L"A.x", L"B.y", L"A.z"}, {L"C.x", L"A.y", L"C.z"}}) {
    ASSERT_EQ(in.U32(), 3u);
    for (const std::wstring& text : list) EXPECT_EQ(in.Str(), text);
  }
  for (const auto& list : {std::vector<double>{0.1, 0.2, 0.3}, {0.4, 0.5, 0.6}}) {
    ASSERT_EQ(in.U32(), 3u);
    for (double value : list) EXPECT_EQ(in.F64(), value);
  }
  ASSERT_EQ(in.U32(), 3u);
  for (uint32_t type : {0u, 1u, 2u}) EXPECT_EQ(in.U32(), type);
  EXPECT_TRUE(in.AtEnd());

  // The empty name is its byte count 2 and one zero unit.
  const std::string bytes = out.str();
  // The explicit length 6 keeps the zero bytes; a string built from the bare literal would end
  // after the first byte.
  EXPECT_NE(bytes.find(std::string("\x02\x00\x00\x00\x00\x00", 6)), std::string::npos);

  Ref loaded;
  std::istringstream again(bytes);
  ASSERT_TRUE(loaded->Load(&again));
  std::ostringstream out2;
  loaded->Save(&out2);
  EXPECT_EQ(out2.str(), bytes);
}

TEST(OCRVotingStream, OlderVersionsSetTypeOnePerRecord) {
  // Version 2 holds everything but the evaluation types, so Load has to supply one for each of the
  // three records.
  StreamBytes v2;
  v2.U32(2);
  v2.U32(3).Str(L"a").Str(L"b").Str(L"c");
  v2.U32(3).Str(L"L.a").Str(L"L.b").Str(L"L.c");
  v2.U32(3).Str(L"M.a").Str(L"M.b").Str(L"M.c");
  v2.U32(3).F64(0.1).F64(0.2).F64(0.3);
  v2.U32(3).F64(0.4).F64(0.5).F64(0.6);
  Ref evaluator;
  std::istringstream in(v2.bytes);
  ASSERT_TRUE(evaluator->Load(&in));
  std::vector<EvaluationType> types;
  evaluator->GetEvaluationType(types);
  EXPECT_EQ(types, (std::vector<EvaluationType>{ET_RejectDoubtful, ET_RejectDoubtful, ET_RejectDoubtful}));

  Ref held;
  held->SetVotingLocators({L"P.a", L"P.b"}, {L"Q.a", L"Q.b"}, {L"a", L"b"});
  // One type for two records, so the check below shows that Load rebuilds the list to the record
  // count instead of changing only the entries present.
  held->SetEvaluationType({ET_Standard});
  // Version 1 is followed by no lists at all: the records already held stay, and only the types
  // are set anew.
  std::istringstream v1(StreamBytes().U32(1).bytes);
  ASSERT_TRUE(held->Load(&v1));
  types.clear();
  held->GetEvaluationType(types);
  EXPECT_EQ(types, (std::vector<EvaluationType>{ET_RejectDoubtful, ET_RejectDoubtful}));
  std::vector<std::wstring> first, second, names;
  held->GetVotingLocators(first, second, names);
  EXPECT_EQ(names, (std::vector<std::wstring>{L"a", L"b"}));
}

TEST(OCRVotingStream, StringsOf511UnitsRoundTripAnd512AreRefused) {
  // A string takes two bytes per unit plus a zero unit: 511 units make (511 + 1) * 2 = 1024 bytes,
  // the largest count accepted, and 512 make 1026.
  for (size_t length : {511u, 512u}) {
    const std::wstring text(length, L'x');
    // Reading: byte count 1024 is read, 1026 refused.
    StreamBytes stream;
    stream.U32(2).U32(1).Str(text);
    Ref reader;
    std::istringstream in(stream.bytes);
    if (length == 511) {
      EXPECT_THROW(reader->Load(&in), LocatorException);  // the stream ends after the name
      std::vector<std::wstring> first, second, names;
      reader->GetVotingLocators(first, second, names);
      // Load does not roll back: the name read before the stream ended is already in the evaluator
      // when the exception arrives.
      EXPECT_EQ(names, std::vector<std::wstring>{text});
    } else {
      try {
        reader->Load(&in);
        ADD_FAILURE();
      } catch (const LocatorException&) {
        // This handler must stand before the one for BaseException, which would catch a
        // LocatorException too and hide that the wrong kind was thrown.
        ADD_FAILURE() << "wrong error";
      } catch (const BaseException& e) {
        EXPECT_EQ(e.GetErrorId(), 17);
      }
    }
    // Writing: what cannot be read back is not written.
    Ref writer;
    writer->SetVotingLocators({text}, {L"B.b"}, {L"n"});
    std::ostringstream out;
    if (length == 511) {
      ASSERT_TRUE(writer->Save(&out));
      Ref back;
      std::istringstream again(out.str());
      EXPECT_TRUE(back->Load(&again));
    } else {
      try {
        writer->Save(&out);
        ADD_FAILURE();
      } catch (const BaseException& e) {
        EXPECT_EQ(e.GetErrorId(), 17);
      }
      // The refusal comes before anything is written, even the version, so a failed Save leaves no
      // half stream behind.
      EXPECT_TRUE(out.str().empty());
    }
  }
}

TEST(OCRVotingStream, BadStreamsEndInTheirErrors) {
  struct Case {
    const char* what;
    std::string bytes;
    int32_t error;
  };
  // The counts promise far more than the stream holds, and must end in an error rather than a huge
  // allocation. 0x20000000 doubles of 8 bytes are 2^32 bytes, which would wrap to 0 in 32-bit
  // arithmetic. The cut string announces 20 bytes and has 4. The count above 1024 gives 17 and not
  // 305, as the limit is tested before the bytes are missed.
  const Case cases[] = {
      {"version 4", StreamBytes().U32(4).U32(0xFFFFFFFF).bytes, 305},
      {"huge name count", StreamBytes().U32(3).U32(0x7FFFFFFF).Str(L"x").bytes, 305},
      {"huge double count", StreamBytes().U32(2).U32(0).U32(0).U32(0).U32(0x20000000).bytes, 305},
      {"cut string", StreamBytes().U32(2).U32(1).U32(20).U32(0).bytes, 305},
      {"byte count above 1024", StreamBytes().U32(2).U32(1).U32(0x80000000).bytes + std::string(16, '\0'), 17},
      {"huge type count", StreamBytes().U32(3).U32(0).U32(0).U32(0).U32(0).U32(0).U32(0xFFFFFFFF).bytes, 305},
  };
  for (const Case& c : cases) {
    Ref evaluator;
    Fill(evaluator.p);
    std::istringstream in(c.bytes);
    try {
      evaluator->Load(&in);
      ADD_FAILURE() << c.what;
    } catch (const BaseException& e) {
      EXPECT_EQ(e.GetErrorId(), c.error) << c.what;
      if (c.error == 305) {
        EXPECT_EQ(e.GetMessageText(), L"OCR Voting Evaluator") << c.what;
      }
    }
  }
  // Version 4 is refused before any list is touched.
  Ref evaluator;
  Fill(evaluator.p);
  std::istringstream in(StreamBytes().U32(4).bytes);
  EXPECT_THROW(evaluator->Load(&in), LocatorException);
  std::vector<std::wstring> first, second, names;
  evaluator->GetVotingLocators(first, second, names);
  EXPECT_EQ(names.size(), 3u);
}

}  // namespace
}  // namespace Tarn
