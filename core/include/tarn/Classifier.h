// Classifier and Analyzer: the interfaces through which the project library
// drives a classification or analysis module over a tree of DocumentNodes.
//
// Both are reference counted (Create functions of the modules hand out one
// reference; the last Release deletes). A classifier learns from a tree of
// class nodes with documents (Train, Retrain) and writes a result
// representation under its result tag to each document it classifies; an
// analyzer learns from example documents and writes its own result under
// its result tag. The settings below are plain members copied with the
// object; the callback is not owned.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>

#include "tarn/Representation.h"
#include "tarn/platform/Export.h"

namespace Tarn {

class DocumentNode;
class Cache;
class CallBack;

class TARN_EXPORT Classifier {
 public:
  Classifier();
  Classifier(const Classifier& other);
  Classifier& operator=(const Classifier& other);

  virtual ~Classifier();
  virtual int32_t AddRefCount();
  virtual int32_t Release();
  virtual const std::wstring& GetClassifierName() const = 0;
  virtual RepTag GetExternalRepTag() const = 0;
  virtual bool CanShareInternalRep() const { return true; }
  virtual RepTag GetDefaultInternalRepTag() const = 0;
  virtual void RemoveClass(uint32_t /*classId*/) {}
  virtual bool GetIsTextBased() const { return true; }
  virtual bool GetIsLayoutBased() const { return false; }
  virtual void Train(DocumentNode* root, Cache* cache) = 0;
  virtual void Retrain(DocumentNode* root, DocumentNode* second, Cache* cache, bool batch) = 0;
  virtual void Classify(DocumentNode* root, Cache* cache, bool batch) = 0;
  virtual void Test(DocumentNode* /*root*/, Cache* /*cache*/) {}
  virtual bool Save(std::ostream* stream) = 0;
  virtual bool Load(std::istream* stream) = 0;
  virtual void SetMaxResults(uint32_t count) { m_maxResults = count; }
  virtual uint32_t GetMaxResults() const { return m_maxResults; }

  void SetCallBack(CallBack* callback) { m_callback = callback; }
  CallBack* GetCallBack() const { return m_callback; }
  const std::wstring& GetViewName() const { return m_viewName; }
  void SetViewName(const std::wstring& name) { m_viewName = name; }
  RepTag GetInternalRepTag() const { return m_internalRepTag; }
  void SetInternalRepTag(RepTag tag) { m_internalRepTag = tag; }
  RepTag GetClsResultRepTag() const { return m_resultRepTag; }
  void SetClsResultRepTag(RepTag tag) { m_resultRepTag = tag; }

 private:
  int32_t m_refCount = 0;
  uint32_t m_maxResults = 5;
  CallBack* m_callback = nullptr;
  std::wstring m_viewName;
  RepTag m_internalRepTag;
  RepTag m_resultRepTag;
};

class TARN_EXPORT Analyzer {
 public:
  Analyzer();
  Analyzer(const Analyzer& other);
  Analyzer& operator=(const Analyzer& other);

  virtual bool CanShareInternalRep() const { return true; }
  virtual int32_t AddRefCount();
  virtual int32_t Release();
  virtual const std::wstring& GetAnalyzerName() const = 0;
  virtual RepTag GetExternalRepTag() const = 0;
  virtual RepTag GetDefaultInternalRepTag() const = 0;
  virtual void Train(DocumentNode* node, Cache* cache) = 0;
  virtual void Insert(DocumentNode* node, Cache* cache) = 0;
  virtual void Remove(DocumentNode* node, Cache* cache) = 0;
  virtual void Run(DocumentNode* node, Cache* cache, bool batch) = 0;
  virtual bool Save(std::ostream* stream) = 0;
  virtual bool Load(std::istream* stream) = 0;
  virtual ~Analyzer();

  RepTag GetInternalRepTag() const { return m_internalRepTag; }
  void SetInternalRepTag(RepTag tag) { m_internalRepTag = tag; }
  RepTag GetResultRepTag() const { return m_resultRepTag; }
  void SetResultRepTag(RepTag tag) { m_resultRepTag = tag; }
  void SetCallBack(CallBack* callback) { m_callback = callback; }
  CallBack* GetCallBack() const { return m_callback; }

 private:
  int32_t m_refCount = 0;
  CallBack* m_callback = nullptr;
  RepTag m_internalRepTag;
  RepTag m_resultRepTag;
};

}  // namespace Tarn
