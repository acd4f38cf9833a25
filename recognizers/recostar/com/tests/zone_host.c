/* A plain C host of the CvnRecoStar2 COM server, as a C or script host on
 * Windows would drive it: it registers the library with tarnregsvr, creates
 * each of the four classes by ProgID and reads its class name through
 * IDispatch, creates the zone profile by ProgID, sets properties by name through
 * GetIDsOfNames and Invoke, creates the recognizer with CreateRecognizer
 * and reads a zone through the vtables; last it unregisters the library and
 * finds the ProgIDs gone. Its interface declarations are its
 * own (a C client has no C++ classes): a pointer to a vtable of function
 * pointers in COM slot order, `this` first.
 *
 * zone_host TARNREGSVR LIBRARY REGISTRY_FILE WORK_FOLDER
 * exits 0 when the zone reads "42", non-zero otherwise. */
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

typedef int32_t HRESULT;
typedef uint16_t OLECHAR;
typedef OLECHAR* BSTR;
typedef int32_t DISPID;
typedef struct {
  uint32_t Data1;
  uint16_t Data2, Data3;
  uint8_t Data4[8];
} GUID;
typedef struct {
  uint16_t vt, r1, r2, r3;
  union {
    int32_t lVal;
    int16_t boolVal;
    double dblVal;
    BSTR bstrVal;
    void* pdispVal;
    struct {
      void* a;
      void* b;
    } record;
  } u;
} VARIANT;
typedef struct {
  VARIANT* rgvarg;
  DISPID* rgdispidNamedArgs;
  uint32_t cArgs, cNamedArgs;
} DISPPARAMS;

/* The slots used: IUnknown 0-2, IDispatch 3-6, then each interface's own. */
typedef void (*Slot)(void);
typedef struct Object {
  Slot* vtbl;
} Object;
typedef HRESULT (*Release_t)(Object*);
typedef HRESULT (*QueryInterface_t)(Object*, const GUID*, void**);
typedef HRESULT (*GetIDsOfNames_t)(Object*, const GUID*, OLECHAR**, uint32_t, uint32_t, DISPID*);
typedef HRESULT (*Invoke_t)(Object*, DISPID, const GUID*, uint32_t, uint16_t, DISPPARAMS*, VARIANT*, void*,
                            uint32_t*);
/* ICvnZoneRecogProfile: 7-18 ICvnRecogProfile, 19 CreateRecognizer. */
typedef HRESULT (*CreateRecognizer_t)(Object*, Object**);
/* ICvnZoneRecognizer: 7-11 names, Init, Deinit; 12 Recognize. */
typedef HRESULT (*Recognize_t)(Object*, Object*, Object*, int32_t, int32_t, int32_t, int32_t, BSTR*, double*,
                               Object*);

#define CALL(object, slot, type) ((type)((object)->vtbl[slot]))

/* The platform's C functions. */
HRESULT CLSIDFromProgID(const OLECHAR* progid, GUID* clsid);
HRESULT CoCreateInstance(const GUID* clsid, Object* outer, uint32_t contexts, const GUID* iid, void** object);
BSTR SysAllocString(const OLECHAR* text);
void SysFreeString(BSTR text);
uint32_t SysStringLen(BSTR text);
HRESULT VariantClear(VARIANT* value);

/* The host's document library hands out the page image. */
Object* zone_host_image(const char* work_folder);

static const GUID IID_NULL_ = {0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}};
static const GUID IID_IDispatch_ = {0x00020400, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
static const GUID IID_ICvnZoneRecogProfileRecoStar = {
    0x4A5137C1, 0x7637, 0x491E, {0xB1, 0x9C, 0x6E, 0x13, 0x2F, 0x33, 0xDD, 0x41}};

static void Widen(const char* text, OLECHAR* out) {
  while ((*out++ = (OLECHAR)(unsigned char)*text++) != 0) {
  }
}

static DISPID IdOf(Object* object, const char* name) {
  OLECHAR wide[64];
  OLECHAR* names[1] = {wide};
  DISPID id = -1;
  Widen(name, wide);
  if (CALL(object, 5, GetIDsOfNames_t)(object, &IID_NULL_, names, 1, 0, &id) != 0) return -1;
  return id;
}

static HRESULT Put(Object* object, const char* name, VARIANT* value) {
  DISPID put = -3; /* DISPID_PROPERTYPUT */
  DISPPARAMS params = {value, &put, 1, 1};
  return CALL(object, 6, Invoke_t)(object, IdOf(object, name), &IID_NULL_, 0, 4, &params, NULL, NULL, NULL);
}

static HRESULT Get(Object* object, const char* name, VARIANT* value) {
  DISPPARAMS none = {NULL, NULL, 0, 0};
  return CALL(object, 6, Invoke_t)(object, IdOf(object, name), &IID_NULL_, 0, 2, &none, value, NULL, NULL);
}

/* Creates the class by ProgID as IDispatch and compares its class name. */
static int ClassAnswers(const char* name, const char* classname) {
  OLECHAR progid[64];
  OLECHAR expected[64];
  GUID clsid;
  Object* object = NULL;
  VARIANT value;
  int ok;
  Widen(name, progid);
  Widen(classname, expected);
  if (CLSIDFromProgID(progid, &clsid) != 0) return 0;
  if (CoCreateInstance(&clsid, NULL, 1, &IID_IDispatch_, (void**)&object) != 0) return 0;
  memset(&value, 0, sizeof value);
  ok = Get(object, "Classname", &value) == 0 && value.vt == 8 &&
       memcmp(value.u.bstrVal, expected, (strlen(classname) + 1) * sizeof(OLECHAR)) == 0;
  VariantClear(&value);
  CALL(object, 2, Release_t)(object);
  printf("%s: %s\n", name, ok ? "created, class name read" : "failed");
  return ok;
}

int main(int argc, char** argv) {
  char command[4096];
  GUID clsid;
  OLECHAR progid[64];
  Object* profile = NULL;
  Object* recognizer = NULL;
  Object* image;
  VARIANT value;
  BSTR text = NULL;
  double confidence = -1;
  HRESULT result;
  int ok;
  if (argc != 5) return 2;
  setenv("TARN_REGISTRY_FILE", argv[3], 1);
  snprintf(command, sizeof command, "'%s' '%s'", argv[1], argv[2]);
  if (system(command) != 0) return 3;

  if (!ClassAnswers("CvnRecoStar.CvnPageRecognizerRecoStar", "RECOG_PAGE_OCR_RECOSTAR") ||
      !ClassAnswers("CvnRecoStar.CvnPageRecogProfileRecoStar", "RECOG_PAGE_OCR_RECOSTAR") ||
      !ClassAnswers("CvnRecoStar.CvnZoneRecognizerRecoStar", "RECOG_ZONE_OCR_RECOSTAR") ||
      !ClassAnswers("CvnRecoStar.CvnZoneRecogProfileRecoStar", "RECOG_ZONE_OCR_RECOSTAR"))
    return 12;

  Widen("CvnRecoStar.CvnZoneRecogProfileRecoStar", progid);
  if (CLSIDFromProgID(progid, &clsid) != 0) return 4;
  if (CoCreateInstance(&clsid, NULL, 1, &IID_ICvnZoneRecogProfileRecoStar, (void**)&profile) != 0) return 5;

  /* Properties by name, as a script host sets them. */
  memset(&value, 0, sizeof value);
  value.vt = 8; /* VT_BSTR */
  value.u.bstrVal = SysAllocString((const OLECHAR*)u"");
  result = Put(profile, "ipp", &value);
  VariantClear(&value);
  if (result != 0) return 6;
  memset(&value, 0, sizeof value);
  value.vt = 11; /* VT_BOOL */
  value.u.boolVal = -1;
  if (Put(profile, "CorrectSplitNumbers", &value) != 0) return 7;
  memset(&value, 0, sizeof value);
  if (Get(profile, "correctsplitnumbers", &value) != 0 || value.vt != 11 || value.u.boolVal != -1) return 8;

  if (CALL(profile, 19, CreateRecognizer_t)(profile, &recognizer) != 0 || recognizer == NULL) return 9;
  image = zone_host_image(argv[4]);
  if (image == NULL) return 10;
  result = CALL(recognizer, 12, Recognize_t)(recognizer, image, profile, 100, 200, 50, 40, &text, &confidence, NULL);
  ok = result == 0 && text != NULL && SysStringLen(text) == 2 && text[0] == '4' && text[1] == '2';
  printf("Recognize: 0x%08X, %u characters, confidence %.3f\n", (unsigned int)result,
         text != NULL ? SysStringLen(text) : 0u, confidence);
  SysFreeString(text);
  CALL(image, 2, Release_t)(image);
  CALL(recognizer, 2, Release_t)(recognizer);
  CALL(profile, 2, Release_t)(profile);
  if (!ok) return 11;

  snprintf(command, sizeof command, "'%s' -u '%s'", argv[1], argv[2]);
  if (system(command) != 0) return 13;
  if (CLSIDFromProgID(progid, &clsid) == 0) return 14;
  return 0;
}
