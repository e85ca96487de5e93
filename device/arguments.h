#pragma once

#include <cstddef>
#include <string>

// Walks a command line of long options, the one way both programs read theirs: "--name VALUE"
// or "--name=VALUE". A "--" ends the options: every argument after it is an argument, even
// one that begins with "--".
struct argumentcursor {
    int argc;
    char** argv;
    int index;
    std::string name;      // the option's name ("--keys"), or the whole argument
    const char* attached;  // the text after "=", or null
    bool isoption;         // the argument is an option, not a plain argument
    bool optionsended;     // a "--" has been passed
};

argumentcursor startarguments(int argc, char** argv);
// Moves to the next argument, stepping over a "--" that ends the options; false at the end.
bool nextargument(argumentcursor* cursor);
// The option's value: the text after its "=", else the next argument; null when there is none.
const char* optionvalue(argumentcursor* cursor);

// A whole number from low to high, in decimal, with nothing before or after it.
bool wholenumber(const char* text, long low, long high, long* value);
// A finite number from low to high, with nothing before or after it.
bool realnumber(const char* text, double low, double high, double* value);
