#pragma once
// The program's arguments in UTF-8, as the user typed them: on POSIX the argv given (the
// bytes the shell passed); on Windows the UTF-16 command line, converted, so that no ANSI
// code page stands between the user's words and the program. *argc is set to their number;
// the arguments are kept for the process's life.
char** commandlinearguments(int* argc, char** argv);
