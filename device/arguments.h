#pragma once

#include <cstddef>
#include <string>
#include <type_traits>
#include <vector>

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

// The builds a table row is in: a mask of these. Flip a row's column to give a build the
// option (or the value).
enum : unsigned { forposix = 1u, forwindows = 2u, forweb = 4u, foreverybuild = 7u };
// The build this program is.
extern const unsigned thisbuild;

// What an option takes, which says how its value is checked and completed.
enum optionkind {
    takesnothing,     // no value
    takestext,        // any text
    takeskeys,        // a key script (completed with the key names)
    takesfile,        // a file name, not empty
    takesfolder,      // a folder name, not empty
    takesfilepair,    // two file names, IN OUT (never "=")
    takeschoice,      // one of the row's choices
    takeswhole,       // a whole number from low to high
    takesreal,        // a number from low to high
    showshelp,        // prints the help and ends the program with 0
    showsversion,     // prints the version and ends the program with 0
    showscompletion,  // prints the bash completion and ends the program with 0
};

struct optionchoice {
    std::string word;  // as the command line gives it
    int value;
    unsigned builds;
};

// The value as the row's kind reads it.
struct givenvalue {
    const char* text = nullptr;    // the value as given (the first file of a pair)
    const char* second = nullptr;  // the second file of a pair
    long whole = 0;
    double real = 0;
    int choice = 0;  // the value of the chosen word
};

// What the walker, the help and the completion know of one option.
struct optionrule {
    const char* name;             // "--trace"
    const char* alias = nullptr;  // a second name ("-h"), or null
    optionkind kind = takesnothing;
    const char* valuename = nullptr;                   // "FILE"; a choice shows its words
    std::vector<optionchoice> (*choices)() = nullptr;  // for takeschoice
    double low = 0, high = 0;                          // for takeswhole and takesreal
    const char* group = nullptr;                       // the help's heading over the row
    const char* help = nullptr;                        // null: a hidden option
    std::string (*morehelp)() = nullptr;               // help made from other tables
    unsigned builds = foreverybuild;
};

// A row of a program's table: the rule, and what a value does to the program's settings
// (an empty text, or the whole message when the value cannot be taken).
template <typename settings>
struct option {
    optionrule rule;
    std::string (*set)(settings*, const givenvalue&) = nullptr;
};

// The setters most rows use, by the member they set.
template <auto member>
std::string settext(auto* settings, const givenvalue& value) {
    settings->*member = value.text;
    return {};
}
template <auto member>
std::string setflag(auto* settings, const givenvalue&) {
    settings->*member = true;
    return {};
}
template <auto member>
std::string setwhole(auto* settings, const givenvalue& value) {
    using field = std::remove_reference_t<decltype(settings->*member)>;
    settings->*member = static_cast<field>(value.whole);
    return {};
}
template <auto member>
std::string setreal(auto* settings, const givenvalue& value) {
    settings->*member = value.real;
    return {};
}
template <auto member>
std::string setchoice(auto* settings, const givenvalue& value) {
    using field = std::remove_reference_t<decltype(settings->*member)>;
    settings->*member = static_cast<field>(value.choice);
    return {};
}

// What a program says around its options in --help.
struct optionprogram {
    const char* name;                             // "bezierview"
    std::string (*preface)(const char* program);  // the usage and what comes before the options
    std::string (*epilogue)();                    // what comes after them
    const char* version;
};

using optionrules = std::vector<const optionrule*>;

// The rules of a table, in its order.
template <typename settings, size_t count>
optionrules rulesof(const option<settings> (&table)[count]) {
    optionrules rules;
    for (const option<settings>& row : table) {
        rules.push_back(&row.rule);
    }
    return rules;
}

// The one wording of a command-line mistake: "program: message" and where help is found, on
// standard error; the status of a bad option (2).
int optionerror(const char* program, const std::string& message);
// Whether the rule is in this build (and is no hidden option, with shown).
bool optionshown(const optionrule& rule);
// The choices of a rule that this build has.
std::vector<optionchoice> buildchoices(const optionrule& rule);
// The text of a bad value, in the one wording of both programs; named says where the value
// came from when that is not the option (an environment variable).
std::string badvaluemessage(const optionrule& rule, const char* value, const char* named = nullptr);
// The rule of that name, or null.
const optionrule* rulenamedin(const optionrules& rules, const char* name);
// The adapters, as both programs' --adapter takes them.
std::vector<optionchoice> adapterchoices();

// Reads the option at the cursor: its rule's index into *row and its value; -1 to go on,
// else the status to end with (0 after help or version, printed; 2 after a mistake, said).
int readoption(argumentcursor* cursor, const optionprogram& program, const optionrules& rules,
               size_t* row, givenvalue* value);

// The help: the preface, each option of this build under its heading, the epilogue.
std::string optionhelp(const optionprogram& program, const optionrules& rules);
// A text in lines of at most the help's width, each after an indent of that many blanks.
std::string helpparagraph(const std::string& text, size_t indent);
// A bash completion for the program, from its rules: its options and their values.
std::string bashcompletion(const optionprogram& program, const optionrules& rules);

// The whole command line through a table: each option's setter called in turn. -1 to go on,
// else the status to end with. The rules met are appended to *seen when it is given.
template <typename settings, size_t count>
int readoptions(int argc, char** argv, const optionprogram& program,
                const option<settings> (&table)[count], settings* target,
                optionrules* seen = nullptr) {
    const optionrules rules = rulesof(table);
    argumentcursor cursor = startarguments(argc, argv);
    while (nextargument(&cursor)) {
        size_t row = 0;
        givenvalue value;
        int status = readoption(&cursor, program, rules, &row, &value);
        if (status != -1) {
            return status;
        }
        std::string problem = table[row].set != nullptr ? table[row].set(target, value) : "";
        if (!problem.empty()) {
            return optionerror(program.name, problem);
        }
        if (seen != nullptr) {
            seen->push_back(rules[row]);
        }
    }
    return -1;
}
