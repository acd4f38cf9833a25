// Shared pieces of the engine client's tests: pointing the client at the
// stand-in engine below the test CommonProgramFiles, a handler that records
// every engine message, and a synthetic image source.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tarn/platform/Text.h"
#include "tarn/recostar/EngineLibrary.h"
#include "tarn/recostar/MessageHandler.h"
#include "tarn/recostar/PImageWorkItem.h"

namespace recostar_test {

// The engine folder as the recognizer builds it: the environment value and
// "\Zelkor\RecoStar50\bin".
inline std::wstring EngineFolderText() {
  const char* common = std::getenv("CommonProgramFiles");
  return tarn::platform::FromUtf8(common != nullptr ? common : "") + L"\\Zelkor\\RecoStar50\\bin";
}

inline bool UseStandInEngine() { return RecoStar::SetEngineLibraryPath(EngineFolderText().c_str()); }

struct SeenMessage {
  int32_t category;
  int32_t id;
  std::string text;
  std::string detail;
};

// Records every message it receives, scope messages included.
class RecordingHandler : public RecoStar::MessageHandler {
 public:
  RecordingHandler() { Register(); }
  ~RecordingHandler() { Unregister(); }

  void OnMessage(RecoStar::InterfacePtr& message) override {
    auto* m = static_cast<stdapi::IMessage*>(message.Get());
    seen.push_back(SeenMessage{m->GetCategory(), m->GetId(), m->GetText(), m->GetDetail()});
  }

  // The messages other than method scopes.
  std::vector<SeenMessage> Errors() const {
    std::vector<SeenMessage> errors;
    for (const SeenMessage& m : seen) {
      if (m.category != stdapi::kCategoryOk) errors.push_back(m);
    }
    return errors;
  }

  std::vector<SeenMessage> seen;
};

// An image of the given geometry whose byte i of row r is (r * 7 + i) & 0xFF.
class SyntheticImage : public RecoStar::Parameter::Imaging::ImageCreator {
 public:
  SyntheticImage(int32_t width, int32_t height, int32_t bits, int32_t xdpi, int32_t ydpi)
      : bits_(bits), bytesPerRow_((width * bits + 7) / 8 + 3) {
    m_width = width;
    m_height = height;
    m_xResolution = xdpi;
    m_yResolution = ydpi;
    pixels_.resize(static_cast<size_t>(bytesPerRow_) * height);
    for (int32_t r = 0; r < height; ++r) {
      for (int32_t i = 0; i < bytesPerRow_; ++i) {
        pixels_[static_cast<size_t>(r) * bytesPerRow_ + i] = static_cast<uint8_t>((r * 7 + i) & 0xFF);
      }
    }
  }
  virtual ~SyntheticImage() = default;

  int32_t GetBitsPerPixel() override { return bits_; }
  bool CopyPixels(unsigned char* buffer, int32_t bytesPerRow) override {
    copiedRowLength = bytesPerRow;
    if (failCopy) return false;
    for (int32_t r = 0; r < m_height; ++r) {
      for (int32_t i = 0; i < bytesPerRow; ++i) {
        buffer[static_cast<size_t>(r) * bytesPerRow + i] =
            pixels_[static_cast<size_t>(r) * bytesPerRow_ + i];
      }
    }
    return true;
  }
  int32_t GetImageFlags() override { return bits_ == 1 ? 0x80 : 0; }
  int32_t GetColorType() override { return bits_ == 1 ? 0 : bits_ == 8 ? 1 : 2; }

  // The sum of the bytes that a copy of `bytesPerRow` bytes a row hands over.
  uint32_t SumOfRows(int32_t bytesPerRow) const {
    uint32_t sum = 0;
    for (int32_t r = 0; r < m_height; ++r) {
      for (int32_t i = 0; i < bytesPerRow; ++i) sum += pixels_[static_cast<size_t>(r) * bytesPerRow_ + i];
    }
    return sum;
  }

  bool failCopy = false;
  int32_t copiedRowLength = -1;

 private:
  int32_t bits_;
  int32_t bytesPerRow_;
  std::vector<uint8_t> pixels_;
};

}  // namespace recostar_test
