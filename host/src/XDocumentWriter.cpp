// Writes a document as XML: one element per object, its values as
// attributes, in the form the objects' own readers take back. The text lines
// are not written; a representation that had them is marked and analysed
// again when it is read. Words of fields, alternatives and sub-fields are
// written as "WordRef" elements that name the word's representation, page
// and position on the page (found through a table of every page word, built
// once per document: O(words) to build, O(log words) per reference); a word
// that is on no page is written whole as a "Word". The images of a
// representation carry their pixels as a TIFF file in Base64 (bitonal
// images CCITT G4, the others LZW, so that they come back unchanged).
#include <map>
#include <string>

#include "internal/Raster.h"
#include "internal/XDocParts.h"
#include "internal/XDocXml.h"
#include "tarn/platform/Base64.h"
#include "tarn/CDocPage.h"
#include "tarn/CDocSourceFile.h"
#include "tarn/CDocument.h"
#include "tarn/Image.h"
#include "tarn/XDocAnchorZone.h"
#include "tarn/XDocBox.h"
#include "tarn/XDocChars.h"
#include "tarn/XDocField.h"
#include "tarn/XDocFieldAlternative.h"
#include "tarn/XDocFieldStateLog.h"
#include "tarn/XDocImage.h"
#include "tarn/XDocKeyword.h"
#include "tarn/XDocPage.h"
#include "tarn/XDocRepresentation.h"
#include "tarn/XDocSubField.h"
#include "tarn/XDocTable.h"
#include "tarn/XDocWord.h"
#include "tarn/XDocZone.h"
#include "tarn/XDocument.h"
#include "tarn/XmlOutStream.h"

namespace Tarn::detail {
namespace {

using Out = TarnXmlOutStream;

// An element that carries one value.
void WriteTextElement(Out& out, const char* element, const char* attribute, const std::wstring& text) {
  // The value goes in as an attribute, not as text between the tags, so a list of strings becomes
  // a run of sibling elements whose order is the order of the list. The same name has to be passed
  // to CreateNode and CloseNode.
  out.CreateNode(element);
  PutText(out, attribute, text);
  out.CloseNode(element);
}

// Numeric twin of WriteTextElement, used by WriteTable for its lists of line numbers.
void WriteLongElement(Out& out, const char* element, const char* attribute, int32_t value) {
  out.CreateNode(element);
  PutLong(out, attribute, value);
  out.CloseNode(element);
}

// Where each page word of the document lives.
using WordPlaces = std::map<const XDocWord*, WordPlace>;

// The key is the word's address, so a word is recognised by identity and not by its text or
// position. The table owns nothing and holds good only while the document keeps its words, which
// is why it is built and used within a single WriteDocument call.
WordPlaces CollectWordPlaces(const XDocument& d) {
  WordPlaces places;
  // The three numbers are the loop counters, all from zero, not the indexes the word itself
  // reports. The third word on the second page of the first representation gets {0, 1, 2}.
  for (unsigned int r = 0; r < d.GetRepresentationCount(); ++r) {
    const XDocRepresentation& rep = *d.GetRepresentation(r);
    for (unsigned int p = 0; p < rep.GetPageCount(); ++p) {
      const XDocPage& page = *rep.GetPage(p);
      // emplace leaves an existing entry alone, so if the same word object turned up on two pages,
      // its first place in loop order would be the one that references name.
      for (unsigned int w = 0; w < page.GetWordCount(); ++w)
        places.emplace(page.GetWord(w), WordPlace{int32_t(r), int32_t(p), int32_t(w)});
    }
  }
  // An empty table is a valid result, as for a document without representations. WriteWordList
  // then finds nothing and writes each word whole.
  return places;
}

// Serves two callers: WriteRepresentation for the words of a page, and WriteWordList for a word
// that is on no page. Both get the same attributes, and only the enclosing element tells them
// apart.
void WriteWord(Out& out, const XDocWord& w) {
  out.CreateNode("Word");
  PutLong(out, "Left", w.GetLeft());
  PutLong(out, "Top", w.GetTop());
  PutLong(out, "Width", w.GetWidth());
  PutLong(out, "Height", w.GetHeight());
  PutDouble(out, "Conf", w.GetConf());
  PutLong(out, "PageIndex", w.GetPageIndex());
  PutLong(out, "TextLineIndex", w.GetTextLineIndex());
  PutLong(out, "BlockIndex", w.GetBlockIndex());
  PutLong(out, "IndexInBlock", w.GetIndexInBlock());
  PutLong(out, "IndexInTextLine", w.GetIndexInTextLine());
  // These indexes are stored as the word reports them. A WordRef does not use them; it counts the
  // position of the word within its page instead.
  PutLong(out, "IndexOnDocument", w.GetIndexOnDocument());
  PutLong(out, "IndexOnPage", w.GetIndexOnPage());
  PutLong(out, "Flags", w.GetWordFlags());
  // The tag is the one value here that goes through the unsigned writer; the other whole numbers
  // are signed.
  PutULong(out, "Tag", w.GetTag());
  PutText(out, "Text", w.GetText());
  PutText(out, "StringTag", w.GetStringTag());
  PutLong(out, "LongTag", w.GetLongTag());
  PutBool(out, "RightToLeft", w.GetRightToLeft());
  out.CloseNode("Word");
}

// The words of a field, alternative or sub-field, in their order.
template <class Owner>
void WriteWordList(Out& out, const Owner& owner, const WordPlaces& places) {
  // References and whole words are mixed in one pass instead of being written in two groups,
  // because the order of the elements is the only record of the order of the words.
  for (unsigned int i = 0; i < owner.GetWordCount(); ++i) {
    const XDocWord* w = owner.GetWord(i);
    // The lookup compares addresses. A copy of a page word, even with equal text and coordinates,
    // is not found and is written whole.
    auto found = places.find(w);
    if (found == places.end()) {
      WriteWord(out, *w);
      continue;
    }
    // For a word stored under {0, 1, 2} the reference names Rep 0, Page 1, Index 2. None of the
    // word's own values are repeated, so they stand once in the output, on the page.
    out.CreateNode("WordRef");
    PutLong(out, "Rep", found->second.representation);
    PutLong(out, "Page", found->second.page);
    PutLong(out, "Index", found->second.index);
    out.CloseNode("WordRef");
  }
}

// A missing list and an empty one both leave no element at all, so the output does not tell them
// apart.
void WriteChars(Out& out, XDocChars* chars) {
  if (!chars || chars->GetCount() == 0) return;
  // The character list writes itself into the same stream under the given name. The owner's
  // element is still open at this point, so the list ends up inside it.
  chars->Save(&out, "Chars");
}

// Keywords are written whole for each owner. WordID goes out as a plain number and is not turned
// into a WordRef, so the table of word places is not needed here.
void WriteKeyword(Out& out, const XDocKeyword& k) {
  out.CreateNode("Keyword");
  PutLong(out, "WordID", k.GetWordID());
  PutDouble(out, "Confidence", k.GetConfidence());
  PutText(out, "Text", k.GetText());
  PutLong(out, "Left", k.GetLeft());
  PutLong(out, "Top", k.GetTop());
  PutLong(out, "Width", k.GetWidth());
  PutLong(out, "Height", k.GetHeight());
  PutLong(out, "PageNr", k.GetPageNr());
  PutLong(out, "ID1", k.GetID1());
  PutLong(out, "ID2", k.GetID2());
  out.CloseNode("Keyword");
}

// As with the characters, a null list and an empty list look the same in the output. Logs are
// written in list order, directly inside the owner's element and without a wrapper around them.
void WriteStateLogs(Out& out, XDocFieldStateLogs* logs) {
  if (!logs) return;
  for (unsigned int i = 0; i < logs->GetCount(); ++i) {
    // The count is unsigned but GetItem is given a signed index, hence the conversion.
    const XDocFieldStateLog& l = *logs->GetItem(int32_t(i));
    out.CreateNode("StateLog");
    PutText(out, "Name", l.GetName());
    PutText(out, "InfoText", l.GetInfoText());
    PutText(out, "ErrorDescription", l.GetErrorDescription());
    PutDouble(out, "Confidence", l.GetConfidence());
    PutBool(out, "Valid", l.GetValid());
    PutBool(out, "ExtractionConfident", l.GetExtractionConfident());
    PutBool(out, "ForcedValid", l.GetForcedValid());
    out.CloseNode("StateLog");
  }
}

// Called for the sub-fields of a field as well as for those of an alternative. The place table is
// only passed through, to reach WriteWordList.
void WriteSubField(Out& out, const XDocSubField& s, const WordPlaces& places) {
  out.CreateNode("SubField");
  PutLong(out, "RepIndex", s.GetRepIndex());
  PutDouble(out, "Confidence", s.GetConfidence());
  PutLong(out, "Left", s.GetLeft());
  PutLong(out, "Top", s.GetTop());
  PutLong(out, "Width", s.GetWidth());
  PutLong(out, "Height", s.GetHeight());
  PutLong(out, "PageNr", s.GetPageNr());
  PutLong(out, "LongTag", s.GetLongTag());
  PutText(out, "StringTag", s.GetStringTag());
  PutText(out, "Name", s.GetName());
  PutText(out, "Text", s.GetText());
  PutLong(out, "Index", s.GetIndex());
  PutLong(out, "TabIndex", s.GetTabIndex());
  PutLong(out, "KeywordState", s.GetKeywordState());
  PutBool(out, "ExtractionConfident", s.GetExtractionConfident());
  PutBool(out, "NeedsTraining", s.GetNeedsTraining());
  PutBool(out, "SuppressTraining", s.GetSuppressTraining());
  PutBool(out, "IsPlaceholder", s.GetIsPlaceholder());
  PutLong(out, "MaxGapRight", s.GetMaxGapRight());
  PutLong(out, "MaxGapLeft", s.GetMaxGapLeft());
  // Attributes belong to the opening tag, so they all come before the first child element. The
  // functions in this file keep that order, and a new attribute has to be added above this point.
  WriteWordList(out, s, places);
  for (unsigned int i = 0; i < s.GetKeywordCount(); ++i) WriteKeyword(out, *s.GetKeyword(i));
  WriteChars(out, s.GetChars());
  WriteStateLogs(out, s.GetStateLogs());
  out.CloseNode("SubField");
}

// A cell has attributes only: its text is stored as a string, with no words, keywords or
// characters beneath it.
void WriteCell(Out& out, XDocTableCell& c) {
  out.CreateNode("Cell");
  PutLong(out, "Left", c.GetLeft());
  PutLong(out, "Top", c.GetTop());
  PutLong(out, "Width", c.GetWidth());
  PutLong(out, "Height", c.GetHeight());
  PutLong(out, "PageNr", c.GetPageNr());
  PutLong(out, "TextLineIndexStart", c.GetTextLineIndexStart());
  PutLong(out, "TextLineIndexEnd", c.GetTextLineIndexEnd());
  PutText(out, "Text", c.GetText());
  PutText(out, "ErrorDescription", c.GetErrorDescription());
  PutLong(out, "LongTag", c.GetLongTag());
  PutDouble(out, "DoubleTag", c.GetDoubleTag());
  PutText(out, "StringTag", c.GetStringTag());
  PutDouble(out, "DoubleValue", c.GetDoubleValue());
  // The date is written as a number, in the same way as DoubleValue, and not as formatted date
  // text.
  PutDouble(out, "DateValue", c.GetDateValue());
  PutBool(out, "Valid", c.GetValid());
  PutBool(out, "Modified", c.GetModified());
  PutBool(out, "ExtractionConfident", c.GetExtractionConfident());
  PutBool(out, "DoubleFormatted", c.GetDoubleFormatted());
  PutBool(out, "DateFormatted", c.GetDateFormatted());
  PutBool(out, "FormattingFailed", c.GetFormattingFailed());
  PutBool(out, "ForcedValid", c.GetForcedValid());
  PutText(out, "ForcedValidDescription", c.GetForcedValidDescription());
  PutLong(out, "GCID", c.GetGCID());
  out.CloseNode("Cell");
}

// The table's own attributes come first, then its columns and line numbers as one-value elements,
// then the rows with their cells nested inside.
void WriteTable(Out& out, const XDocTable& t) {
  out.CreateNode("Table");
  PutLong(out, "StartPage", t.GetStartPage());
  PutLong(out, "EndPage", t.GetEndPage());
  PutLong(out, "Tag", t.GetTag());
  PutBool(out, "Valid", t.GetValid());
  PutText(out, "ErrorDescription", t.GetErrorDescription());
  PutText(out, "DebugInfo", t.GetDebugInfo());
  PutText(out, "ExtractionInfo", t.GetExtractionInfo());
  // Only the name of a column is stored, so columns are identified by their order, and a column
  // with an empty name still needs its element to keep the later ones in place.
  for (unsigned int i = 0; i < t.GetColumnCount(); ++i) WriteTextElement(out, "Column", "Name", t.GetColumnName(i));
  for (unsigned int i = 0; i < t.GetHeaderLineCount(); ++i)
    WriteLongElement(out, "HeaderLine", "Line", t.GetHeaderLine(i));
  for (int32_t line : t.GetEndOfTableLines()) WriteLongElement(out, "EndOfTableLine", "Line", line);
  // Rows are written in order and none is skipped, invalid ones included; their state travels in
  // Valid and ErrorDescription.
  for (unsigned int r = 0; r < t.GetRowCount(); ++r) {
    const XDocTableRow& row = *t.GetRow(r);
    out.CreateNode("Row");
    PutLong(out, "TextLineIndexStart", row.GetTextLineIndexStart());
    PutLong(out, "TextLineIndexEnd", row.GetTextLineIndexEnd());
    PutLong(out, "StartPage", row.GetStartPage());
    PutLong(out, "EndPage", row.GetEndPage());
    PutBool(out, "Valid", row.GetValid());
    PutText(out, "ErrorDescription", row.GetErrorDescription());
    PutLong(out, "Tag", row.GetTag());
    for (unsigned int i = 0; i < row.GetValidationRuleCount(); ++i)
      WriteTextElement(out, "ValidationRule", "Text", row.GetValidationRule(i));
    // The cells follow the row's validation rules and keep their order within the row.
    for (unsigned int c = 0; c < row.GetCellCount(); ++c) WriteCell(out, *row.GetCell(c));
    out.CloseNode("Row");
  }
  out.CloseNode("Table");
}

// The deepest level of nesting starts here: an alternative can hold sub-fields with their own
// words, keywords, characters and logs, and a table besides.
void WriteAlternative(Out& out, XDocFieldAlternative& a, const WordPlaces& places) {
  out.CreateNode("Alternative");
  PutLong(out, "RepIndex", a.GetRepIndex());
  PutDouble(out, "Confidence", a.GetConfidence());
  PutDouble(out, "DoubleTag", a.GetDoubleTag());
  PutLong(out, "Left", a.GetLeft());
  PutLong(out, "Top", a.GetTop());
  PutLong(out, "Width", a.GetWidth());
  PutLong(out, "Height", a.GetHeight());
  PutLong(out, "PageNr", a.GetPageNr());
  PutLong(out, "LongTag", a.GetLongTag());
  PutText(out, "StringTag", a.GetStringTag());
  PutText(out, "ErrorMessage", a.GetErrorMessage());
  PutText(out, "Text", a.GetText());
  PutLong(out, "KeywordState", a.GetKeywordState());
  PutText(out, "WinningKBName", a.GetWinningKBName());
  PutText(out, "TrainingDocFilename", a.GetTrainingDocFilename());
  PutLong(out, "KBDocIndex", a.GetKBDocIndex());
  PutLong(out, "Source", a.GetSource());
  PutBool(out, "ConfidenceIsSet", a.GetConfidenceIsSet());
  // The words of a sub-field go inside the SubField element, so they do not mix with the
  // alternative's own words, which are written next as direct children.
  for (unsigned int i = 0; i < a.GetSubFieldCount(); ++i) WriteSubField(out, *a.GetSubField(i), places);
  WriteWordList(out, a, places);
  for (unsigned int i = 0; i < a.GetKeywordCount(); ++i) WriteKeyword(out, *a.GetKeyword(i));
  WriteChars(out, a.GetChars());
  WriteStateLogs(out, a.GetStateLogs());
  // HasTable is asked first, so GetTable is dereferenced only when there is a table. An
  // alternative without one gets no Table element, which differs from a table with no rows.
  if (a.HasTable()) WriteTable(out, *a.GetTable());
  out.CloseNode("Alternative");
}

// Fields and locators are the same type and share this function; the element name passed in,
// "Field" or "Locator", is what separates them in the output. It is used again for the closing
// call.
void WriteField(Out& out, XDocField& f, const char* element, const WordPlaces& places) {
  out.CreateNode(element);
  PutText(out, "Name", f.GetName());
  PutLong(out, "RepIndex", f.GetRepIndex());
  PutLong(out, "AlternativeIndex", f.GetAlternativeIndex());
  PutDouble(out, "Confidence", f.GetConfidence());
  PutDouble(out, "DoubleValue", f.GetDoubleValue());
  PutDouble(out, "DateValue", f.GetDateValue());
  PutLong(out, "Left", f.GetLeft());
  PutLong(out, "Top", f.GetTop());
  PutLong(out, "Width", f.GetWidth());
  PutLong(out, "Height", f.GetHeight());
  PutLong(out, "PageNr", f.GetPageNr());
  PutLong(out, "LongTag", f.GetLongTag());
  PutText(out, "StringTag", f.GetStringTag());
  PutText(out, "Text", f.GetText());
  // The current, original and validated texts are stored separately even when they are equal, so a
  // later change to one does not lose the others.
  PutText(out, "OriginalText", f.GetOriginalText());
  PutText(out, "ValidatedText", f.GetValidatedText());
  PutText(out, "ErrorDescription", f.GetErrorDescription());
  PutText(out, "LocatorType", f.GetLocatorType());
  PutLong(out, "TabIndex", f.GetTabIndex());
  PutLong(out, "FieldType", f.GetFieldType());
  PutLong(out, "KeywordState", f.GetKeywordState());
  PutBool(out, "Valid", f.GetValid());
  PutBool(out, "Verified", f.GetVerified());
  PutBool(out, "OriginalValid", f.GetOriginalValid());
  PutBool(out, "OriginalVerified", f.GetOriginalVerified());
  PutBool(out, "Modified", f.GetModified());
  PutBool(out, "ExtractionConfident", f.GetExtractionConfident());
  PutBool(out, "DoubleFormatted", f.GetDoubleFormatted());
  PutBool(out, "DateFormatted", f.GetDateFormatted());
  PutBool(out, "FormattingFailed", f.GetFormattingFailed());
  PutBool(out, "Preserve", f.GetPreserve());
  PutBool(out, "ForcedValid", f.GetForcedValid());
  PutText(out, "ForcedValidDescription", f.GetForcedValidDescription());
  PutBool(out, "ForceCapital", f.GetForceCapital());
  PutBool(out, "UseForStatistics", f.GetUseForStatistics());
  PutBool(out, "ShowInCorrection", f.GetShowInCorrection());
  PutBool(out, "ForcedInCorrection", f.GetForcedInCorrection());
  PutBool(out, "NeedsTraining", f.GetNeedsTraining());
  PutBool(out, "SuppressTraining", f.GetSuppressTraining());
  // Alternatives are written in list order with no filter, so a position in the list is also the
  // position among the Alternative elements. Dropping or sorting some here would shift the later
  // ones.
  for (unsigned int i = 0; i < f.GetAlternativeCount(); ++i) WriteAlternative(out, *f.GetAlternative(i), places);
  for (unsigned int i = 0; i < f.GetSubFieldCount(); ++i) WriteSubField(out, *f.GetSubField(i), places);
  // These are the field's own words. Those of its alternatives and sub-fields have already been
  // written inside their own elements.
  WriteWordList(out, f, places);
  for (unsigned int i = 0; i < f.GetKeywordCount(); ++i) WriteKeyword(out, *f.GetKeyword(i));
  out.CloseNode(element);
}

// The zone's rectangle and the anchor's position, size and shift are kept as separate values, none
// of them computed from the others here.
void WriteAnchorZone(Out& out, XDocAnchorZone& z) {
  out.CreateNode("AnchorZone");
  PutText(out, "Name", z.GetName());
  PutLong(out, "Page", z.GetPage());
  PutLong(out, "Left", z.GetLeft());
  PutLong(out, "Top", z.GetTop());
  PutLong(out, "Width", z.GetWidth());
  PutLong(out, "Height", z.GetHeight());
  PutLong(out, "AnchorXPos", z.GetAnchorXPos());
  PutLong(out, "AnchorYPos", z.GetAnchorYPos());
  PutLong(out, "AnchorWidth", z.GetAnchorWidth());
  PutLong(out, "AnchorHeight", z.GetAnchorHeight());
  PutLong(out, "AnchorXShift", z.GetAnchorXShift());
  PutLong(out, "AnchorYShift", z.GetAnchorYShift());
  PutDouble(out, "AnchorConfidence", z.GetAnchorConfidence());
  PutLong(out, "AnchorType", z.GetAnchorType());
  // A zone that failed is written like any other; this flag is what records the failure.
  PutBool(out, "Failed", z.GetFailed());
  PutDouble(out, "Threshold", z.GetThreshold());
  out.CloseNode("AnchorZone");
}

// Unlike a field, a box refers to its words by number, so it needs no place table.
void WriteBox(Out& out, const XDocBox& b) {
  out.CreateNode("Box");
  PutLong(out, "Left", b.GetLeft());
  PutLong(out, "Top", b.GetTop());
  PutLong(out, "Width", b.GetWidth());
  PutLong(out, "Height", b.GetHeight());
  PutLong(out, "StartLine", b.GetStartLine());
  PutLong(out, "EndLine", b.GetEndLine());
  PutLong(out, "PageIndex", b.GetPageIndex());
  PutLong(out, "IndexOnDocument", b.GetIndexOnDocument());
  PutLong(out, "LongTag", b.GetLongTag());
  PutLong(out, "Type", b.GetType());
  PutText(out, "Text", b.GetText());
  PutDouble(out, "Confidence", b.GetConfidence());
  PutLong(out, "Version", b.GetVersion());
  // The numbers are joined with single spaces into one attribute: 4, 5 and 9 become "4 5 9". A box
  // without words passes an empty string.
  std::wstring ids;
  for (unsigned int i = 0; i < b.GetWordIDCount(); ++i) {
    // The separator is put before each number except the first, so there is no leading or trailing
    // space.
    if (i) ids += L' ';
    ids += std::to_wstring(b.GetWordID(i));
  }
  PutText(out, "WordIDs", ids);
  out.CloseNode("Box");
}

// The O and R rectangles and the four P points are written whether or not there are pixels; only
// the Data attribute depends on them.
void WriteImage(Out& out, XDocImage& image) {
  out.CreateNode("Image");
  PutText(out, "Name", image.GetName());
  PutLong(out, "PageNr", image.GetPageNr());
  PutLong(out, "OLeft", image.GetOLeft());
  PutLong(out, "OTop", image.GetOTop());
  PutLong(out, "OWidth", image.GetOWidth());
  PutLong(out, "OHeight", image.GetOHeight());
  PutLong(out, "RLeft", image.GetRLeft());
  PutLong(out, "RTop", image.GetRTop());
  PutLong(out, "RWidth", image.GetRWidth());
  PutLong(out, "RHeight", image.GetRHeight());
  PutLong(out, "P1X", image.GetP1X());
  PutLong(out, "P1Y", image.GetP1Y());
  PutLong(out, "P2X", image.GetP2X());
  PutLong(out, "P2Y", image.GetP2Y());
  PutLong(out, "P3X", image.GetP3X());
  PutLong(out, "P3Y", image.GetP3Y());
  PutLong(out, "P4X", image.GetP4X());
  PutLong(out, "P4Y", image.GetP4Y());
  // A record without pixels (none set, or an image never filled) keeps only
  // its rectangles.
  const Image* pixels = image.GetImage();
  // Both tests are needed: the pointer may be null, and an image object may exist without a pixel
  // buffer. In either case the Data attribute is left out instead of being written empty.
  if (pixels && pixels->GetData()) {
    std::string tiff;
    // The encoder takes an array of image pointers and a count. The address of the single pointer
    // with a count of 1 makes a one-page file.
    EncodeTiffPages(&pixels, 1, tiff);
    // TIFF bytes can take values that XML text cannot hold, such as zero, so they are turned into
    // plain characters. Base64 makes 4 characters of every 3 bytes, so a 3000-byte file becomes
    // 4000 characters.
    std::string text = tarn::platform::Base64Encode(tiff);
    // Widening byte by byte is correct only because Base64 text is pure ASCII. The TIFF, its
    // Base64 form and the wide copy are all in memory at this moment, which matters for large
    // images.
    out.AddProperty("Data", std::wstring(text.begin(), text.end()));
  }
  out.CloseNode("Image");
}

// Pages carry their words, boxes and anchor zones inside them, while zones and images belong to
// the representation and follow after all pages.
void WriteRepresentation(Out& out, const XDocRepresentation& r) {
  out.CreateNode("Representation");
  PutText(out, "Name", r.GetName());
  PutText(out, "TextUnavailable", r.GetTextUnavailable());
  PutText(out, "WordSeparationCharacters", r.GetWordSeparationCharacters());
  // The mark is worked out from the line count and not from a stored state: 40 lines give true,
  // none gives false. A representation whose analysis found no lines is therefore marked like one
  // never analysed.
  PutBool(out, "LinesAnalyzed", r.GetTextLineCount() > 0);
  for (unsigned int p = 0; p < r.GetPageCount(); ++p) {
    const XDocPage& page = *r.GetPage(p);
    out.CreateNode("Page");
    // This is the index the page itself reports. The Page number in a WordRef is the position of
    // the page within its representation, as counted by CollectWordPlaces.
    PutLong(out, "Index", page.GetIndexOnDocument());
    PutLong(out, "LongTag", page.GetLongTag());
    PutLong(out, "Width", page.GetWidth());
    PutLong(out, "Height", page.GetHeight());
    PutLong(out, "XResolution", page.GetXResolution());
    PutLong(out, "YResolution", page.GetYResolution());
    PutLong(out, "Rotation", page.GetRotation());
    PutBool(out, "WordsModified", page.GetWordsModified());
    PutBool(out, "OCRPerformed", page.GetOCRPerformed());
    // The words must go out in the order CollectWordPlaces counts them, and every one of them. If
    // one were skipped or moved here, the references to the words after it would name the wrong
    // word.
    for (unsigned int w = 0; w < page.GetWordCount(); ++w) WriteWord(out, *page.GetWord(w));
    for (unsigned int b = 0; b < page.GetBoxCount(); ++b) WriteBox(out, *page.GetBox(b));
    for (unsigned int z = 0; z < page.GetAnchorZoneCount(); ++z) WriteAnchorZone(out, *page.GetAnchorZone(z));
    out.CloseNode("Page");
  }
  // A zone is not nested in a page, so its PageNr is what ties it to one. The same holds for the
  // images below.
  for (unsigned int z = 0; z < r.GetZoneCount(); ++z) {
    XDocZone& zone = *r.GetZone(z);
    out.CreateNode("Zone");
    PutText(out, "Name", zone.GetName());
    PutLong(out, "PageNr", zone.GetPageNr());
    PutLong(out, "Left", zone.GetLeft());
    PutLong(out, "Top", zone.GetTop());
    PutLong(out, "Width", zone.GetWidth());
    PutLong(out, "Height", zone.GetHeight());
    out.CloseNode("Zone");
  }
  for (unsigned int i = 0; i < r.GetImageCount(); ++i) WriteImage(out, *r.GetImage(i));
  out.CloseNode("Representation");
}

// Source files come first, then the image pages, which refer back to the files by number.
void WriteCDocument(Out& out, const CDocument& c) {
  out.CreateNode("CDocument");
  PutBool(out, "ReadOnly", c.GetReadOnly());
  for (unsigned int i = 0; i < c.GetSourceFileCount(); ++i) {
    const CDocSourceFile& f = *c.GetSourceFile(int32_t(i));
    out.CreateNode("SourceFile");
    PutText(out, "Filename", f.GetFilename());
    PutText(out, "FileType", f.GetFileType());
    PutText(out, "Text", f.GetText());
    PutText(out, "RelativeFilePath", f.GetRelativeFilePath());
    PutLong(out, "FileIndex", f.GetFileIndex());
    PutLong(out, "IndexInCDoc", f.GetIndexInCDoc());
    PutLong(out, "PageCount", f.GetPageCount());
    out.CloseNode("SourceFile");
  }
  // The element is called ImagePage, distinct from the Page element of a representation. It
  // describes the page only; no pixels are written for it.
  for (unsigned int i = 0; i < c.GetPageCount(); ++i) {
    const CDocPage& p = *c.GetPage(int32_t(i));
    out.CreateNode("ImagePage");
    PutLong(out, "XRes", p.GetXRes());
    PutLong(out, "YRes", p.GetYRes());
    PutLong(out, "SourceFileIndex", p.GetSourceFileIndex());
    PutLong(out, "Height", p.GetHeight());
    PutLong(out, "Width", p.GetWidth());
    PutLong(out, "IndexOfSourceFile", p.GetIndexOfSourceFile());
    PutLong(out, "LongTag", p.GetLongTag());
    PutLong(out, "Rotation", p.GetRotation());
    PutText(out, "DBReferencePath", p.GetDBReferencePath());
    PutText(out, "PageClassificationResult", p.GetPageClassificationResult());
    PutDouble(out, "PageClassificationConfidence", p.GetPageClassificationConfidence());
    PutBool(out, "SplitDocument", p.GetSplitDocument());
    PutBool(out, "SuppressOCR", p.GetSuppressOCR());
    PutBool(out, "ExecuteOCR", p.GetExecuteOCR());
    out.CloseNode("ImagePage");
  }
  out.CloseNode("CDocument");
}

}  // namespace

// The root's attributes are written first, then the representations, the fields and locators, the
// rules and annotations, the CDocument and the XValues. The whole text is built in memory and
// returned as one string.
std::string WriteDocument(const XDocument& d) {
  Out out(TarnXmlOutStream::StorageString);
  out.CreateNode("XDocument");
  PutText(out, "ExtractionClass", d.GetExtractionClass());
  PutText(out, "OriginalClassBeforeReclassification", d.GetOriginalClassBeforeReclassification());
  PutText(out, "OriginalClassBeforeRedirection", d.GetOriginalClassBeforeRedirection());
  PutText(out, "Version", d.GetVersion());
  PutText(out, "ErrorDescription", d.GetErrorDescription());
  PutLong(out, "DefaultRepresentation", d.GetDefaultRepresentation());
  PutLong(out, "XDocVersion", d.GetXDocVersion());
  PutLong(out, "TimeOCR", d.GetTimeOCR());
  PutLong(out, "TimeExtraction", d.GetTimeExtraction());
  PutLong(out, "IndexInFolder", d.GetIndexInFolder());
  PutBool(out, "Valid", d.GetValid());
  PutBool(out, "Verified", d.GetVerified());
  PutBool(out, "SaveCompressed", d.GetSaveCompressed());
  PutBool(out, "ValidateAllPerformed", d.GetValidateAllPerformed());
  PutBool(out, "DocRevForceValid", d.GetDocRevForceValid());
  PutBool(out, "IsUnconfidentClass", d.GetIsUnconfidentClass());
  PutLong(out, "NextValidationInstance", d.GetNextValidationInstance());
  PutText(out, "DocRevForceValidReason", d.GetDocRevForceValidReason());
  // Representations come before fields and locators, so in the output a WordRef always stands
  // after the page word it names.
  for (unsigned int i = 0; i < d.GetRepresentationCount(); ++i) WriteRepresentation(out, *d.GetRepresentation(i));
  // Built once here and shared read-only by all fields and locators. Building it inside WriteField
  // would walk every page word again for each field.
  const WordPlaces places = CollectWordPlaces(d);
  for (unsigned int i = 0; i < d.GetFieldCount(); ++i) WriteField(out, *d.GetField(i), "Field", places);
  for (unsigned int i = 0; i < d.GetLocatorCount(); ++i) WriteField(out, *d.GetLocator(i), "Locator", places);
  // Rules, like the annotations below, have no key or index; their order in the output is their
  // order in the document.
  for (unsigned int i = 0; i < d.GetValidationRuleCount(); ++i)
    WriteTextElement(out, "ValidationRule", "Text", d.GetValidationRule(i));
  for (unsigned int i = 0; i < d.GetAnnotationCount(); ++i)
    WriteTextElement(out, "Annotation", "Text", d.GetAnnotation(i));
  // The CDocument is dereferenced without a test, so the document must have one.
  WriteCDocument(out, *d.GetCDocument());
  // The key is stored as an attribute value and not as an element name, so it may contain spaces
  // or other characters that an XML name does not allow.
  for (const auto& [key, value] : d.GetXValues()) {
    out.CreateNode("XValue");
    PutText(out, "Key", key);
    PutText(out, "Value", value);
    out.CloseNode("XValue");
  }
  out.CloseNode("XDocument");
  // The root element is closed first, then the stream, and only after that is the text taken from
  // it.
  out.Close();
  // The declaration is put in front here because XML allows it only at the very start. It names
  // UTF-8, so the bytes from getXmlString have to be in that encoding and must not begin with a
  // declaration of their own.
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + out.getXmlString();
}

}  // namespace Tarn::detail
