// What is wrong with a file a tool was asked to read or write, in the plain
// words a message shows, the one wording of every tool:
//
//   PATH: cannot be read: no such file or folder
//   PATH: cannot be read: the folder out/x does not exist
//   PATH: cannot be read: is a folder, not a file
//   PATH: cannot be read: permission denied
//   PATH: cannot be read: not an image file (TIFF, PNG, JPEG or BMP)
//   PATH: cannot be read: the file is damaged (truncated or damaged PNG file)
//   PATH: page 3 cannot be read: the file is damaged (a strip cannot be read)
//
// (the file system's reason always comes first: a folder is never called a
// damaged image), and the two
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

// "PATH: cannot be read: not an image file (TIFF, PNG, JPEG or BMP)", or the
// file system's reason when there is one.
std::string NotAnImageMessage(const std::string& path);

// "PATH: cannot be read: the file is damaged (DETAIL)", or the file system's
// reason when there is one; DETAIL is what the reader found (left out when
// empty).
std::string DamagedFileMessage(const std::string& path, const std::string& detail);

// "PATH: page N cannot be read: REASON", pages counted from 1 as a user
// counts them, for a page of a multi-page file whose other pages can still be
// used; the file system's reason takes its place when there is one.
std::string UnreadablePageMessage(const std::string& path, int page, const std::string& reason);

// UnreadablePageMessage with the reason "the file is damaged (DETAIL)".
std::string DamagedPageMessage(const std::string& path, int page, const std::string& detail);

// Why the folder cannot be read: empty when it is a folder that can be
// listed; "no such folder", "the folder X does not exist" (for a missing
// folder above it), "is a file, not a folder" or the system's reason.
std::string WhyNotAFolder(const std::string& path);

// "PATH: cannot be written: REASON", with the reason of WhyUnwritable or, when
// the file system shows none, the one given.
std::string UnwritableMessage(const std::string& path, const std::string& otherReason);

// Empty, or "PATH exists already (--overwrite replaces it)" when the result
// file is there and overwriting was not asked for.
std::string ExistingResult(const std::string& path, bool overwrite);

// "PATH is an input and is kept (choose another NAME)", for a result named
// like one of the run's inputs; NAME is what the usage calls the result
// ("OUT", "--report").
std::string InputAsResult(const std::string& path, const std::string& name);

// What stands in the way of writing a result file, checked before the work
// that makes it: an existing file without --overwrite (ExistingResult), or a
// file that cannot be written (UnwritableMessage). Empty when the way is
// clear.
std::string ResultFileProblem(const std::string& path, bool overwrite);

// Makes the folder (and the folders above it) when it is missing: empty when
// it is there afterwards, else "cannot make the folder PATH: REASON".
std::string MakeFolder(const std::string& path);

}  // namespace tarn::tools
