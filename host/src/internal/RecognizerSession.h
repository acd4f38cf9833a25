// RecognizerSession: one run of a recognizer between Init and Deinit, for
// the host's page and zone recognition services.
//
// The session takes over the caller's reference on the recognizer. Init()
// and Deinit() forward to the recognizer and note whether it is still
// initialised; when the run leaves early (a failed Recognize, an exception),
// the session's end still calls Deinit, ignoring a failure there, so that
// the engine behind a recognizer is never left initialised. The reference is
// given back last.
#pragma once

namespace Tarn::detail {

template <class Recognizer>
class RecognizerSession {
 public:
  explicit RecognizerSession(Recognizer* recognizer) : recognizer_(recognizer) {}
  RecognizerSession(const RecognizerSession&) = delete;
  RecognizerSession& operator=(const RecognizerSession&) = delete;

  ~RecognizerSession() {
    if (initialised_) {
      try {
        recognizer_->Deinit();
      } catch (...) {  // the run has already failed; its own failure is reported
      }
    }
    recognizer_->Release();
  }

  void Init() {
    recognizer_->Init();
    initialised_ = true;
  }
  void Deinit() {
    initialised_ = false;
    recognizer_->Deinit();
  }

 private:
  Recognizer* recognizer_;
  bool initialised_ = false;
};

}  // namespace Tarn::detail
