// Helpers of the TarnPDFDoc tests (see PdfFixtures.h).
#include "PdfFixtures.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "tarn/platform/Text.h"

namespace pdf_test {

// Builds small PDF files as text, sets up a fault script and runs shell commands for the tests.
// MakePdf collects the object bodies in number order, then joins them while noting where each
// starts, because the cross-reference table is made of those byte offsets. WritePdf stores the
// result, and Wide turns its path into the form the document loader takes.
std::string MakePdf(const std::vector<Page>& pages) {
  std::vector<std::string> objects;  // object i + 1
  const int pageCount = static_cast<int>(pages.size());
  // 1 catalog, 2 page tree, 3 font, then a page and its contents per page.
  std::ostringstream kids;
  // Page i is object 4 + 2i and its contents 5 + 2i, so two pages take 4 to 7; the pushes below
  // must keep this order.
  for (int i = 0; i < pageCount; ++i) kids << (4 + 2 * i) << " 0 R ";
  objects.push_back("<< /Type /Catalog /Pages 2 0 R >>");
  objects.push_back("<< /Type /Pages /Kids [" + kids.str() + "] /Count " + std::to_string(pageCount) + " >>");
  objects.push_back("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");
  for (int i = 0; i < pageCount; ++i) {
    const Page& page = pages[static_cast<size_t>(i)];
    std::ostringstream content;
    for (const Text& text : page.texts) {
      // The text goes in unescaped, so it must hold no backslash or unbalanced parenthesis.
      content << "BT /F1 " << text.size << " Tf " << text.x << " " << text.y << " Td (" << text.text
              << ") Tj ET\n";
    }
    std::ostringstream object;
    object << "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " << page.width << " " << page.height
           << "] /Rotate " << page.rotate << " /Resources << /Font << /F1 3 0 R >> >> /Contents "
           << (5 + 2 * i) << " 0 R >>";
    objects.push_back(object.str());
    const std::string stream = content.str();
    objects.push_back("<< /Length " + std::to_string(stream.size()) + " >>\nstream\n" + stream +
                      "endstream");
  }
  std::string pdf = "%PDF-1.4\n";
  std::vector<size_t> offsets;
  for (size_t i = 0; i < objects.size(); ++i) {
    // Taken before the object is appended; the first is 9, the length of the header line.
    offsets.push_back(pdf.size());
    pdf += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
  }
  const size_t xref = pdf.size();
  pdf += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
  for (size_t offset : offsets) {
    char line[32];
    // Each entry must be exactly 20 bytes, including the space before the newline.
    std::snprintf(line, sizeof(line), "%010zu 00000 n \n", offset);
    pdf += line;
  }
  pdf += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
         std::to_string(xref) + "\n%%EOF\n";
  return pdf;
}

std::filesystem::path WritePdf(const std::filesystem::path& file, const std::vector<Page>& pages) {
  // Binary mode keeps the bytes as counted, so the offsets stay right.
  std::ofstream out(file, std::ios::binary);
  out << MakePdf(pages);
  return file;
}

void SetFaultScript(const std::filesystem::path& file, const std::string& script) {
  // The temporary stream closes with this statement, so the script is complete before the variable
  // names it.
  std::ofstream(file, std::ios::binary) << script;
  setenv("TARN_PDFL_SCRIPT", file.c_str(), 1);
}

std::wstring Wide(const std::filesystem::path& path) { return tarn::platform::FromUtf8(path.string()); }

bool RunCommand(const std::string& command, std::string& output) {
  output.clear();
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return false;
  char buffer[65536];
  size_t read = 0;
  while ((read = fread(buffer, 1, sizeof(buffer), pipe)) > 0) output.append(buffer, read);
  // Zero means a normal exit with code 0; the output read so far is kept on failure for the
  // caller's message.
  return pclose(pipe) == 0;
}

}  // namespace pdf_test
