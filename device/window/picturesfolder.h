#pragma once

#include <string>

// Where the window's screenshots go, as a desktop user expects: the pictures folder of the
// XDG user folders (XDG_PICTURES_DIR in user-dirs.dirs, under $XDG_CONFIG_HOME or
// ~/.config), else ~/Pictures when it is there, else the current folder (""). A folder
// named that is not there, or that is the home folder itself (the entry switched off), is
// passed over.
std::string picturesfolder();

// The folder an XDG_PICTURES_DIR line of user-dirs.dirs names, "$HOME/" standing for the home
// folder given; "" when the text names none (another entry, a comment, a bad line).
std::string xdgpicturesentry(const std::string& line, const std::string& home);
