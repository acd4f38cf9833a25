// The engine object client classes against the stand-in engine: type checks
// and their messages, member look-ups, parameters, zones, image work items and
// a whole job as the engine records it.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "EngineTestSupport.h"
#include "tarn/recostar/EngineEntryPoints.h"
#include "tarn/recostar/Operators.h"
#include "tarn/recostar/PFolder.h"
#include "tarn/recostar/PImageWorkItem.h"
#include "tarn/recostar/POperator.h"
#include "tarn/recostar/Parameters.h"
#include "tarn/testing/RecoStarJobRecord.h"
#include "tarn/testing/RecoStarScript.h"
#include "tarn/testing/TempFolder.h"

namespace {

using namespace RecoStar;
using namespace RecoStar::Parameter;
using recostar_test::RecordingHandler;

// A project needs its operator under the name "Operator" for the look-ups and recorded paths used
// below. The operator's body is empty, so parameters such as Country come from the engine class
// and not from this text. The libraries carry no names and are recorded by their position.
constexpr const char* kFullPageJob =
    "<?xml version='1.0' encoding='ISO-8859-1'?><_Project><_Collection Name='Libraries'>"
    "<_Library Type='Dll' BaseName='ImageProcess'/><_Library Type='Dll' BaseName='ImageProcess2'/>"
    "<_Library Type='Dll' BaseName='Recognition'/></_Collection><FullPageOperator Name='Operator'>"
    "</FullPageOperator></_Project>";

class EngineObjects : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(recostar_test::UseStandInEngine()); }

  // A new engine object of the class, held by a plain client object.
  static PObject Make(const std::string& className) {
    // The folder client serves as a maker for any class, even one such as String that is no
    // folder, because neither FromString nor Attach checks the type. The folder dies on return, so
    // the result relies on Attach holding a reference of its own.
    PFolder folder = PFolder::FromString(("<" + className + "/>").c_str());
    PObject object;
    object.Attach(folder.GetObject());
    return object;
  }
};

// One engine class and the client classes that should accept it. The rows fill the flags by
// position, so a new flag has to go at the end of the list or be added at the same place in each
// row.
struct TypeCase {
  const char* engineClass;
  bool asFolder, asOperator, asProject, asCollection, asFormOperator, asSequence, asString, asEnum,
      asZone;
};

class TypeChecks : public EngineObjects, public ::testing::WithParamInterface<TypeCase> {};

// Tries the object on a new, empty client each time, so that no earlier attachment can affect the
// answer.
template <typename Client>
bool Takes(const PObject& object) {
  Client client;
  return client.TryAssign(object);
}

TEST_P(TypeChecks, TryAssignFollowsTheEngineType) {
  const TypeCase& c = GetParam();
  // The handler must exist before the object is made and tried, since it records only what is
  // raised during its life.
  RecordingHandler handler;
  const PObject object = Make(c.engineClass);
  ASSERT_TRUE(object.IsAttached()) << c.engineClass;
  EXPECT_EQ(Takes<PFolder>(object), c.asFolder);
  EXPECT_EQ(Takes<POperator>(object), c.asOperator);
  EXPECT_EQ(Takes<PProject>(object), c.asProject);
  EXPECT_EQ(Takes<PCollection>(object), c.asCollection);
  EXPECT_EQ(Takes<Recognition::FormOperator>(object), c.asFormOperator);
  EXPECT_EQ(Takes<Imaging::ImageSequence2Operator>(object), c.asSequence);
  EXPECT_EQ(Takes<PString>(object), c.asString);
  EXPECT_EQ(Takes<PEnum>(object), c.asEnum);
  EXPECT_EQ(Takes<PZone>(object), c.asZone);
  EXPECT_TRUE(handler.Errors().empty());  // TryAssign never raises
}

// A class can suit several clients: _Project passes as folder, operator and project, while
// _Collection is a folder but no operator. Int suits none of the nine, which covers an object that
// every client has to refuse. For the test name, the comparison with '_' yields 1 or 0 as the
// start of substr, so "_Project" becomes "Project" and "Enum" stays whole.
INSTANTIATE_TEST_SUITE_P(
    Classes, TypeChecks,
    ::testing::Values(TypeCase{"_Project", true, true, true, false, false, false, false, false, false},
                      TypeCase{"FormOperator", true, true, false, false, true, false, false, false, false},
                      TypeCase{"ImageSequence2Operator", true, true, false, false, false, true, false, false, false},
                      TypeCase{"_Collection", true, false, false, true, false, false, false, false, false},
                      TypeCase{"String", false, false, false, false, false, false, true, false, false},
                      TypeCase{"Enum", false, false, false, false, false, false, false, true, false},
                      TypeCase{"Int", false, false, false, false, false, false, false, false, false},
                      TypeCase{"Zone", false, false, false, false, false, false, false, false, true}),
    [](const auto& info) { return std::string(info.param.engineClass).substr(info.param.engineClass[0] == '_'); });

TEST_F(EngineObjects, IsValidOnAnotherTypeRaisesAndReleases) {
  RecordingHandler handler;
  Recognition::FormOperator form;
  // Attach takes an object of the wrong class without complaint. The check comes with IsValid,
  // which raises the error and also lets the object go, so a call to IsValid can change the
  // client's state.
  form.Attach(Make("ImageSequence2Operator").GetObject());
  EXPECT_FALSE(form.IsValid());
  EXPECT_FALSE(form.IsAttached());
  ASSERT_EQ(handler.Errors().size(), 1u);
  EXPECT_EQ(handler.Errors()[0].id, 14);
  EXPECT_EQ(handler.Errors()[0].text, "Object is not of type FormOperator");
}

TEST_F(EngineObjects, IsValidOnNothingIsSilent) {
  RecordingHandler handler;
  PCollection empty;
  EXPECT_FALSE(empty.IsValid());
  // Looks at everything seen and not just at the errors, so even the begin and end messages of a
  // scope would fail this.
  EXPECT_TRUE(handler.seen.empty());
}

TEST_F(EngineObjects, AssignRaisesWhereTryAssignIsSilent) {
  RecordingHandler handler;
  const PObject op = Make("FormOperator");
  Imaging::ImageSequence2Operator sequence;
  EXPECT_FALSE(sequence.TryAssign(op));
  EXPECT_TRUE(handler.Errors().empty());
  EXPECT_FALSE(sequence.Assign(op));
  // An empty object is refused with the same id and text as one of the wrong type, which is why
  // the loop below can check both errors alike.
  EXPECT_FALSE(sequence.Assign(PObject()));
  ASSERT_EQ(handler.Errors().size(), 2u);
  for (const auto& m : handler.Errors()) {
    EXPECT_EQ(m.id, 14);
    EXPECT_EQ(m.text, "Cannot use object. It is not of type ImageSequence2Operator");
  }
  Recognition::FormOperator form;
  EXPECT_TRUE(form.Assign(op));
  // After Assign both clients refer to one engine object, not to a copy of it.
  EXPECT_TRUE(form.IsSameObject(op));
}

TEST_F(EngineObjects, MissingParameterNamesItInTheDetail) {
  RecordingHandler handler;
  PProject project = PProject::FromString(kFullPageJob);
  ASSERT_TRUE(project.IsValid());
  POperator op;
  ASSERT_TRUE(project.GetOperator(&op));
  PString country;
  // Country is not in the job's text; the operator has it from its engine class, so the look-up
  // succeeds without any insertion.
  EXPECT_TRUE(op.GetParameter("Country", country));
  EXPECT_TRUE(country.IsAttached());
  EXPECT_FALSE(op.GetParameter("NoSuchParameter", country));
  ASSERT_EQ(handler.Errors().size(), 1u);
  EXPECT_EQ(handler.Errors()[0].id, 6);
  EXPECT_EQ(handler.Errors()[0].text, "Parameter not found: ");
  // The missing name travels in the detail, apart from the fixed text. Code that shows only the
  // text would end at the colon.
  EXPECT_EQ(handler.Errors()[0].detail, "NoSuchParameter");
}

TEST_F(EngineObjects, MemberThatIsNotAParameterIsRefused) {
  RecordingHandler handler;
  Recognition::FormOperator form;
  form.Attach(Make("FormOperator").GetObject());
  PString notOne;
  // FormOperator does have a member "Forms", so this is not the "not found" case with id 6. The
  // member exists but is no parameter, which gives id 14 and again puts the name in the detail.
  EXPECT_FALSE(form.GetParameter("Forms", notOne));
  ASSERT_EQ(handler.Errors().size(), 1u);
  EXPECT_EQ(handler.Errors()[0].id, 14);
  EXPECT_EQ(handler.Errors()[0].text, "Member is not of type Parameter: ");
  EXPECT_EQ(handler.Errors()[0].detail, "Forms");
}

TEST_F(EngineObjects, RequiredAndOptionalLookUps) {
  RecordingHandler handler;
  Recognition::FormOperator form;
  form.Attach(Make("FullPageOperator").GetObject());  // has no "Forms"
  PCollection forms;
  // A required member that is missing gives false and an error, here with id 4 and an empty text.
  EXPECT_FALSE(form.GetForms(forms));
  ASSERT_EQ(handler.Errors().size(), 1u);
  EXPECT_EQ(handler.Errors()[0].id, 4);
  EXPECT_EQ(handler.Errors()[0].text, "");
  Imaging::ImageSequence2Operator processing;
  // The output is attached beforehand so that the next call can be seen to clear it. A missing
  // optional member counts as success: the answer is true, the output ends up empty and the error
  // count stays at 1. Callers therefore have to look at IsAttached and not only at the return
  // value.
  processing.Attach(Make("ImageSequence2Operator").GetObject());
  EXPECT_TRUE(form.GetImageProcessing(processing));
  EXPECT_FALSE(processing.IsAttached());
  EXPECT_EQ(handler.Errors().size(), 1u);
  // Without engine object both answer false silently.
  Recognition::FormOperator nothing;
  EXPECT_FALSE(nothing.GetForms(forms));
  EXPECT_FALSE(nothing.GetImageProcessing(processing));
  EXPECT_EQ(handler.Errors().size(), 1u);
}

TEST_F(EngineObjects, AutoRotateOrientations) {
  RecordingHandler handler;
  Imaging::BinaryAutoRotateOperator rotate;
  rotate.Attach(Make("BinaryAutoRotateOperator").GetObject());
  EXPECT_TRUE(rotate.SetDocumentOrientation(0));
  EXPECT_TRUE(rotate.SetInputOrientation(1));
  EXPECT_TRUE(handler.Errors().empty());
  Imaging::BinaryAutoRotateOperator other;
  // Attach lets the deskew operator into the auto-rotate client, so the mismatch shows only when
  // the orientation is set, as an error with id 4. A client without any object also answers false
  // but raises nothing, hence the unchanged count at the end.
  other.Attach(Make("BinaryDeskewOperator").GetObject());
  EXPECT_FALSE(other.SetInputOrientation(1));
  ASSERT_EQ(handler.Errors().size(), 1u);
  EXPECT_EQ(handler.Errors()[0].id, 4);
  EXPECT_FALSE(Imaging::BinaryAutoRotateOperator().SetDocumentOrientation(0));
  EXPECT_EQ(handler.Errors().size(), 1u);
}

TEST_F(EngineObjects, OperationsWithoutObjectAreNotValid) {
  RecordingHandler handler;
  PCollection collection;
  EXPECT_EQ(collection.IndexOf("x"), -1);
  EXPECT_TRUE(handler.Errors().empty());
  EXPECT_FALSE(collection.RemoveMember("x"));  // IndexOf silently, then RemoveAt
  PZone zone;
  EXPECT_FALSE(zone.SetValue3(0));
  PEnum value;
  EXPECT_FALSE(value.SetValue(1));
  PString text;
  EXPECT_FALSE(text.SetStringValue(L"x"));
  POperator op;
  EXPECT_FALSE(op.Init());
  op.Term();  // nothing, no message
  // The five are RemoveMember, SetValue3, SetValue, SetStringValue and Init. IndexOf answers -1
  // and Term returns, both without a message, so a sixth error would mean that one of these two
  // had begun to raise.
  ASSERT_EQ(handler.Errors().size(), 5u);
  for (const auto& m : handler.Errors()) {
    EXPECT_EQ(m.id, 4);
    EXPECT_EQ(m.text, "Object is not valid.");
  }
}

TEST_F(EngineObjects, ZoneAnswersTrueWhateverTheEngineSays) {
  PZone zone;
  zone.Attach(Make("Zone").GetObject());
  // Going through member pointers runs each of the five setters against an attached zone. With an
  // object they answer true, whereas SetValue3 on an empty client answers false, so false from a
  // setter tells of a missing object.
  for (auto set : {&PZone::SetValue1, &PZone::SetValue2, &PZone::SetValue3, &PZone::SetValue4,
                   &PZone::SetValue5}) {
    EXPECT_TRUE((zone.*set)(7));
  }
}

TEST_F(EngineObjects, RejectedTextGivesAnEmptyProject) {
  RecordingHandler handler;
  EXPECT_FALSE(PProject::FromString("<_Project><Unclosed></_Project>").IsValid());
  EXPECT_FALSE(PProject::FromString("<NoSuchClass/>").IsValid());
  EXPECT_FALSE(PProject::LoadFromFile("C:\\no\\such\\file.ipp").IsValid());
  // At least one error for each of the three rejected sources: text that is not well formed, an
  // unknown class and a file that cannot be opened. The bound is open upward because one rejection
  // may raise more than one message.
  EXPECT_GE(handler.Errors().size(), 3u);
}

TEST_F(EngineObjects, FolderMembers) {
  PProject project = PProject::FromString(kFullPageJob);
  POperator op;
  ASSERT_TRUE(project.GetOperator(&op));
  PObject field;
  ASSERT_TRUE(op.InsertMember("FullPageField", "TextField", &field));
  // The output may be null when the caller does not need the new member.
  ASSERT_TRUE(op.InsertMember("String", "Extra", nullptr));
  PObject member;
  // Only the index is tested here. Which member comes first is left open, because the operator
  // also has members of its own class.
  ASSERT_TRUE(op.GetMemberAt(0, member));
  EXPECT_TRUE(op.GetMember("TextField", member));
  // The look-up by name gives the very object that InsertMember handed out, so changes made
  // through either client reach the same member.
  EXPECT_TRUE(member.IsSameObject(field));
  EXPECT_TRUE(op.RemoveMember("Extra"));
  // The first removal took the member away, so the same name now fails, just as an index past the
  // end does on the next line.
  EXPECT_FALSE(op.RemoveMember("Extra"));
  EXPECT_FALSE(op.GetMemberAt(99, member));

  Imaging::ImageSequence2Operator sequence;
  // The output may be a typed client, which saves the separate look-up and type check. The new
  // operator brings its own BinaryImageSequence collection, empty at first, so the first step
  // inserted below lands at index 0.
  ASSERT_TRUE(op.InsertMember("ImageSequence2Operator", "ImageProcessing", &sequence));
  PCollection steps;
  ASSERT_TRUE(sequence.GetBinaryImageSequence(steps));
  ASSERT_TRUE(steps.InsertMember("BinaryAutoRotateOperator", "AutoRotate", &member));
  EXPECT_EQ(steps.IndexOf("AutoRotate"), 0);
  // Add gives no name, so this step can be reached only by its position, 1, after AutoRotate at 0.
  EXPECT_TRUE(steps.Add("BinaryDeskewOperator"));
  EXPECT_TRUE(steps.GetAt(1, member));
  EXPECT_TRUE(steps.RemoveMember("AutoRotate"));
  EXPECT_EQ(steps.IndexOf("AutoRotate"), -1);
  PObject none;
  EXPECT_FALSE(steps.AddMember("Nothing", none));  // a collection takes no empty item
}

TEST_F(EngineObjects, SaveToStringDescribesTheObject) {
  PProject project = PProject::FromString(kFullPageJob);
  PAnsiString text;
  ASSERT_TRUE(project.SaveToString(text));
  const std::string xml = text.GetText();
  // Searching backwards from position 0 can match only at the very start, so this checks that the
  // text begins with the XML declaration.
  EXPECT_EQ(xml.rfind("<?xml", 0), 0u);
  // The job was written with single quotes and the engine writes double ones. The saved text is
  // therefore the engine's own form and cannot be compared with the input as it stands.
  EXPECT_NE(xml.find("<FullPageOperator Name=\"Operator\">"), std::string::npos);
  EXPECT_NE(xml.find("BaseName=\"Recognition\""), std::string::npos);
  // The description reads back as the same tree.
  PProject again = PProject::FromString(xml.c_str());
  PAnsiString text2;
  ASSERT_TRUE(again.SaveToString(text2));
  // Comparing two saved texts avoids the differences in quoting and default members between the
  // hand-written job and the engine's output.
  EXPECT_STREQ(text2.GetText(), xml.c_str());
}

TEST_F(EngineObjects, PatternSyntaxIsJudgedByTheEngine) {
  RecordingHandler handler;
  PFolder field = PFolder::FromString("<?xml version='1.0' encoding='ISO-8859-1'?><IcrField Name='IcrField'/>");
  Recognition::PFieldOperator op;
  // The field is made from an IcrField description, and the general field client accepts it
  // because the engine type check goes by kind and not by exact class name.
  ASSERT_TRUE(op.TryAssign(field));
  PString pattern;
  ASSERT_TRUE(op.GetParameter("Pattern", pattern));
  // In the second pattern the '(' inside brackets and the escaped ')' are plain characters, so the
  // one real group is balanced. The empty pattern is valid too.
  for (const wchar_t* good : {L"^[0-9]+$", L"^([A-Z]{2}|[(])\\)$", L""}) {
    EXPECT_TRUE(pattern.SetStringValue(good)) << good;
  }
  EXPECT_TRUE(handler.Errors().empty());
  // The '[' is never closed, so "0-9+$" all counts as part of the set and the pattern ends inside
  // it.
  EXPECT_FALSE(pattern.SetStringValue(L"^[0-9+$"));
  ASSERT_EQ(handler.Errors().size(), 1u);
  EXPECT_EQ(handler.Errors()[0].category, 2);
  EXPECT_EQ(handler.Errors()[0].id, 4);
  EXPECT_EQ(handler.Errors()[0].text, "Pattern has an unmatched '['.");
  // In turn: a repetition with nothing before it, a group never closed, a group never opened, and
  // an escape with no character after it.
  for (const wchar_t* bad : {L"*x", L"(a", L"a)", L"x\\"}) {
    EXPECT_FALSE(pattern.SetStringValue(bad)) << bad;
  }
  PString set;
  ASSERT_TRUE(op.GetParameter("CharacterSet", set));
  // A character set may be several bracketed ranges side by side. It is checked when it is set,
  // like a pattern, so an open bracket is refused here as well.
  EXPECT_TRUE(set.SetStringValue(L"[A-Z][0-9]"));
  EXPECT_FALSE(set.SetStringValue(L"[A-Z"));
}

TEST_F(EngineObjects, WorkItemCarriesTheImage) {
  tarn::testing::TempFolder temp;
  // Recording has to be on before the project works; the file is read back only after the run.
  tarn::testing::RecordRecoStarJobs(temp.File("jobs.txt"));
  recostar_test::SyntheticImage image(2480, 3508, 1, 300, 300);
  EXPECT_FALSE(ImgLibrary().IsLoaded());  // loaded by the first image
  PImageWorkItem item = image.CreateWorkItem();
  ASSERT_TRUE(item.IsValid());
  EXPECT_TRUE(ImgLibrary().IsLoaded());
  // 2480 bits are 77.5 words of 32 bits, rounded up to 78, and 78 times 4 bytes gives 312. The
  // bare pixels would need only 310 bytes, so the last two are padding.
  EXPECT_EQ(image.copiedRowLength, 312);  // 2480 bits in whole 32-bit words
  EXPECT_NE(item.GetInfo(), 0);
  PProject project = PProject::FromString(kFullPageJob);
  POperator op;
  ASSERT_TRUE(project.GetOperator(&op));
  PObject result;
  ASSERT_TRUE(project.Work(item, &result, false));
  const auto runs = tarn::testing::ReadRecoStarJobs(temp.File("jobs.txt"));
  ASSERT_EQ(runs.size(), 1u);
  ASSERT_TRUE(runs[0].image.has_value());
  const auto& info = *runs[0].image;
  EXPECT_EQ(info.width, 2480);
  EXPECT_EQ(info.height, 3508);
  EXPECT_EQ(info.bitsPerPixel, 1);
  EXPECT_EQ(info.xResolution, 300);
  EXPECT_EQ(info.yResolution, 300);
  EXPECT_EQ(info.flags, 0x80);
  EXPECT_EQ(info.colorType, 0);
  EXPECT_EQ(info.bytesPerRow, 312);
  // Both sums run over rows of 312 bytes. Equal sums show that the pixels reached the engine at
  // the padded row length, which a look at the dimensions alone would not.
  EXPECT_EQ(info.pixelSum, image.SumOfRows(312));
}

TEST_F(EngineObjects, FailedCopyGivesNoWorkItem) {
  recostar_test::SyntheticImage image(100, 50, 8, 200, 200);
  // Here the copying of the pixels fails, after the work item has been asked for. The client then
  // hands out an empty item and not one with half an image.
  image.failCopy = true;
  EXPECT_FALSE(image.CreateWorkItem().IsAttached());
  tarn::testing::TempFolder temp;
  tarn::testing::RecoStarScript().Fail("WorkItem").Install(temp.File("script.txt"));
  recostar_test::SyntheticImage refused(100, 50, 8, 200, 200);
  EXPECT_FALSE(refused.CreateWorkItem().IsAttached());
  // The engine refuses the work item itself, so the copy is never asked for and the recorded row
  // length keeps its initial -1.
  EXPECT_EQ(refused.copiedRowLength, -1);
}

TEST_F(EngineObjects, EmptyResultLeavesTheOutputAlone) {
  tarn::testing::TempFolder temp;
  tarn::testing::RecoStarScript().NoResult().Install(temp.File("script.txt"));
  recostar_test::SyntheticImage image(16, 16, 8, 200, 200);
  PImageWorkItem item = image.CreateWorkItem();
  PProject project = PProject::FromString(kFullPageJob);
  // The output holds an unrelated object beforehand, so that "left alone" can be told from
  // "cleared". Work answers true although there is no result, so a caller that reuses an output
  // object could take the old content for a new result.
  PObject output = Make("String");
  const stdapi::IObject* before = output.GetObject();
  EXPECT_TRUE(project.Work(item, &output, false));
  EXPECT_EQ(output.GetObject(), before);
  // A null output is refused outright, unlike in InsertMember, where it only means that the caller
  // does not want the object.
  EXPECT_FALSE(project.Work(item, nullptr, false));
}

TEST_F(EngineObjects, ScriptedRefusalsReachTheHandler) {
  tarn::testing::TempFolder temp;
  // Each refusal is tied to one operation by name and carries its own id, so the three errors
  // below can be matched to the three calls in order. Init is given no text, and only its id is
  // checked.
  tarn::testing::RecoStarScript()
      .Fail("CheckRequirements", 17, "Requirements not met")
      .Fail("Init", 18)
      .Fail("Work", 19, "Recognition failed")
      .Install(temp.File("script.txt"));
  RecordingHandler handler;
  PProject project = PProject::FromString(kFullPageJob);
  recostar_test::SyntheticImage image(16, 16, 8, 200, 200);
  PObject result;
  EXPECT_FALSE(project.CheckRequirements());
  EXPECT_FALSE(project.Init());
  EXPECT_FALSE(project.Work(image.CreateWorkItem(), &result, false));
  ASSERT_EQ(handler.Errors().size(), 3u);
  EXPECT_EQ(handler.Errors()[0].id, 17);
  EXPECT_EQ(handler.Errors()[0].text, "Requirements not met");
  EXPECT_EQ(handler.Errors()[1].id, 18);
  EXPECT_EQ(handler.Errors()[2].text, "Recognition failed");
}

TEST_F(EngineObjects, ScriptedMessagesOfEveryCategoryArriveInOrder) {
  tarn::testing::TempFolder temp;
  tarn::testing::RecoStarScript()
      .Message(0, 30, "note")
      .Message(1, 31, "warning")
      .Message(2, 32, "error")
      .Message(3, 33, "fatal")
      .Install(temp.File("script.txt"));
  RecordingHandler handler;
  PProject project = PProject::FromString(kFullPageJob);
  recostar_test::SyntheticImage image(16, 16, 8, 200, 200);
  PObject result;
  // Messages of category 2 and 3 do not make the operation fail by themselves. Success is the
  // return value, and the messages have to be judged apart from it.
  ASSERT_TRUE(project.Work(image.CreateWorkItem(), &result, false));
  std::vector<std::pair<int32_t, std::string>> seen;
  for (const auto& m : handler.seen) {
    // The handler also sees the begin and end messages of the client's scopes, which carry
    // category 0 like the note. Filtering by the scripted ids keeps only the script's four
    // messages, still in order.
    if (m.id >= 30 && m.id <= 33) seen.emplace_back(m.category, m.text);
  }
  const std::vector<std::pair<int32_t, std::string>> expected = {
      {0, "note"}, {1, "warning"}, {2, "error"}, {3, "fatal"}};
  EXPECT_EQ(seen, expected);
  // The run's messages came inside the client's scope of the operation.
  EXPECT_EQ(handler.seen.front().id, 24);
  EXPECT_EQ(handler.seen.front().text, "PProject::FromString");
}

TEST_F(EngineObjects, ImageProcessingFileReadsAsAnOperatorDescription) {
  // The engine's IPP files are projects whose "Operator" is an image sequence.
  tarn::testing::TempFolder temp;
  const auto file = temp.File("Despeckle.ipp");
  {
    // The inner block closes the stream, and so writes the file out, before the engine opens it.
    std::ofstream out(file);
    out << "<?xml version='1.0' encoding='ISO-8859-1'?><_Project>"
           "<ImageSequence2Operator Name='Operator'><_Collection Name='BinaryImageSequence'>"
           "<BinaryDespeckleOperator Name='Despeckle'><Int Name='MaxSize' Value='3'/>"
           "</BinaryDespeckleOperator><BinaryAutoRotateOperator Name='AutoRotate'/>"
           "</_Collection></ImageSequence2Operator></_Project>";
  }
  PProject ipp = PProject::LoadFromFile(file.c_str());
  ASSERT_TRUE(ipp.IsValid());
  Imaging::ImageSequence2Operator sequence;
  // GetMember with a typed client finds the member and checks its type in one step, so a project
  // whose "Operator" is something else would be refused here.
  ASSERT_TRUE(ipp.GetMember("Operator", sequence));
  PAnsiString text;
  ASSERT_TRUE(sequence.SaveToString(text));
  const std::string xml = text.GetText();
  EXPECT_NE(xml.find("<ImageSequence2Operator Name=\"Operator\">"), std::string::npos) << xml;
  EXPECT_NE(xml.find("<Int Name=\"MaxSize\" Value=\"3\"/>"), std::string::npos) << xml;
  PCollection steps;
  ASSERT_TRUE(sequence.GetBinaryImageSequence(steps));
  // Despeckle comes first in the file, so AutoRotate is at index 1: loading keeps the order of the
  // steps.
  EXPECT_EQ(steps.IndexOf("AutoRotate"), 1);
}

TEST_F(EngineObjects, WholeJobAsTheEngineRecordsIt) {
  tarn::testing::TempFolder temp;
  tarn::testing::RecordRecoStarJobs(temp.File("jobs.txt"));
  PProject project = PProject::FromString(kFullPageJob);
  POperator op;
  ASSERT_TRUE(project.GetOperator(&op));
  Recognition::PFieldOperator field;
  // The client is the general field class, while the engine object is a FullPageField. Its
  // parameters are then reached by name through the field, not through the operator.
  ASSERT_TRUE(op.InsertMember("FullPageField", "TextField", &field));
  PEnum syntax;
  ASSERT_TRUE(field.GetParameter("SyntaxMode", syntax));
  ASSERT_TRUE(syntax.SetValue(3));
  PString country;
  ASSERT_TRUE(op.GetParameter("Country", country));
  ASSERT_TRUE(country.SetStringValue(L"GERMANY;FRAN\u00c7AIS"));
  PZone zone;
  ASSERT_TRUE(field.GetParameter("Zone", zone));
  // Value 2 is set before value 1, and the record still shows {1, 0, 0, 0, 0}: each setter writes
  // its own place, whatever the order of the calls.
  zone.SetValue2(0);
  zone.SetValue1(1);
  recostar_test::SyntheticImage image(640, 480, 24, 200, 200);
  PObject result;
  // Requirements and Init are asked of the operator, but the work runs on the project that
  // contains it, and Term on the project ends the job.
  ASSERT_TRUE(op.CheckRequirements());
  ASSERT_TRUE(op.Init());
  ASSERT_TRUE(project.Work(image.CreateWorkItem(), &result, false));
  EXPECT_TRUE(result.IsValid());
  project.Term();
  const auto runs = tarn::testing::ReadRecoStarJobs(temp.File("jobs.txt"));
  ASSERT_EQ(runs.size(), 1u);
  const auto& run = runs[0];
  EXPECT_EQ(run.objects.at("Operator"), "FullPageOperator");
  EXPECT_EQ(run.objects.at("Operator/TextField"), "FullPageField");
  EXPECT_EQ(run.params.at("Operator/TextField/SyntaxMode"), "3");
  EXPECT_EQ(run.paramClasses.at("Operator/TextField/SyntaxMode"), "Enum");
  // The wide character U+00C7 is recorded as the UTF-8 bytes C3 87. The literal is split after
  // \x87 because a hex escape takes as many hex digits as follow, and the "A" of "AIS" is one.
  EXPECT_EQ(run.params.at("Operator/Country"), "GERMANY;FRAN\xC3\x87" "AIS");
  EXPECT_EQ(run.zones.at("Operator/TextField/Zone"), (std::array<int32_t, 5>{1, 0, 0, 0, 0}));
  // Members without a name are recorded by their position from 0, so #2 is the third library.
  EXPECT_EQ(run.objects.at("Libraries/#2"), "_Library");
  EXPECT_EQ(run.image->colorType, 2);
  // 640 pixels of 3 bytes are 1920 bytes, already a multiple of 4, so no padding is added here,
  // unlike in the one-bit image above.
  EXPECT_EQ(run.image->bytesPerRow, 1920);
}

}  // namespace
