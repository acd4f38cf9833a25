// The copy members of TextReader that every user carries: settings and file
// name travel, an open file does not.
#include "tarn/TextReader.h"

namespace Tarn {

TextReader::TextReader(const TextReader& other) { CopySettings(other); }

TextReader& TextReader::operator=(const TextReader& other) {
  if (this != &other) {
    Close();
    CopySettings(other);
  }
  return *this;
}

void TextReader::CopySettings(const TextReader& other) {
  file_name_ = other.file_name_;
  encoding_ = other.encoding_;
  bom_length_ = other.bom_length_;
  convert_to_lower_case_ = other.convert_to_lower_case_;
}

}  // namespace Tarn
