// The Windows-convention formatter. A narrow format and its narrow text
// arguments are read through Windows-1252 into wide text, formatted by one
// engine and written back through Windows-1252; since every byte survives
// that round trip, narrow text passes through unchanged.
#include "tarn/platform/Format.h"

#include <locale.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <limits>
#include <string_view>

#include "tarn/platform/Text.h"

namespace tarn::platform {
namespace {

// A width or precision larger than this is taken as this, so that a
// mistaken format cannot ask for gigabytes of padding.
constexpr int kMaxFieldSize = 1 << 20;
// Digits of a pointer printed by %p: two per byte, as Windows prints it.
constexpr int kPointerDigits = static_cast<int>(2 * sizeof(void*));

enum class Length { kNone, kChar, kShort, kLong, kLongLong, kLongDouble, kIntMax, kSize, kPtrDiff,
                    kWide, kPointerSize, kInt32, kInt64 };

// For width and precision, -1 means not given. This differs from 0: "%.0f" asks for no decimals,
// while "%f" leaves the default of six.
struct Directive {
  std::string flags;  // the flags "-+ #0" as written
  int width = -1;
  int precision = -1;
  Length length = Length::kNone;
  wchar_t conversion = 0;
};

// The C locale, so that numbers do not depend on the process's locale.
locale_t CLocale() {
  // Made once and kept for the life of the process, so that each run can install it without
  // building it again.
  static const locale_t c_locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  return c_locale;
}

// Holds the state of one formatting run. The arguments are reached through a pointer, so each
// va_arg in any method moves the same list on; a directive must therefore take its arguments
// exactly once and in the order of the format. Run moves the result out, so an object is good for
// one run.
class Formatter {
 public:
  Formatter(std::wstring_view format, bool wide_format, va_list* arguments)
      : format_(format), wide_format_(wide_format), arguments_(arguments) {}

  std::wstring Run() {
    // uselocale affects only the calling thread, and the earlier locale is put back below. In
    // between, snprintf writes a decimal point whatever the user's locale says.
    const locale_t previous = uselocale(CLocale());
    size_t pos = 0;
    while (pos < format_.size()) {
      const size_t percent = format_.find(L'%', pos);
      if (percent == std::wstring_view::npos) {
        out_.append(format_.substr(pos));
        break;
      }
      out_.append(format_.substr(pos, percent - pos));
      pos = FormatDirective(percent);
    }
    uselocale(previous);
    return std::move(out_);
  }

 private:
  bool HasFlag(const Directive& d, char flag) const {
    return d.flags.find(flag) != std::string::npos;
  }

  // Moves `pos` past the digits. The limit is applied after every digit, so a long row of them
  // cannot overflow. Without any digits the result is 0, which makes "%.f" the same as "%.0f".
  int ReadNumber(size_t* pos) {
    long long value = 0;
    while (*pos < format_.size() && format_[*pos] >= L'0' && format_[*pos] <= L'9') {
      value = value * 10 + (format_[*pos] - L'0');
      if (value > kMaxFieldSize) value = kMaxFieldSize;
      ++*pos;
    }
    return static_cast<int>(value);
  }

  bool Next(size_t pos, wchar_t c) const { return pos < format_.size() && format_[pos] == c; }

  // Parses and formats the directive that starts at `start` ("%"); answers
  // the position after it.
  size_t FormatDirective(size_t start) {
    Directive d;
    size_t pos = start + 1;
    // wcschr also finds the zero that ends its string, so a zero inside the format has to be
    // excluded separately.
    while (pos < format_.size() && std::wcschr(L"-+ #0", format_[pos]) && format_[pos] != L'\0') {
      d.flags.push_back(static_cast<char>(format_[pos]));
      ++pos;
    }
    if (Next(pos, L'*')) {
      ++pos;
      // A negative width from the arguments means left alignment: "%*d" with -5 and 42 gives "42"
      // and three spaces. The smallest int has no positive counterpart, so it is replaced by the
      // limit instead of negated.
      int width = va_arg(*arguments_, int);
      if (width < 0) {
        d.flags.push_back('-');
        width = width == std::numeric_limits<int>::min() ? kMaxFieldSize : -width;
      }
      d.width = std::min(width, kMaxFieldSize);
    } else if (pos < format_.size() && format_[pos] >= L'0' && format_[pos] <= L'9') {
      d.width = ReadNumber(&pos);
    }
    if (Next(pos, L'.')) {
      ++pos;
      if (Next(pos, L'*')) {
        ++pos;
        const int precision = va_arg(*arguments_, int);
        // A negative precision from the arguments counts as none given.
        d.precision = precision < 0 ? -1 : std::min(precision, kMaxFieldSize);
      } else {
        d.precision = ReadNumber(&pos);
      }
    }
    pos = ReadLength(pos, &d.length);
    if (pos >= format_.size()) {
      // A directive cut off by the end of the format is kept as text.
      out_.append(format_.substr(start));
      return format_.size();
    }
    d.conversion = format_[pos];
    // An unknown conversion is copied out as it was written, from its "%" on. It takes no argument
    // of its own, though a "*" before it has already taken one.
    if (!Convert(d)) out_.append(format_.substr(start, pos + 1 - start));
    return pos + 1;
  }

  size_t ReadLength(size_t pos, Length* length) {
    if (pos >= format_.size()) return pos;
    switch (format_[pos]) {
      case L'h':
        if (Next(pos + 1, L'h')) {
          *length = Length::kChar;
          return pos + 2;
        }
        *length = Length::kShort;
        return pos + 1;
      case L'l':
        if (Next(pos + 1, L'l')) {
          *length = Length::kLongLong;
          return pos + 2;
        }
        *length = Length::kLong;
        return pos + 1;
      case L'q': *length = Length::kLongLong; return pos + 1;
      case L'L': *length = Length::kLongDouble; return pos + 1;
      case L'j': *length = Length::kIntMax; return pos + 1;
      case L'z': *length = Length::kSize; return pos + 1;
      case L't': *length = Length::kPtrDiff; return pos + 1;
      case L'w': *length = Length::kWide; return pos + 1;
      // The longer forms are tried first: "%I64d" is 64 bits and "%I32d" is 32, while a bare "I"
      // means the size of a pointer.
      case L'I':
        if (Next(pos + 1, L'6') && Next(pos + 2, L'4')) {
          *length = Length::kInt64;
          return pos + 3;
        }
        if (Next(pos + 1, L'3') && Next(pos + 2, L'2')) {
          *length = Length::kInt32;
          return pos + 3;
        }
        *length = Length::kPointerSize;
        return pos + 1;
      default: return pos;
    }
  }

  // Formats one directive; false for a conversion we do not know.
  bool Convert(const Directive& d) {
    switch (d.conversion) {
      case L'%': out_.push_back(L'%'); return true;
      case L'd':
      case L'i': Signed(d); return true;
      case L'u':
      case L'o':
      case L'x':
      case L'X': Unsigned(d); return true;
      case L'f':
      case L'F':
      case L'e':
      case L'E':
      case L'g':
      case L'G':
      case L'a':
      case L'A': Floating(d); return true;
      case L'c':
      case L'C': Character(d); return true;
      case L's':
      case L'S': String(d); return true;
      case L'p': Pointer(d); return true;
      // The argument is still taken from the list, so that the next directive reads its own.
      case L'n':
        // Never written: the target would be chosen by the format.
        (void)va_arg(*arguments_, void*);
        return true;
      default: return false;
    }
  }

  // Whether a c/s directive takes wide text: forced by h (narrow) or l / w
  // (wide), else lower case follows the format's own width and upper case
  // the other one.
  bool TakesWideText(const Directive& d) const {
    // In a wide format "%s" takes wide text and "%S" narrow; in a narrow format it is the other
    // way round. "%hs" is narrow and "%ls" wide in both.
    if (d.length == Length::kShort) return false;
    if (d.length == Length::kLong || d.length == Length::kWide) return true;
    const bool lower = d.conversion == L'c' || d.conversion == L's';
    return lower == wide_format_;
  }

  // The printf directive for one number, with our width and precision.
  std::string NativeDirective(const Directive& d, const char* length) const {
    // Rebuilds the directive with any "*" already turned into a number and the length replaced by
    // the native one, so "%-8I64d" becomes "%-8lld". The result takes exactly one argument.
    std::string pattern = "%" + d.flags;
    if (d.width >= 0) pattern += std::to_string(d.width);
    if (d.precision >= 0) pattern += "." + std::to_string(d.precision);
    pattern += length;
    pattern.push_back(static_cast<char>(d.conversion));
    return pattern;
  }

  // The type of the value must match the length written into the pattern, because snprintf reads
  // it by that pattern.
  template <typename Value>
  void Native(const std::string& pattern, Value value) {
    char small[128];
    const int n = std::snprintf(small, sizeof small, pattern.c_str(), value);
    if (n < 0) return;
    // snprintf returns the full length even when it had to cut the text, so up to 127 characters
    // fit beside the final zero. A text of 200 is printed again into 201 bytes. The value was
    // taken from the list by the caller, so the second pass can use it again.
    if (static_cast<size_t>(n) < sizeof small) {
      AppendAscii(std::string_view(small, static_cast<size_t>(n)));
      return;
    }
    std::string big(static_cast<size_t>(n) + 1, '\0');
    std::snprintf(big.data(), big.size(), pattern.c_str(), value);
    AppendAscii(std::string_view(big.data(), static_cast<size_t>(n)));
  }

  // The text comes from number directives under the C locale, so each byte stands for the same
  // wide character.
  void AppendAscii(std::string_view text) {
    for (char c : text) out_.push_back(static_cast<wchar_t>(static_cast<unsigned char>(c)));
  }

  // Every size is widened to long long, so one "ll" pattern serves them all. Types smaller than
  // int arrive as int and are cut back here: "%hhd" with 300 prints 44.
  void Signed(const Directive& d) {
    long long value;
    switch (d.length) {
      case Length::kChar: value = static_cast<signed char>(va_arg(*arguments_, int)); break;
      case Length::kShort: value = static_cast<short>(va_arg(*arguments_, int)); break;
      case Length::kLongLong:
      case Length::kLongDouble:
      case Length::kInt64: value = va_arg(*arguments_, long long); break;
      case Length::kIntMax: value = va_arg(*arguments_, intmax_t); break;
      // Read as the signed type of the same size, so a negative value keeps its sign.
      case Length::kSize: value = static_cast<long long>(va_arg(*arguments_, ptrdiff_t)); break;
      case Length::kPtrDiff:
      case Length::kPointerSize: value = va_arg(*arguments_, ptrdiff_t); break;
      default:
        // No modifier, and "l": the system's long is 32 bits.
        value = static_cast<int32_t>(va_arg(*arguments_, int));
        break;
    }
    Native(NativeDirective(d, "ll"), value);
  }

  // The cut to the given size comes before the widening: "%hx" with 0x12345 prints 2345, and "%u"
  // with -1 prints 4294967295 rather than a 64-bit number.
  void Unsigned(const Directive& d) {
    unsigned long long value;
    switch (d.length) {
      case Length::kChar: value = static_cast<unsigned char>(va_arg(*arguments_, unsigned)); break;
      case Length::kShort: value = static_cast<unsigned short>(va_arg(*arguments_, unsigned)); break;
      case Length::kLongLong:
      case Length::kLongDouble:
      case Length::kInt64: value = va_arg(*arguments_, unsigned long long); break;
      case Length::kIntMax: value = va_arg(*arguments_, uintmax_t); break;
      case Length::kSize:
      case Length::kPtrDiff:
      case Length::kPointerSize: value = va_arg(*arguments_, size_t); break;
      default: value = static_cast<uint32_t>(va_arg(*arguments_, unsigned)); break;
    }
    Native(NativeDirective(d, "ll"), value);
  }

  // A float passed through "..." arrives as a double, so only the "L" length needs a type of its
  // own.
  void Floating(const Directive& d) {
    if (d.length == Length::kLongDouble) {
      Native(NativeDirective(d, "L"), va_arg(*arguments_, long double));
    } else {
      Native(NativeDirective(d, ""), va_arg(*arguments_, double));
    }
  }

  // Fills with spaces only, so a "0" flag has no effect on text. Text longer than the width is not
  // cut: "ab" with width 5 gets three spaces, and with width 1 none.
  void Padded(std::wstring_view text, const Directive& d) {
    const size_t width = d.width > 0 ? static_cast<size_t>(d.width) : 0;
    const size_t padding = width > text.size() ? width - text.size() : 0;
    const bool left = HasFlag(d, '-');
    if (!left) out_.append(padding, L' ');
    out_.append(text);
    if (left) out_.append(padding, L' ');
  }

  void Character(const Directive& d) {
    // A character passed through "..." arrives as an int. Read as narrow, only its low byte is
    // used.
    const unsigned value = va_arg(*arguments_, unsigned);
    const wchar_t c = TakesWideText(d) ? static_cast<wchar_t>(value)
                                       : AnsiByteToChar(static_cast<unsigned char>(value));
    Padded(std::wstring_view(&c, 1), d);
  }

  void String(const Directive& d) {
    static constexpr std::wstring_view kNull = L"(null)";
    std::wstring text;
    // Without a precision the limit is npos, which the loops below never reach before the end of
    // the text.
    const size_t limit = d.precision >= 0 ? static_cast<size_t>(d.precision) : std::wstring::npos;
    if (TakesWideText(d)) {
      const wchar_t* s = va_arg(*arguments_, const wchar_t*);
      if (s == nullptr) {
        text = kNull;
      } else {
        // Reads no further than the precision allows: the text need not be
        // terminated within it.
        size_t n = 0;
        while (n < limit && s[n] != L'\0') ++n;
        text.assign(s, n);
      }
    } else {
      const char* s = va_arg(*arguments_, const char*);
      if (s == nullptr) {
        text = kNull;
      } else {
        // As in the wide case, the precision is checked before the byte is read, so "%.4s" reads
        // at most four bytes of an unterminated array.
        size_t n = 0;
        while (n < limit && s[n] != '\0') ++n;
        text = FromAnsi(std::string_view(s, n));
      }
    }
    if (text.size() > limit) text.resize(limit);
    Padded(text, d);
  }

  // Prints all digits in upper case with leading zeros, so with 8-byte pointers 0x1A2B becomes
  // 0000000000001A2B. Of the directive, only the width and the "-" flag are used.
  void Pointer(const Directive& d) {
    const auto value = reinterpret_cast<uintptr_t>(va_arg(*arguments_, void*));
    char digits[32];
    std::snprintf(digits, sizeof digits, "%0*llX", kPointerDigits,
                  static_cast<unsigned long long>(value));
    Padded(FromAnsi(digits), d);
  }

  // Only a view, so the format text must outlive the formatter; VFormatA keeps its converted copy
  // in a local variable for that.
  std::wstring_view format_;
  bool wide_format_;
  va_list* arguments_;
  std::wstring out_;
};

}  // namespace

std::wstring VFormatW(const wchar_t* format, va_list arguments) {
  if (format == nullptr) return {};
  va_list copy;
  // The run works on a copy, so the caller's list is not moved on. A local copy also gives a true
  // va_list to point to, which a parameter does not where va_list is an array type.
  va_copy(copy, arguments);
  std::wstring text = Formatter(format, true, &copy).Run();
  va_end(copy);
  return text;
}

std::wstring FormatW(const wchar_t* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  std::wstring text = VFormatW(format, arguments);
  va_end(arguments);
  return text;
}

std::string VFormatA(const char* format, va_list arguments) {
  if (format == nullptr) return {};
  const std::wstring wide_format = FromAnsi(format);
  va_list copy;
  va_copy(copy, arguments);
  // The false marks the original format as narrow, so "%s" reads narrow text even though the
  // engine works on wide characters.
  const std::wstring text = Formatter(wide_format, false, &copy).Run();
  va_end(copy);
  return ToAnsi(text);
}

std::string FormatA(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  std::string text = VFormatA(format, arguments);
  va_end(arguments);
  return text;
}

namespace {

// `count` is in characters and includes the final zero. "hello" into 4 leaves "hel" and returns
// -1, while "abc" into 4 fits and returns 3. A null buffer or a count of 0 returns -1 with nothing
// written.
template <typename Char>
int CopyInto(const std::basic_string<Char>& text, Char* buffer, size_t count) {
  if (buffer == nullptr || count == 0) return -1;
  if (text.size() + 1 > count) {
    std::memcpy(buffer, text.data(), (count - 1) * sizeof(Char));
    buffer[count - 1] = Char(0);
    return -1;
  }
  std::memcpy(buffer, text.c_str(), (text.size() + 1) * sizeof(Char));
  return static_cast<int>(text.size());
}

}  // namespace

int VFormatIntoW(wchar_t* buffer, size_t count, const wchar_t* format, va_list arguments) {
  // The whole text is built first and then copied, so `count` limits what is stored, not the work
  // of formatting.
  return CopyInto(VFormatW(format, arguments), buffer, count);
}

int FormatIntoW(wchar_t* buffer, size_t count, const wchar_t* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  const int n = VFormatIntoW(buffer, count, format, arguments);
  va_end(arguments);
  return n;
}

int VFormatIntoA(char* buffer, size_t count, const char* format, va_list arguments) {
  return CopyInto(VFormatA(format, arguments), buffer, count);
}

int FormatIntoA(char* buffer, size_t count, const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  const int n = VFormatIntoA(buffer, count, format, arguments);
  va_end(arguments);
  return n;
}

}  // namespace tarn::platform
