// Files written whole or not at all: to a named file (a temporary name in
// the same folder, renamed over the target; through the links it ends in), or
// to a new name of the program's choosing (NewFile).
//
//   std::string error;
//   if (!WriteWholeFile(path, EncodePng(picture), error)) say(error);
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// Writes bytes to path ("-" for standard output) whole or not at all; false,
// with the reason in error, when that fails. A file that is there keeps its
// permissions; a device or a pipe is written into; through symbolic links the
// file they name is written, made if need be, and the links stay.
bool WriteWholeFile(const std::string& path, const std::vector<uint8_t>& bytes, std::string& error);

// A file of a name the program chooses, never one that something already has:
// made at once as a temporary in the folder (so that a folder that cannot be
// written says so before anything is drawn), then written whole and given the
// first free name of a series. A file or a link that takes a name meanwhile
// keeps it, and a link is never followed. Not finished, the temporary goes
// with the object, or with a signal that ends the process.
//
//   NewFile file(folder);  // made at once: when !file.Made(error), say why
//   ... draw and encode ...
//   file.Finish(bytes, [](int n) { return "p-" + std::to_string(n) + ".png"; }, 100, path, error);
class NewFile {
 public:
  // folder: "" for the current one, else ending in '/'.
  explicit NewFile(const std::string& folder);
  ~NewFile();
  NewFile(const NewFile&) = delete;
  NewFile& operator=(const NewFile&) = delete;

  // True when the temporary was made; else false, with the reason in error.
  bool Made(std::string& error) const;
  // Writes bytes and gives the file the first of name(1) .. name(most) that
  // nothing in the folder has: path is the folder and that name. False, with
  // the reason in error, when that fails; then the temporary is gone.
  bool Finish(const std::vector<uint8_t>& bytes, const std::function<std::string(int)>& name,
              int most, std::string& path, std::string& error);

 private:
  std::string folder_;
  int fd_ = -1;
  int made_errno_ = 0;
};
