// What is wrong with a file a tool was asked to read or write, in the plain
// words a message shows ("no such file or folder", "the folder out/x does
// not exist", "permission denied", "is a folder, not a file"), and the two
// checks every tool makes before it writes a result: the result's folder is
// there (made when missing), and no earlier result is replaced unless the
// command line says --overwrite. Paths are native paths and are shown as
// given, with their `/` separators.
//
// Each answer is empty when nothing is wrong. The checks look at the file
// system once, before a tool starts its work, so that a run that would fail
// at its end fails at its start instead; the file's own reader or writer
// still reports what goes wrong later.
#pragma once

#include <string>

namespace tarn::tools {

// Why the file cannot be read: empty when it is a readable regular file (so
// that a failure to read it lies in its content).
std::string WhyUnreadable(const std::string& path);

// Why the file cannot be written: empty when its folder is there and the
// file can be made or replaced there.
std::string WhyUnwritable(const std::string& path);

// "PATH: cannot be read: REASON", with the reason of WhyUnreadable or, for a
// readable file, the one given.
std::string UnreadableMessage(const std::string& path, const std::string& contentReason);

// "PATH: cannot be written: REASON", with the reason of WhyUnwritable or, when
// the file system shows none, the one given.
std::string UnwritableMessage(const std::string& path, const std::string& otherReason);

// Empty, or "PATH exists already (--overwrite replaces it)" when the result
// file is there and overwriting was not asked for.
std::string ExistingResult(const std::string& path, bool overwrite);

// What stands in the way of writing a result file, checked before the work
// that makes it: an existing file without --overwrite (ExistingResult), or a
// file that cannot be written (UnwritableMessage). Empty when the way is
// clear.
std::string ResultFileProblem(const std::string& path, bool overwrite);

// Makes the folder (and the folders above it) when it is missing: empty when
// it is there afterwards, else "cannot make the folder PATH: REASON".
std::string MakeFolder(const std::string& path);

}  // namespace tarn::tools
