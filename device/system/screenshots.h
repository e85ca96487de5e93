#pragma once

#include <string>

// What the windows' screenshots ask of the operating system.

// The folder where the user keeps pictures, without a separator at its end; "" for the
// current folder when there is none. On POSIX the pictures folder of the XDG user folders
// (XDG_PICTURES_DIR in user-dirs.dirs, under $XDG_CONFIG_HOME or ~/.config), else ~/Pictures
// when it is there; a folder named there that is missing, or that is the home folder itself
// (the entry switched off), is passed over. On Windows the Known Folder of pictures, else
// the user's profile folder.
std::string picturesfolder();

// What joins a folder and a file's name: "/" on POSIX, "\\" on Windows.
extern const char folderseparator;

// Makes an empty file of that name where none is, never through a symlink, so that a name
// is taken once even when two programs look for a free one together: 0 when made, else the
// errno value (EEXIST when the name is taken).
int makenewfile(const std::string& path);
