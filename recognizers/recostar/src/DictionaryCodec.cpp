#include "internal/DictionaryCodec.h"

#include <zlib.h>

#include <vector>

#include "internal/Base64.h"
#include "tarn/Exceptions.h"

namespace Tarn::recostar {
namespace {

// The piece by which the restore buffer grows.
constexpr size_t kInflateChunk = 64 * 1024;

[[noreturn]] void Refuse() { throw BaseException(ErrorId::kNotSupported); }

}  // namespace

std::wstring EncodeDictionaryContent(std::string_view fileBytes) {
  // zlib's own bound for compress(); the room it needs at worst.
  uLongf size = compressBound(static_cast<uLong>(fileBytes.size()));
  std::vector<Bytef> compressed(size);
  const int rc = compress(compressed.data(), &size, reinterpret_cast<const Bytef*>(fileBytes.data()),
                          static_cast<uLong>(fileBytes.size()));
  if (rc != Z_OK) Refuse();
  return Base64Encode(std::string_view(reinterpret_cast<const char*>(compressed.data()), size));
}

std::string DecodeDictionaryContent(std::wstring_view content, size_t limit) {
  std::string compressed;
  if (!Base64Decode(content, compressed)) Refuse();
  z_stream stream{};
  if (inflateInit(&stream) != Z_OK) Refuse();
  stream.next_in = reinterpret_cast<Bytef*>(compressed.data());
  stream.avail_in = static_cast<uInt>(compressed.size());
  std::string out;
  int rc = Z_OK;
  while (rc == Z_OK) {
    if (out.size() >= limit) break;
    const size_t before = out.size();
    const size_t grow = limit - before < kInflateChunk ? limit - before : kInflateChunk;
    out.resize(before + grow);
    stream.next_out = reinterpret_cast<Bytef*>(out.data() + before);
    stream.avail_out = static_cast<uInt>(grow);
    rc = inflate(&stream, Z_NO_FLUSH);
    out.resize(before + (grow - stream.avail_out));
    // No progress with input left means the data ends early.
    if (rc == Z_BUF_ERROR && stream.avail_out != 0) break;
    if (rc == Z_BUF_ERROR) rc = Z_OK;
  }
  // The whole stream inflated (bytes after its end are ignored, as
  // uncompress ignores them).
  const bool whole = rc == Z_STREAM_END;
  inflateEnd(&stream);
  if (!whole) Refuse();
  return out;
}

}  // namespace Tarn::recostar
