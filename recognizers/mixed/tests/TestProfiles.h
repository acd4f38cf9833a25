// Page and zone profiles of the tests' own, whose recognizers do what a
// test asks: a page recognizer that keeps a copy of every image it is given,
// reports a rotation when asked and answers scripted words or a failure; a
// zone recognizer that keeps every rectangle and answers scripted
// characters per call.
#pragma once

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "tarn/CDocPage.h"
#include "tarn/CDocument.h"
#include "tarn/Image.h"
#include "tarn/PageRecognizerCallback.h"
#include "tarn/RecogProfile.h"
#include "tarn/Recognizer.h"
#include "tarn/XDocChar.h"
#include "tarn/XDocChars.h"
#include "tarn/XDocPage.h"
#include "tarn/XDocWord.h"
#include "tarn/XDocument.h"

namespace mixed_test {

// Serves for whole words on a page as well as for single characters in a zone. The box goes to the
// created object unchanged, in whatever coordinates the test chose.
struct ScriptedWord {
  std::wstring text;
  int32_t left, top, width, height;
};

// Shared by a test and the recognizers made for it: the test fills in words, fail and report, and
// the recognizers add to seen and rotations. They keep a bare pointer to it, so it must outlive
// them, and as its destructor releases the images in seen it should be passed on by pointer.
struct PageScript {
  std::vector<ScriptedWord> words;
  bool fail = false;
  // The rotation each call reports, in call order (none beyond the list).
  std::vector<Tarn::eRotationType> report;
  std::vector<Tarn::Image*> seen;                 // copies, released by the script
  std::vector<Tarn::XDocRotationType> rotations;  // requested rotation per call
  ~PageScript() { Clear(); }
  // Empties the record but leaves words, fail and report as they are. The call number comes from
  // the size of seen, so after this the next call takes the first entry of report again.
  void Clear() {
    for (Tarn::Image* image : seen) image->Release();
    seen.clear();
    rotations.clear();
  }
};

class ScriptedPageRecognizer : public Tarn::PageRecognizer {
 public:
  // The constructor takes the first reference itself, so the result of CreateRecognizer already
  // belongs to the caller, who ends its life with one Release.
  explicit ScriptedPageRecognizer(PageScript* script) : script_(script) { AddRefCount(); }
  const std::wstring& GetClassname() override { return name_; }
  const std::wstring& GetDisplayname() override { return name_; }
  const std::wstring& GetDescription() override { return name_; }
  void GetVersion(std::wstring& e, std::wstring& b) override { e = b = L"test"; }
  int32_t Init() override { return 0; }
  int32_t Deinit() override { return 0; }
  bool IsParallelizable() override { return false; }
  // Works on page 0 of the document only. Image and rotation are recorded before the failure is
  // looked at, so a failing call is counted too; it returns -5 and adds no words.
  int32_t Recognize(Tarn::XDocument* document, Tarn::PageRecogProfile*, int32_t) override {
    Tarn::CDocPage* imagePage = document->GetCDocument()->GetPage(0);
    // The copy keeps the image as it was at this call, even if the caller changes or frees its own
    // afterwards.
    script_->seen.push_back(imagePage->GetImage()->Clone(true));
    script_->rotations.push_back(imagePage->GetRotation());
    if (script_->fail) return -5;
    // The index counts from 0 and includes the current call: at the third call seen has 3 images,
    // so call is 2 and report[2] is used.
    const size_t call = script_->seen.size() - 1;
    if (call < script_->report.size() && callback_ != nullptr) {
      // OnRotate writes its answers into these two; the recognizer does not act on them.
      bool first = false, second = false;
      callback_->OnRotate(0, script_->report[call], &first, &second);
    }
    Tarn::XDocPage* page = document->GetPage(0);
    for (const ScriptedWord& w : script_->words) {
      Tarn::XDocWord* word = Tarn::XDocWord::Create();
      word->SetText(w.text);
      word->SetLeft(w.left);
      word->SetTop(w.top);
      word->SetWidth(w.width);
      word->SetHeight(w.height);
      page->AddNewWord(word);
      word->Release();
    }
    return 0;
  }

 private:
  PageScript* script_;
  std::wstring name_ = L"TEST_PAGE";
};

class ScriptedPageProfile : public Tarn::PageRecogProfile {
 public:
  // Gives out the profile with one reference for the caller. A test can pass another class name to
  // see how code that goes by class names treats the profile.
  static ScriptedPageProfile* Create(PageScript* script, std::wstring classname = L"TEST_PAGE") {
    auto* p = new ScriptedPageProfile(script, std::move(classname));
    p->AddRefCount();
    return p;
  }
  const std::wstring& GetClassname() override { return classname_; }
  const std::wstring& GetDisplayname() override { return classname_; }
  const std::wstring& GetDescription() override { return classname_; }
  Tarn::RecogType GetType() override { return Tarn::RECOG_TYPE_PAGE; }
  Tarn::RecogSubtype GetSubtype() override { return Tarn::RECOG_SUBTYPE_OCR; }
  // Each call makes a new recognizer, but all of them write to the same script, so the record runs
  // on across recognizers.
  Tarn::PageRecognizer* CreateRecognizer() override { return new ScriptedPageRecognizer(script_); }

 private:
  ScriptedPageProfile(PageScript* script, std::wstring classname)
      : script_(script), classname_(std::move(classname)) {}
  PageScript* script_;
  std::wstring classname_;
};

struct ZoneCall {
  int32_t left, top, width, height;
  // No reference is taken, so the pointer is good for telling which image was used; its pixels may
  // be read only while the caller still holds the image.
  Tarn::Image* image;  // not owned: the image the zone was read on
};

struct ZoneScript {
  // Per call, in order: the characters (text, box) and the confidence; a
  // call beyond the list answers nothing.
  struct Answer {
    std::vector<ScriptedWord> characters;
    double confidence = 0.9;
    // Anything but 0 is returned as the result of the call, and the characters and confidence of
    // this answer are then ignored.
    int32_t code = 0;
  };
  std::deque<Answer> answers;
  std::vector<ZoneCall> calls;
};

class ScriptedZoneRecognizer : public Tarn::ZoneRecognizer {
 public:
  explicit ScriptedZoneRecognizer(ZoneScript* script) : script_(script) { AddRefCount(); }
  const std::wstring& GetClassname() override { return name_; }
  const std::wstring& GetDisplayname() override { return name_; }
  const std::wstring& GetDescription() override { return name_; }
  void GetVersion(std::wstring& e, std::wstring& b) override { e = b = L"test"; }
  int32_t Init() override { return 0; }
  int32_t Deinit() override { return 0; }
  // Reading several rectangles in one call is not scripted. It fails with -1 and leaves no trace
  // in calls, so a caller that takes this route gets an error, not an empty result.
  int32_t Recognize2(Tarn::Image*, Tarn::ZoneRecogProfile*, int32_t, std::vector<int32_t>&, std::vector<int32_t>&,
                     std::vector<int32_t>&, std::vector<int32_t>&, std::vector<std::wstring>&,
                     std::vector<double>&, bool, std::wstring*) override {
    return -1;
  }
  // Uses up one answer per call. Text and confidence are reset first, so a failing answer leaves
  // them empty and 0.0, and so does a call beyond the list, which still returns 0. Characters must
  // not be null when the answer has any.
  int32_t Recognize(Tarn::Image* image, Tarn::ZoneRecogProfile*, int32_t left, int32_t top, int32_t width,
                    int32_t height, std::wstring& text, double& confidence, Tarn::XDocChars* characters, bool,
                    std::wstring*) override {
    script_->calls.push_back({left, top, width, height, image});
    text.clear();
    confidence = 0.0;
    if (script_->answers.empty()) return 0;
    // A copy is taken because pop_front destroys the element at the front.
    ZoneScript::Answer answer = script_->answers.front();
    script_->answers.pop_front();
    if (answer.code != 0) return answer.code;
    for (const ScriptedWord& c : answer.characters) {
      Tarn::XDocChar* ch = Tarn::XDocChar::Create();
      ch->SetText(c.text);
      ch->SetLeft(c.left);
      ch->SetTop(c.top);
      ch->SetWidth(c.width);
      ch->SetHeight(c.height);
      characters->AppendItem(ch);
      ch->Release();
      // The text is the characters joined without separators: "1" and "2" give "12". A test that
      // wants a space has to script one.
      text += c.text;
    }
    confidence = answer.confidence;
    return 0;
  }

 private:
  ZoneScript* script_;
  std::wstring name_ = L"TEST_ZONE";
};

class ScriptedZoneProfile : public Tarn::ZoneRecogProfile {
 public:
  static ScriptedZoneProfile* Create(ZoneScript* script) {
    auto* p = new ScriptedZoneProfile(script);
    p->AddRefCount();
    return p;
  }
  const std::wstring& GetClassname() override { return name_; }
  const std::wstring& GetDisplayname() override { return name_; }
  const std::wstring& GetDescription() override { return name_; }
  Tarn::RecogType GetType() override { return Tarn::RECOG_TYPE_ZONE; }
  Tarn::RecogSubtype GetSubtype() override { return Tarn::RECOG_SUBTYPE_OCR; }
  Tarn::ZoneRecognizer* CreateRecognizer() override { return new ScriptedZoneRecognizer(script_); }

 private:
  explicit ScriptedZoneProfile(ZoneScript* script) : script_(script) {}
  ZoneScript* script_;
  std::wstring name_ = L"TEST_ZONE";
};

// Holds one reference of anything reference counted.
template <typename T>
struct Ref {
  // Takes over the reference the caller already has and adds none, which suits the result of a
  // Create function. A pointer that is only borrowed must not be put in here.
  explicit Ref(T* p) : ptr(p) {}
  ~Ref() {
    if (ptr != nullptr) ptr->Release();
  }
  // Copying is ruled out because two holders would each release the one reference.
  Ref(const Ref&) = delete;
  Ref& operator=(const Ref&) = delete;
  T* operator->() const { return ptr; }
  T* get() const { return ptr; }
  T* ptr;
};

}  // namespace mixed_test
