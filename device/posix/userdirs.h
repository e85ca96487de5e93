#pragma once

#include <string>

// The XDG user folders' file, user-dirs.dirs: shell assignments of a quoted path that begins
// with "$HOME/" or "/", in whose quotes a backslash takes the next character as it is.

// The folder an XDG_PICTURES_DIR line names, "$HOME/" standing for the home folder given;
// "" when the line names none (another entry, a comment, a bad line).
std::string xdgpicturesentry(const std::string& line, const std::string& home);

// The pictures folder a whole file names: its last XDG_PICTURES_DIR entry, without the
// slashes at its end; "" for none.
std::string xdgpicturesfolder(const std::string& text, const std::string& home);

// A path without the slashes at its end ("/" stays).
std::string withouttrailingslashes(std::string path);
