// textcat-peer: the libexttextcat side of the language evaluation. Prints
// for each file the first language that textcat_Classify answers, with the
// fingerprints shipped by libexttextcat-data, restricted to the languages
// named in the configuration file (lines "xx.lm xx--utf8").
//
//   textcat-peer CONF FINGERPRINT_FOLDER/ FILE...
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

extern "C" {
#include <libexttextcat/textcat.h>
}

int main(int argc, char** argv) {
  if (argc < 4) {
    std::cerr << "usage: textcat-peer CONF FINGERPRINT_FOLDER/ FILE...\n";
    return 2;
  }
  void* handle = special_textcat_Init(argv[1], argv[2]);
  if (handle == nullptr) {
    std::cerr << "textcat-peer: cannot load " << argv[1] << '\n';
    return 1;
  }
  for (int i = 3; i < argc; ++i) {
    std::ifstream in(argv[i], std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    std::string bytes = text.str();
    if (bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) bytes.erase(0, 3);
    const char* answer = textcat_Classify(handle, bytes.data(), bytes.size());
    std::string best = answer != nullptr ? answer : "UNKNOWN";
    if (!best.empty() && best[0] == '[') best = best.substr(1, best.find(']') - 1);
    const size_t dash = best.find("--");
    if (dash != std::string::npos) best.erase(dash);
    std::cout << argv[i] << '\t' << best << '\n';
  }
  textcat_Done(handle);
  return 0;
}
