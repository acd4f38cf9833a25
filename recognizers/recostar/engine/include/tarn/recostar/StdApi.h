// The binary interface of the RecoStar engine as its client sees it: the
// engine's reference-counted object interfaces, the two interfaces that the
// client implements for the engine (byte streams and error handlers), the
// records that cross the boundary, and the signatures of the exported entry
// points of "img.dll" and "StdApiRegistry.dll".
//
// Engine objects are reached through virtual tables whose slot numbers are part
// of the engine's interface: every interface below declares its operations in
// slot order, and slots that the client never calls are kept as reserved
// placeholders so that the numbering stays that of the engine. No interface has
// a virtual destructor (an object is freed by its own Release). Texts are 8-bit
// (Windows-1252) unless said otherwise; wide texts cross as zero-terminated
// UTF-16. The engine's 32-bit integers are int32_t.
//
// An out reference is the address of an interface pointer: the engine may
// replace what it holds, dropping the old reference and giving a new one.
#pragma once

#include <cstddef>
#include <cstdint>

namespace stdapi {

// The engine type that an object answers to IsKindOf when it offers each
// interface below; a client casts to an interface only after asking.
constexpr const char* kKindObject = "Object";
constexpr const char* kKindFolder = "Folder";                  // IFolder
constexpr const char* kKindNameList = "_NameList";             // INameList
constexpr const char* kKindOperator = "Operator";              // IOperator
constexpr const char* kKindCollection = "_Collection";         // ICollection
constexpr const char* kKindAnsiString = "_AnsiString";         // IAnsiString
constexpr const char* kKindParameter = "Parameter";            // IParameter
constexpr const char* kKindZone = "Zone";                      // IZone
constexpr const char* kKindWorkItem = "ImageWorkItem";         // IWorkItem
constexpr const char* kKindMessage = "_ErrorInfo";             // IMessage
constexpr const char* kKindResultParser = "_ResultParser";     // IResultParser
constexpr const char* kKindResultContext = "_ResultContext";   // IResultContext
constexpr const char* kKindAlternativeParser = "_AlternativeParser";  // IAlternativeParser

// Slots 0 to 2 of every engine interface.
struct IUnknownLike {
  virtual void* QueryInterface(const char* name) = 0;  // 0: not used by the client
  virtual uint32_t AddRef() = 0;                       // 1
  virtual uint32_t Release() = 0;                      // 2
};

// Every engine object.
struct IObject : IUnknownLike {
  virtual uint32_t GetClassId() = 0;               // 3: identity of the object's engine class
  virtual bool IsKindOf(const char* typeName) = 0;  // 4: whether the object is of that type
  virtual const char* GetClassName() = 0;          // 5
  virtual const char* GetName() = 0;               // 6: member name inside its folder
  virtual void Reserved7() {}
  virtual void Reserved8() {}
};

// A named set of members (operators, projects and collections are folders).
struct IFolder : IObject {
  virtual bool GetMemberNames(IObject** list) = 0;                     // 9
  virtual bool GetMember(const char* name, IObject** member) = 0;      // 10
  // 11: class "" inserts the object given in the out reference under the name;
  // otherwise an empty out reference (or none) gets a new object of the class.
  virtual bool InsertMember(const char* className, const char* name, IObject** member) = 0;
  virtual bool RemoveMember(const char* name) = 0;                     // 12
};

// The list of member names that a folder hands out.
struct INameList : IObject {
  virtual int32_t GetCount() = 0;         // 9
  virtual bool Select(int32_t index) = 0;  // 10
  virtual void Reserved11() {}
  virtual void Reserved12() {}
  virtual const char* GetSelectedName() = 0;  // 13: null when nothing is selected
};

struct IOperator : IFolder {
  virtual bool CheckRequirements() = 0;                              // 13
  virtual bool Init() = 0;                                           // 14
  virtual bool Work(IObject* input, IObject** result, bool flag) = 0;  // 15
  virtual void Term() = 0;                                           // 16
};

struct ICollection : IFolder {
  virtual int32_t GetCount() = 0;                           // 13
  virtual bool GetAt(int32_t index, IObject** element) = 0;  // 14
  virtual int32_t IndexOf(const char* name) = 0;            // 15: -1 when there is none
  virtual bool Add(const char* className) = 0;              // 16: appends a new element
  virtual void Reserved17() {}
  virtual bool RemoveAt(int32_t index) = 0;  // 18
};

struct IByteStream;

// An engine text.
struct IAnsiString : IObject {
  virtual int32_t GetLength() = 0;        // 9
  virtual IByteStream* GetStream() = 0;   // 10: the stream that fills the text
  virtual void Reserved11() {}
  virtual const char* GetText() = 0;      // 12: never null
};

// A parameter of an operator: an integer, an enumeration or a text.
struct IParameter : IObject {
  virtual int32_t GetIntValue() = 0;                        // 9
  virtual void Reserved10() {}
  virtual bool SetIntValue(int32_t value) = 0;              // 11
  virtual const char* GetStringValue() = 0;                 // 12: 8-bit; "" for integers
  virtual void Reserved13() {}
  virtual bool SetStringValue(const char16_t* value) = 0;   // 14: UTF-16, zero-terminated
};

// The zone of a field operator: five integer values.
struct IZone : IObject {
  virtual int32_t GetValue(int32_t which) = 0;  // 9: which is 1 to 5
  virtual void Reserved10() {}
  virtual void Reserved11() {}
  virtual void Reserved12() {}
  virtual bool SetValue1(int32_t value) = 0;  // 13
  virtual void Reserved14() {}
  virtual bool SetValue2(int32_t value) = 0;  // 15
  virtual void Reserved16() {}
  virtual bool SetValue3(int32_t value) = 0;  // 17
  virtual void Reserved18() {}
  virtual void Reserved19() {}
  virtual void Reserved20() {}
  virtual void Reserved21() {}
  virtual void Reserved22() {}
  virtual bool SetValue4(int32_t value) = 0;  // 23
  virtual void Reserved24() {}
  virtual bool SetValue5(int32_t value) = 0;  // 25
};

// An image work item: the pixels handed to the engine for one run.
struct IWorkItem : IObject {
  virtual void Reserved9() {}
  virtual void Reserved10() {}
  virtual void Reserved11() {}
  virtual void Reserved12() {}
  virtual void Reserved13() {}
  virtual bool Save(int32_t a, int32_t b, int32_t c) = 0;  // 14
  virtual void Reserved15() {}
  virtual void Reserved16() {}
  virtual void Reserved17() {}
  virtual void Reserved18() {}
  virtual int32_t GetInfo() = 0;  // 19
  virtual void Reserved20() {}
  virtual void Reserved21() {}
  virtual void Reserved22() {}
  // 23: answers the value of `code` and, when `value` is not null, writes it there.
  virtual int32_t Query(int32_t code, int32_t* value) = 0;
};

// Message categories.
constexpr int32_t kCategoryOk = 0;
constexpr int32_t kCategoryWarning = 1;
constexpr int32_t kCategoryError = 2;
constexpr int32_t kCategoryFatal = 3;

// Message ids that the engine sends for the method scopes of the client.
constexpr int32_t kMessageScopeBegin = 24;
constexpr int32_t kMessageScopeEnd = 25;

// An engine message (error information).
struct IMessage : IObject {
  virtual int32_t GetCategory() = 0;                // 9
  virtual IObject* GetSource() = 0;                 // 10: not referenced; may be null
  virtual int32_t GetId() = 0;                      // 11
  virtual const char* GetText() = 0;                // 12: never null
  virtual const char* GetDetail() = 0;              // 13: never null
  virtual bool AppendDetail(const char* detail) = 0;  // 14
};

// A memory area into which the engine writes (implemented by the client).
struct IByteStream {
  virtual bool Allocate(int32_t size) = 0;                                 // 0
  virtual bool Write(int32_t offset, int32_t count, const void* data) = 0;  // 1
  virtual int32_t GetSize() = 0;                                           // 2
  virtual void* GetData() = 0;                                             // 3
};

// Receives the engine's messages (implemented by the client).
struct IErrorHandler {
  virtual void Reserved0() = 0;                    // 0: no effect
  virtual void HandleError(IObject* message) = 0;  // 1
};

// Makes new objects of one class.
struct ICreator : IUnknownLike {
  virtual void Reserved3() {}
  virtual bool CreateObject(IObject** object) = 0;  // 4
};

// A class factory known to the engine by name.
struct IClassFactory : IUnknownLike {
  virtual const char* GetFactoryName() = 0;  // 3
  virtual void Reserved4() {}
  virtual void Reserved5() {}
  virtual void Reserved6() {}
  virtual void Reserved7() {}
  virtual ICreator* GetCreator() = 0;  // 8: not referenced; lives as long as the factory
};

// Country and language types of the recognition engine's country list.
constexpr int32_t kCountryTypeNone = 0;
constexpr int32_t kCountryTypeCountry = 1;
constexpr int32_t kCountryTypeLanguage = 2;

// The class factory "recognition:RecoStarEngine": besides making engines it
// answers the engine's country list.
struct IRecoStarEngineFactory : IClassFactory {
  virtual int32_t GetCountryCount() = 0;  // 9
  // 10: copies at most nameSize / languagesSize bytes and a terminating zero.
  virtual bool GetCountryEntry(int32_t index, char* name, int32_t nameSize, char* languages,
                               int32_t languagesSize, int32_t* type, int32_t* codePage) = 0;
  virtual bool IsCombinable(const char* first, const char* second) = 0;  // 11
};

// A region of the result data that an element list covers. The context object
// hands out the child parser of the list.
struct ResultRegion {
  int32_t reserved;
  int32_t start;
  int32_t end;
  IObject* context;  // not referenced; lives as long as the parser that gave it
};

// Hands out the child parsers of the result's levels.
struct IResultContext : IObject {
  virtual void Reserved9() {}
  virtual void Reserved10() {}
  virtual void Reserved11() {}
  virtual void Reserved12() {}
  virtual void Reserved13() {}
  virtual void Reserved14() {}
  virtual void Reserved15() {}
  virtual void Reserved16() {}
  virtual void Reserved17() {}
  virtual void Reserved18() {}
  virtual void Reserved19() {}
  virtual void Reserved20() {}
  virtual void Reserved21() {}
  virtual void Reserved22() {}
  virtual void Reserved23() {}
  virtual void Reserved24() {}
  virtual void Reserved25() {}
  virtual void Reserved26() {}
  virtual void Reserved27() {}
  virtual void Reserved28() {}
  virtual void Reserved29() {}
  virtual void Reserved30() {}
  virtual bool GetBlockParser(IObject** parser) = 0;  // 31
  virtual void Reserved32() {}
  virtual bool GetLineParser(IObject** parser) = 0;         // 33
  virtual bool GetWordParser(IObject** parser) = 0;         // 34
  virtual bool GetCharacterParser(IObject** parser) = 0;    // 35
  virtual bool GetAlternativeParser(IObject** parser) = 0;  // 36
};

// A parser of one level of a result document. Step reads the element at
// `position` and answers how many units it used (0 or less: no element there);
// the other slots then answer for that element. Which slots a level answers:
//   document  22 orientation, 29 set result, 30 blocks
//   block     23 skip, 31 lines
//   line      25 words
//   word      15 kind, 21 characters
//   character 14 box, 16 confidence, 17 rejected, 18 code, 19 alternatives
//   alternative 15 confidence, 16 code (through IAlternativeParser)
struct IResultParser : IObject {
  virtual void Reserved9() {}
  virtual void Reserved10() {}
  virtual void Reserved11() {}
  virtual void Reserved12() {}
  virtual int32_t Step(int32_t position, int32_t remaining) = 0;  // 13
  virtual bool GetBox(int32_t* sixValues) = 0;                    // 14: x, y, dx1, dy1, dx2, dy2
  virtual int32_t GetKind() = 0;                                  // 15
  virtual int32_t GetConfidence() = 0;                            // 16: 0 to 255
  virtual uint8_t IsRejected() = 0;                               // 17
  virtual int32_t GetCode() = 0;                                  // 18: 16-bit character code
  virtual bool GetAlternatives(IObject* context, ResultRegion* region) = 0;  // 19
  virtual void Reserved20() {}
  virtual bool GetCharacters(IObject* context, ResultRegion* region) = 0;  // 21
  virtual int32_t GetOrientation() = 0;                                    // 22: degrees
  virtual int32_t GetSkip() = 0;                                           // 23
  virtual void Reserved24() {}
  virtual bool GetWords(IObject* context, ResultRegion* region) = 0;  // 25
  virtual void Reserved26() {}
  virtual void Reserved27() {}
  virtual void Reserved28() {}
  virtual bool SetResult(IObject* result) = 0;                        // 29
  virtual bool GetBlocks(IObject* self, ResultRegion* region) = 0;    // 30
  virtual bool GetLines(IObject* self, ResultRegion* region) = 0;     // 31
};

// The alternatives' parser answers its two values in slots of its own.
struct IAlternativeParser : IObject {
  virtual void Reserved9() {}
  virtual void Reserved10() {}
  virtual void Reserved11() {}
  virtual void Reserved12() {}
  virtual int32_t Step(int32_t position, int32_t remaining) = 0;  // 13
  virtual void Reserved14() {}
  virtual int32_t GetAlternativeConfidence() = 0;  // 15: 0 to 255
  virtual int32_t GetAlternativeCode() = 0;        // 16: 16-bit character code
};

// The image information given to ImgDataSetInfo.
struct ImgInfo {
  int32_t width;
  int32_t height;
  int32_t bitsPerPixel;
  int32_t xResolution;
  int32_t yResolution;
};
static_assert(sizeof(ImgInfo) == 20, "five 32-bit integers");

// The pixel record of an image's data (ImgDataGetRamDirect). The client
// writes the flags and the colour type and reads the row length and the
// buffer; the rest is the engine's.
struct ImgRamRecord {
  int32_t size;          // 0: size of the record in bytes
  int32_t flags;         // 4: 0x80 for a bilevel image
  int32_t width;         // 8
  int32_t height;        // 12
  int32_t bytesPerRow;   // 16
  int32_t bitsPerPixel;  // 20
  uint8_t* pixels;       // 24: height rows of bytesPerRow bytes
  int32_t xResolution;   // 32
  int32_t colorType;     // 36: 0 bilevel, 1 grey, 2 colour
  int32_t yResolution;   // 40
  int32_t references;    // 44: references given out by ImgDataGetRamDirect
};
static_assert(offsetof(ImgRamRecord, flags) == 4);
static_assert(offsetof(ImgRamRecord, bytesPerRow) == 16);
static_assert(offsetof(ImgRamRecord, pixels) == 24);
static_assert(offsetof(ImgRamRecord, colorType) == 36);

// The opaque image data handle of "img.dll".
struct ImgData;

// Signatures of the exported entry points, in the order of the client's table.
using ImgDataCreateFn = ImgData* (*)();
using ImgDataUnlinkFn = int32_t (*)(ImgData* data, void* unused1, void* unused2);
using ImgDataLinkFn = int32_t (*)(ImgData* data, void* unused1, void* unused2);
using ImgRamUnlinkFn = int32_t (*)(ImgRamRecord* record);
using ImgDataGetRamDirectFn = ImgRamRecord* (*)(ImgData* data);
using ImgDataSetInfoFn = int32_t (*)(ImgData* data, const ImgInfo* info);
using ImageWorkItemLoadFn = bool (*)(int32_t kind, const char* path, IObject** workItem);
using ImageWorkItemInitFn = bool (*)(int32_t kind, ImgData* data, IObject** workItem);
using StdApiRaiseErrorFn = void (*)(IObject* message);
using StdApiLoadLibraryFn = bool (*)(const char* name);
using StdApiMethodBeginFn = void (*)(const char* name, IObject* object);
using StdApiMethodEndFn = void (*)(const char* name, IObject* object);
using StdApiGetImageFn = bool (*)(IObject* object, IObject** image);
using StdApiLoadFromFileFn = bool (*)(const char* path, IObject** object);
using StdApiMakeRelativeFn = bool (*)(const char* path, IObject** text);
using StdApiMakeAbsoluteFn = bool (*)(const char* path, IObject** text);
using StdApiCreateCopyFn = bool (*)(IObject* object, IObject** copy);
using StdApiGetClassFactoryByNameFn = bool (*)(const char* name, IClassFactory** factory);
using StdApiSaveToFileFn = bool (*)(IObject* object, const char* path);
using StdApiSaveToStreamFn = bool (*)(IObject* object, IByteStream* stream);
using StdApiListClassFactoriesFn = bool (*)(IObject** list, int32_t flags);
using StdApiRegisterErrorHandlerFn = bool (*)(IErrorHandler* handler);
using StdApiUnregisterErrorHandlerFn = bool (*)(IErrorHandler* handler);
using StdApiRegisterProgressHandlerFn = bool (*)(void* handler);
using StdApiUnregisterProgressHandlerFn = bool (*)(void* handler);
using StdApiCreateAnsiStringFn = bool (*)(IObject** text);
using StdApiLoadFromMemoryFn = bool (*)(const char* text, int32_t length, IObject** object);
using StdApiCreateErrorInfoFn = bool (*)(int32_t category, IObject* source, int32_t id,
                                         const char* text, IObject** message);
using StdApiAbortFn = void (*)();
using StdApiSetLibraryPathFn = bool (*)(const char* path, bool flag);
using StdApiGetLibraryPathFn = const char* (*)();
using StdApiGetParameterFn = bool (*)(const char* name, IObject** value);
using StdApiSetParameterFn = bool (*)(const char* name, const char* value, int32_t flags);

}  // namespace stdapi
