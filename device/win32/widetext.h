#pragma once
#include <string>
// The programs keep every text in UTF-8; Windows's W calls take UTF-16. These convert
// between the two, so that names reach the file system as the user typed them whatever the
// system's ANSI code page.
std::wstring widetext(const std::string& utf8);
std::string utf8text(const std::wstring& wide);
// A path for the W file calls: the UTF-8 name in UTF-16; one whose full form would pass
// MAX_PATH is made absolute with the \\?\ prefix, so that long paths work whether or not
// the system's long-path setting is on. Shorter names are left as given, so that Windows
// reads them as it always does (devices such as NUL, a trailing dot dropped).
std::wstring widepath(const std::string& utf8);
