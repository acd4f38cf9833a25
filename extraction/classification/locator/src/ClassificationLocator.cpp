// The classification locator: settings, registration, Locate and the
// turning of classification results into alternatives (see
// ClassificationLocator.h).
#include "tarn/ClassificationLocator.h"

#include <algorithm>
#include <new>

#include "internal/LocatorTexts.h"
#include "tarn/ClassNode.h"
#include "tarn/DocumentNode.h"
#include "tarn/Exceptions.h"
#include "tarn/ExtractionMethodFactoryPlatform.h"
#include "tarn/FactoryEntries.h"
#include "tarn/LocatorDef.h"
#include "tarn/LocatorRegions.h"
#include "tarn/Project.h"
#include "tarn/ProjectExceptions.h"
#include "tarn/CDocument.h"
#include "tarn/Result.h"
#include "tarn/TextRepresentation.h"
#include "tarn/XDocField.h"
#include "tarn/XDocFieldAlternative.h"
#include "tarn/XDocPage.h"
#include "tarn/XDocTextLine.h"
#include "tarn/XDocWord.h"
#include "tarn/XDocument.h"

namespace Tarn {

namespace {

// Used by Locate for a missing document or definition, and for a document without a field of the
// locator's name.
constexpr int32_t kErrorLocate = 307;

// The caller owns the one reference of the result and must give it up, through AddAndRelease or
// Release.
XDocFieldAlternative* NewAlternative() {
  XDocFieldAlternative* alternative = XDocFieldAlternative::Create();
  if (alternative == nullptr) throw BaseException(ErrorId::kOutOfMemory);
  return alternative;
}

// Gives up the caller's reference after the field has the alternative, so text, confidence and
// position must be set before this call.
void AddAndRelease(XDocField* field, XDocFieldAlternative* alternative) {
  field->AddAlternative(alternative);
  alternative->Release();
}

// A null line means the text did not come from a single line; the alternative then keeps the
// position it was created with.
void PlaceOnLine(XDocFieldAlternative* alternative, XDocTextLine* line) {
  if (line == nullptr) return;
  alternative->SetLeft(line->GetLeft());
  alternative->SetTop(line->GetTop());
  alternative->SetWidth(line->GetWidth());
  alternative->SetHeight(line->GetHeight());
  alternative->SetPageNr(line->GetPageIndex());
}

// The name of a class of the project, or null when the project has no
// class of that id (such an item is treated like class id 0).
const std::wstring* ClassName(Project* project, uint32_t id) {
  // Both ImportResults methods end their list at a null name, so an id of 0 or an unknown id also
  // cuts off every class ranked behind it.
  if (id == 0) return nullptr;
  ClassNode* cls = project->GetClassByID(id);
  return cls != nullptr ? &cls->GetName() : nullptr;
}

}  // namespace

const std::wstring& ClassificationLocator::GetMethodName() { return LocatorMethodTexts().Name(); }

ClassificationLocator::ClassificationLocator()
    : resultDefault_(LocatorText(kTextNone)), statusText_(LocatorText(kTextNoProject)) {
  LocatorMethodTexts().Fill();
}

ClassificationLocator* ClassificationLocator::Create() {
  // The nothrow form gives null instead of std::bad_alloc, so that lack of memory reaches callers
  // as BaseException. The first reference is counted here, not in the constructor, and belongs to
  // the caller.
  ClassificationLocator* locator = new (std::nothrow) ClassificationLocator();
  if (locator == nullptr) throw BaseException(ErrorId::kOutOfMemory);
  locator->AddRefCount();
  return locator;
}

// Copies share the loaded second project with a reference of their own.
ClassificationLocator::ClassificationLocator(const ClassificationLocator& other) : ExtractionMethod(other) {
  *this = other;
}

ClassificationLocator& ClassificationLocator::operator=(const ClassificationLocator& other) {
  // Needed for more than speed: without it UnloadProject would clear the pointer that is copied
  // further down, losing the project and leaving the reference just added without an owner.
  if (this == &other) return *this;
  ExtractionMethod::operator=(other);
  // The new reference is taken before the old one is dropped, so the count of a project both
  // locators already share never dips in between.
  if (other.importedProject_ != nullptr) other.importedProject_->AddRefCount();
  // Must come before importedProject_ is overwritten, or the reference held so far could no longer
  // be released. In the copy constructor the pointer is still null and this does nothing.
  UnloadProject();
  // The copy constructor relies on this list as well, so a new member has to be added here or
  // copies start with its default.
  projectImportFilename_ = other.projectImportFilename_;
  localProjectFileRel_ = other.localProjectFileRel_;
  projectParentFolder_ = other.projectParentFolder_;
  sourceProjectFolder_ = other.sourceProjectFolder_;
  localProjectFile_ = other.localProjectFile_;
  localProjectFolder_ = other.localProjectFolder_;
  localProjectFolderRel_ = other.localProjectFolderRel_;
  resultDefault_ = other.resultDefault_;
  classificationMode_ = other.classificationMode_;
  statusText_ = other.statusText_;
  importedProject_ = other.importedProject_;
  confMin_ = other.confMin_;
  resultsMax_ = other.resultsMax_;
  projectReady_ = other.projectReady_;
  modeSingleTopic_ = other.modeSingleTopic_;
  autoUpdate_ = other.autoUpdate_;
  projectCopied_ = other.projectCopied_;
  increaseFinalResultConf_ = other.increaseFinalResultConf_;
  return *this;
}

ClassificationLocator::~ClassificationLocator() { UnloadProject(); }

const std::wstring& ClassificationLocator::GetName() { return GetMethodName(); }
const std::wstring& ClassificationLocator::GetDisplayName() { return LocatorMethodTexts().DisplayName(); }
const std::wstring& ClassificationLocator::GetDescription() { return LocatorMethodTexts().Description(); }

eExtractionFieldType ClassificationLocator::GetRequiredFieldType() { return EFT_SimpleField; }

void ClassificationLocator::SetupLocatorDef(LocatorDef* locatorDef) {
  if (locatorDef != nullptr) locatorDef->SetFieldType(EFT_SimpleField);
}

// Dropping the loaded project makes the next Locate load it again from localProjectFile_.
void ClassificationLocator::SetAutoUpdate(bool value) {
  autoUpdate_ = value;
  UnloadProject();
}

// The project's last reference goes with the last copy that held it; the
// project clears itself then. It is not cleared here, since another copy
// of the locator may still classify with it.
void ClassificationLocator::UnloadProject() {
  // Clearing the pointer after the release matters: Locate takes null as the sign to load, and a
  // second call must not release twice.
  if (importedProject_ == nullptr) return;
  importedProject_->Release();
  importedProject_ = nullptr;
}

void ClassificationLocator::InitXDocLocField(XDocField* field) {
  field->ClearSubFields();
  field->SetFieldType(EFT_SimpleField);
}

// Prepares the field, makes sure the second project is loaded, has the regions mark what counts,
// then lets the mode decide what is classified. The results go into the field of the document that
// bears the definition's name; nothing is returned.
void ClassificationLocator::Locate(XDocument* document, LocatorDef* locatorDef) {
  if (document == nullptr || locatorDef == nullptr) throw LocatorException(kErrorLocate);
  XDocField* field = document->GetLocatorByName(locatorDef->GetName());
  if (field == nullptr) throw LocatorException(kErrorLocate, locatorDef->GetName());
  InitXDocLocField(field);
  // Loaded on first need and kept in the member, so that later documents do not pay for the load
  // again.
  if (importedProject_ == nullptr) {
    importedProject_ = Project::Create();
    if (importedProject_ == nullptr) throw BaseException(ErrorId::kOutOfMemory);
    if (!importedProject_->Load(localProjectFile_)) throw FileIOException(ErrorId::kStreamRead, localProjectFile_);
  }
  // Has to run before the switch: the page, line and word loops below pick their text by the tags,
  // where 0 means not marked.
  if (LocatorRegions* regions = locatorDef->GetLocatorRegions(); regions != nullptr) {
    regions->MarkPages(document);
    regions->MarkLinesAndWords(document);
  }
  switch (classificationMode_) {
    case CM_Complete: {
      // A document without any representation leaves here, before the default text, so its field
      // gets no alternative at all.
      if (document->GetRepresentationCount() == 0) return;
      std::wstring text;
      for (unsigned int i = 0; i < document->GetPageCount(); ++i) {
        XDocPage* page = document->GetPage(i);
        if (page->GetLongTag() == 0) continue;
        // Lines are joined by a line break and pages by a space; without the space the last word
        // of one page would run into the first word of the next.
        text += page->GetText(L"\r\n");
        text += L' ';
      }
      ClassifyText(field, text, nullptr);
      // No class reached the minimum confidence, or there was no result. The field then gets the
      // default text, with no confidence set.
      if (field->GetAlternativeCount() == 0) {
        XDocFieldAlternative* alternative = NewAlternative();
        alternative->SetText(resultDefault_);
        AddAndRelease(field, alternative);
      }
      return;
    }
    case CM_Lines: {
      if (document->GetRepresentationCount() == 0) return;
      for (unsigned int i = 0; i < document->GetPageCount(); ++i) {
        XDocPage* page = document->GetPage(i);
        if (page->GetLongTag() == 0) continue;
        for (unsigned int l = 0; l < page->GetTextLineCount(); ++l) {
          XDocTextLine* line = page->GetTextLine(l);
          if (line->GetLongTag() == 0) continue;
          std::wstring text;
          // Tag 2 takes the line's text as a whole. With other tags the text is put together from
          // the marked words only, each followed by a space.
          if (line->GetLongTag() == 2) {
            text = line->GetText();
          } else {
            for (unsigned int w = 0; w < line->GetWordCount(); ++w) {
              XDocWord* word = line->GetWord(w);
              if (word == nullptr || word->GetLongTag() == 0) continue;
              text += word->GetText();
              text += L' ';
            }
          }
          ClassifyText(field, text, line);
        }
      }
      // Unlike the complete mode, no default text is written when none of the lines gives a class.
      return;
    }
    case CM_Document: {
      // The second project classifies a copy of the pages, so its results do not replace those the
      // host project keeps in the caller's document.
      XDocument* copy = XDocument::Create();
      try {
        copy->CopyPages(document, 0, static_cast<long>(document->GetCDocument()->GetPageCount()), true);
        importedProject_->Classify(copy);
        ImportResults(field, importedProject_, copy);
      } catch (...) {
        // The copy's reference is released on both ways out; the exception itself goes on to the
        // caller.
        copy->Release();
        throw;
      }
      copy->Release();
      return;
    }
  }
}

// Wraps the text in a temporary node, has the second project classify it and turns the node's
// result into alternatives. The node lives only for this call, so ImportResults must take what it
// needs before returning.
void ClassificationLocator::ClassifyText(XDocField* field, const std::wstring& text, XDocTextLine* line) {
  DocumentNode* node = DocumentNode::Create();
  try {
    node->AddRepresentation(TextRepresentation::Create(text));
    importedProject_->Classify(node, nullptr, true);
    ImportResults(field, importedProject_, node, line);
  } catch (...) {
    node->Release();
    throw;
  }
  node->Release();
}

void ClassificationLocator::ImportResults(XDocField* field, Project* project, DocumentNode* node,
                                          XDocTextLine* line) {
  auto* result = node->GetRepresentationAs<Result>(project->GetClsResultRepTag());
  // Without a result the field stays as it is; in the complete mode the default text then steps
  // in.
  if (result == nullptr) return;
  // A negative maximum is raised to 0 first, since -1 converted to uint32_t would ask for
  // 4294967295 results.
  const std::vector<IndexedResult> items = result->GetBestResults(static_cast<uint32_t>(std::max(resultsMax_, 0)));
  if (modeSingleTopic_) {
    for (size_t i = 0; i < items.size(); ++i) {
      const IndexedResult& item = items[i];
      const std::wstring* name = ClassName(project, item.GetIndex());
      // The list ends at the first class that fails instead of skipping it. With confMin_ 0.7 and
      // values 0.9, 0.8, 0.6 this writes two alternatives.
      if (item.GetValue() < confMin_ || name == nullptr) break;
      XDocFieldAlternative* alternative = NewAlternative();
      alternative->SetConfidence(item.GetValue());
      alternative->SetText(*name);
      PlaceOnLine(alternative, line);
      AddAndRelease(field, alternative);
      // With resultsMax_ 5 the loop ends after the item at index 4. A maximum of 0 never matches,
      // so this line then sets no limit.
      if (static_cast<int64_t>(i) + 1 == resultsMax_) break;
    }
    return;
  }
  // All classes share one alternative here: accepted classes "A" at 0.9 and "B" at 0.8 give the
  // text "A;B" with the confidence 0.9 of the first.
  XDocFieldAlternative* alternative = NewAlternative();
  std::wstring text;
  bool first = true;
  for (const IndexedResult& item : items) {
    const std::wstring* name = ClassName(project, item.GetIndex());
    if (item.GetValue() < confMin_ || name == nullptr) break;
    if (first) {
      alternative->SetConfidence(item.GetValue());
      PlaceOnLine(alternative, line);
    } else {
      text += L';';
    }
    text += *name;
    first = false;
  }
  // The confidence stands for whether a class was accepted. A class accepted with exactly 0.0,
  // possible when confMin_ is 0, is therefore not written either.
  if (alternative->GetConfidence() > 0.0) {
    alternative->SetText(text);
    field->AddAlternative(alternative);
  }
  alternative->Release();
}

// Works on the outcome of a whole document classification. The final class comes first whatever
// its confidence, and the other classes follow under the minimum confidence and the maximum count.
void ClassificationLocator::ImportResults(XDocField* field, Project* project, XDocument* document) {
  std::wstring text = document->GetExtractionClass();
  Result* result = document->GetClassificationResult();
  if (result == nullptr) return;
  int32_t count = 0;
  // An id of 0 means that there is no final class; the text and value are then not written as an
  // alternative of their own.
  const uint32_t finalId = result->GetFinalClassId(0);
  double value = result->GetResult(finalId);
  if (finalId != 0 && increaseFinalResultConf_) value = 1.0;
  // One more than the maximum is asked for, because the final class may be in the list and is
  // skipped below: for 5 wanted, 6 are fetched.
  const uint32_t wanted = resultsMax_ >= 1 ? static_cast<uint32_t>(resultsMax_) + 1 : 0;
  const std::vector<IndexedResult> items = result->GetBestResults(wanted);
  // The further classes after the final one, by the common stop rules.
  const auto further = [&](auto accept) {
    for (const IndexedResult& item : items) {
      // The count includes the final class, so a maximum of 5 leaves room for four others. With 0
      // the count is not limited here.
      if (count >= resultsMax_ && resultsMax_ != 0) break;
      // The final class need not be the best ranked one, so it is skipped wherever it stands;
      // otherwise its name would be written twice.
      if (item.GetIndex() == finalId) continue;
      const std::wstring* name = ClassName(project, item.GetIndex());
      if (item.GetValue() < confMin_ || name == nullptr) break;
      accept(item, *name);
      ++count;
    }
  };
  if (modeSingleTopic_) {
    if (finalId != 0) {
      XDocFieldAlternative* alternative = NewAlternative();
      alternative->SetConfidence(value);
      alternative->SetText(text);
      AddAndRelease(field, alternative);
      ++count;
    }
    further([&](const IndexedResult& item, const std::wstring& name) {
      XDocFieldAlternative* alternative = NewAlternative();
      alternative->SetConfidence(item.GetValue());
      alternative->SetText(name);
      AddAndRelease(field, alternative);
    });
    return;
  }
  XDocFieldAlternative* alternative = NewAlternative();
  alternative->SetConfidence(value);
  // The final class's name is already the start of the text, so it takes one of the places before
  // the others are added.
  if (finalId != 0) ++count;
  further([&](const IndexedResult&, const std::wstring& name) {
    // Testing the text instead of a counter keeps a separator from leading the list when there is
    // no final class name in front.
    if (!text.empty()) text += L';';
    text += name;
  });
  // Nothing was accepted when the count is still 0; the alternative is then only released.
  if (count > 0) {
    alternative->SetText(text);
    field->AddAlternative(alternative);
  }
  alternative->Release();
}

// ---- factory and registration ----

ClassificationLocFactory* ClassificationLocFactory::Create() {
  // Follows the same scheme as ClassificationLocator::Create: the caller gets the one reference
  // and has to release it.
  ClassificationLocFactory* factory = new (std::nothrow) ClassificationLocFactory();
  if (factory == nullptr) throw BaseException(ErrorId::kOutOfMemory);
  factory->AddRefCount();
  return factory;
}

// The factory takes its texts from the same source as the locator, so the name it is registered
// under always equals the name of the locators it creates.
const std::wstring& ClassificationLocFactory::GetName() const { return ClassificationLocator::GetMethodName(); }
const std::wstring& ClassificationLocFactory::GetDisplayName() const { return LocatorMethodTexts().DisplayName(); }
const std::wstring& ClassificationLocFactory::GetDescription() const { return LocatorMethodTexts().Description(); }

}  // namespace Tarn

void RegisterClassificationLoc() {
  // Adds the factory to the platform's list. UnregisterClassificationLoc has to name the same
  // factory type and platform to take this entry out again.
  Tarn::detail::AddFactoryEntry<Tarn::ClassificationLocFactory>(
      Tarn::ExtractionMethodFactoryPlatform::GetFactoryPlatform());
}

void UnregisterClassificationLoc() {
  Tarn::detail::RemoveFactoryEntry<Tarn::ClassificationLocFactory>(
      Tarn::ExtractionMethodFactoryPlatform::GetFactoryPlatform());
}
