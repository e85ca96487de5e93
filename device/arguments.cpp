/*
 * Turns a command line into checked option values, and renders the same table of rules as help,
 * error wording and a bash completion script. A cursor moves over argv; readoption finds the rule
 * for the argument under it, takes the value through optionvalue and checks it by the rule's kind,
 * answering -1 to carry on or an exit status to stop. nextargument must run before each option is
 * read, since it splits the name from the text after an equals sign. Help, choices and completion
 * all filter their rows by thisbuild, so they agree on what exists.
 */
#include "device/arguments.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "device/contract/adapters.h"
#include "device/keys/pckeys.h"
#include "device/text/excerpt.h"

// The index starts on the program's own name, so the first nextargument lands on argv[1]; the
// cursor's name is empty until that call.
argumentcursor startarguments(int argc, char** argv) {
    return {argc, argv, 0, std::string(), nullptr, false, false};
}

bool nextargument(argumentcursor* cursor) {
    cursor->index++;
    // Only the first "--" is stepped over: once optionsended is set, a second one comes out as a
    // plain argument.
    if (!cursor->optionsended && cursor->index < cursor->argc &&
        std::strcmp(cursor->argv[cursor->index], "--") == 0) {
        cursor->optionsended = true;
        cursor->index++;
    }
    if (cursor->index >= cursor->argc) {
        return false;
    }
    const char* argument = cursor->argv[cursor->index];
    // One dash does not make an option here: "-h" arrives as a plain argument, is never split at
    // an equals sign, and is matched as an alias in rulenamed.
    cursor->isoption = !cursor->optionsended && std::strncmp(argument, "--", 2) == 0;
    const char* equals = cursor->isoption ? std::strchr(argument, '=') : nullptr;
    // The split is at the first equals sign, so "--keys=a=b" gives the name "--keys" and the value
    // "a=b".
    if (equals != nullptr) {
        cursor->name.assign(argument, equals);
        cursor->attached = equals + 1;
    } else {
        cursor->name = argument;
        cursor->attached = nullptr;
    }
    return true;
}

const char* optionvalue(argumentcursor* cursor) {
    if (cursor->attached != nullptr) {
        const char* value = cursor->attached;
        // Cleared once handed out, so a second call moves on to the next argument instead of
        // giving the same text again.
        cursor->attached = nullptr;
        return value;
    }
    if (cursor->index + 1 >= cursor->argc) {
        return nullptr;
    }
    // Moving the index consumes the argument whatever it looks like: in "--trace --x" the value is
    // "--x", and nextargument goes on after it.
    cursor->index++;
    return cursor->argv[cursor->index];
}

// strtol and strtod step over leading blanks; a number here has none on either side.
static bool startsanumber(const char* text) {
    // The cast matters: isspace is undefined for a negative char, which a byte above 127 can be.
    return *text != '\0' && !std::isspace(static_cast<unsigned char>(*text));
}

bool wholenumber(const char* text, long low, long high, long* value) {
    if (!startsanumber(text)) {
        return false;
    }
    char* end = nullptr;
    // strtol sets errno on failure but does not clear it on success, so a value left by an earlier
    // call would refuse a good number.
    errno = 0;
    long number = std::strtol(text, &end, 10);
    // Without any digits end stays at the start of the text, which is not its terminator, so "abc"
    // fails the same test as "12x". On failure *value keeps what it had.
    if (errno != 0 || *end != '\0' || number < low || number > high) {
        return false;
    }
    *value = number;
    return true;
}

bool realnumber(const char* text, double low, double high, double* value) {
    if (!startsanumber(text)) {
        return false;
    }
    char* end = nullptr;
    errno = 0;
    double number = std::strtod(text, &end);
    // strtod also reads "inf" and "nan". A NaN compares false with both bounds and would pass the
    // range test, so isfinite has to refuse it.
    if (errno != 0 || *end != '\0' || !std::isfinite(number) || number < low || number > high) {
        return false;
    }
    *value = number;
    return true;
}

#if defined(_WIN32)
// One bit, tested against the builds masks with &. A const at namespace scope is private to its
// source file by default; the extern declaration in the header is what lets other files link to
// it.
const unsigned thisbuild = forwindows;
#elif defined(__EMSCRIPTEN__)
const unsigned thisbuild = forweb;
#else
const unsigned thisbuild = forposix;
#endif

int optionerror(const char* program, const std::string& message) {
    std::fprintf(stderr, "%s: %s\nTry '%s --help' for more information.\n", program,
                 message.c_str(), program);
    return 2;
}

// Hidden options fail this test but readoption still accepts them; it looks only at the builds
// mask.
bool optionshown(const optionrule& rule) {
    return rule.help != nullptr && (rule.builds & thisbuild) != 0;
}

std::vector<optionchoice> buildchoices(const optionrule& rule) {
    std::vector<optionchoice> choices;
    // The conditional yields a temporary, a copy of the still empty list when the rule has no
    // choices, so the loop never walks the vector it is appending to.
    for (const optionchoice& c : rule.choices != nullptr ? rule.choices() : choices) {
        if ((c.builds & thisbuild) != 0) {
            choices.push_back(c);
        }
    }
    return choices;
}

// "a, b or c"
static std::string wordlist(const std::vector<optionchoice>& choices, const char* between,
                            const char* last) {
    std::string words;
    for (size_t k = 0; k < choices.size(); k++) {
        words += k == 0 ? "" : k + 1 == choices.size() ? last : between;
        words += choices[k].word;
    }
    return words;
}

static std::string numbertext(double number) {
    char text[32];
    // This format drops trailing zeros, so a bound of 640.0 reads "640" and 0.5 stays "0.5". With
    // 15 digits, a sign, a point and an exponent the text still fits the buffer.
    std::snprintf(text, sizeof text, "%.15g", number);
    return text;
}

// What a rule's value must be, as the message of a bad value says it.
static std::string wantedvalue(const optionrule& rule) {
    switch (rule.kind) {
        case takeschoice:
            return wordlist(buildchoices(rule), ", ", " or ");
        case takeswhole:
            return "a whole number from " + numbertext(rule.low) + " to " + numbertext(rule.high);
        case takesreal:
            return "a number from " + numbertext(rule.low) + " to " + numbertext(rule.high);
        case takesfolder:
            return "a folder name";
        case takesfilepair:
            return "two file names: " + std::string(rule.name) + " IN OUT";
        default:
            return "a file name";
    }
}

std::string badvaluemessage(const optionrule& rule, const char* value, const char* named) {
    return "invalid value '" + excerptedtext(value) + "' for " +
           (named != nullptr ? named : rule.name) + ": it takes " + wantedvalue(rule);
}

// Compares the full name only and ignores the build; aliases are matched in rulenamed alone.
const optionrule* rulenamedin(const optionrules& rules, const char* name) {
    for (const optionrule* rule : rules) {
        if (std::strcmp(rule->name, name) == 0) {
            return rule;
        }
    }
    return nullptr;
}

std::vector<optionchoice> adapterchoices() {
    std::vector<optionchoice> choices;
    for (const adapter& a : adapters) {
        // The kind travels as the choice's plain int, which a setter such as setchoice casts back
        // to the type of its settings member.
        choices.push_back({a.name, a.kind, foreverybuild});
    }
    return choices;
}

// The value checked against its rule's kind; false when the rule does not take it.
static bool takevalue(const optionrule& rule, const char* text, givenvalue* value) {
    // Stored for every kind and before the check, because setters such as settext read the text
    // itself.
    value->text = text;
    switch (rule.kind) {
        case takesfile:
        case takesfolder:
            return *text != '\0';
        case takeswhole:
            return wholenumber(text, static_cast<long>(rule.low), static_cast<long>(rule.high),
                               &value->whole);
        case takesreal:
            return realnumber(text, rule.low, rule.high, &value->real);
        case takeschoice:
            // Only this build's words are tried, so a word of another build is refused with a
            // message that lists just the words that work here.
            for (const optionchoice& c : buildchoices(rule)) {
                if (c.word == text) {
                    value->choice = c.value;
                    return true;
                }
            }
            return false;
        // Plain texts and key scripts are taken as given, even when empty.
        default:
            return true;
    }
}

static const optionrule* rulenamed(const optionrules& rules, const argumentcursor& cursor) {
    // On Windows "/?" asks for the help, as Windows programs take it.
    bool slashhelp = thisbuild == forwindows && cursor.name == "/?";
    // An alias or "/?" counts only for a plain argument. The first matching row wins, so a name
    // used twice in a table reaches its earlier row.
    for (const optionrule* rule : rules) {
        bool alias = rule->alias != nullptr && cursor.name == rule->alias;
        if (cursor.name == rule->name ||
            (!cursor.isoption && (alias || (slashhelp && rule->kind == showshelp)))) {
            return rule;
        }
    }
    return nullptr;
}

// The kinds that refuse "--name=VALUE" and get no value branch in the completion.
static bool takesnovalue(optionkind kind) {
    return kind == takesnothing || kind == showshelp || kind == showsversion ||
           kind == showscompletion;
}

// An option that ends the program at once: the help or the version, printed.
static int endingoption(const optionrule& rule, const optionprogram& program,
                        const optionrules& rules) {
    // The text goes to standard output, unlike mistakes, and the status 0 still stops readoptions,
    // which continues on -1 alone.
    std::string text = rule.kind == showshelp ? optionhelp(program, rules)
                       : rule.kind == showscompletion
                           ? bashcompletion(program, rules)
                           : std::string(program.name) + " " + program.version + "\n";
    std::fputs(text.c_str(), stdout);
    return 0;
}

static int pairvalue(argumentcursor* cursor, const optionprogram& program, const optionrule& rule,
                     givenvalue* value) {
    // The "=" form is refused by leaving input null. Otherwise the two calls of optionvalue take
    // the next two arguments in order, and a missing second one leaves output null.
    const char* input = cursor->attached == nullptr ? optionvalue(cursor) : nullptr;
    const char* output = input == nullptr ? nullptr : optionvalue(cursor);
    // The null test on output must come first: output is null whenever input is, so both pointers
    // can be read after it.
    if (output == nullptr || *input == '\0' || *output == '\0') {
        return optionerror(program.name,
                           "option '" + std::string(rule.name) + "' takes " + wantedvalue(rule));
    }
    value->text = input;
    value->second = output;
    return -1;
}

int readoption(argumentcursor* cursor, const optionprogram& program, const optionrules& rules,
               size_t* row, givenvalue* value) {
    // After "--" no rule is looked up, so "-- --keys" ends as an unexpected argument, not as the
    // option.
    const optionrule* rule = cursor->optionsended ? nullptr : rulenamed(rules, *cursor);
    if (rule == nullptr) {
        return optionerror(program.name, std::string(cursor->isoption ? "unknown option '"
                                                                      : "unexpected argument '") +
                                             excerptedtext(cursor->name) + "'");
    }
    std::string name = rule->name;
    // Tested after the lookup, so an option of another build is named as such instead of being
    // called unknown, and before any value is consumed.
    if ((rule->builds & thisbuild) == 0) {
        return optionerror(program.name, "option '" + name + "' is not in this build");
    }
    *row = static_cast<size_t>(std::find(rules.begin(), rules.end(), rule) - rules.begin());
    // Catches "--help=x" before the help is printed; the flags and ending options below never look
    // at attached.
    if (takesnovalue(rule->kind) && cursor->attached != nullptr) {
        return optionerror(program.name, "option '" + name + "' takes no value");
    }
    if (rule->kind == showshelp || rule->kind == showsversion || rule->kind == showscompletion) {
        return endingoption(*rule, program, rules);
    }
    // The value keeps its defaults here; a setter such as setflag does not read it.
    if (rule->kind == takesnothing) {
        return -1;
    }
    if (rule->kind == takesfilepair) {
        return pairvalue(cursor, program, *rule, value);
    }
    const char* text = optionvalue(cursor);
    if (text == nullptr) {
        return optionerror(program.name, "option '" + name + "' needs a value");
    }
    // The row is already stored at this point, so on -1 the caller can index its table with it and
    // call the setter.
    return takevalue(*rule, text, value) ? -1
                                         : optionerror(program.name, badvaluemessage(*rule, text));
}

// The help's columns: an option's text starts at helpindent, lines end by helpwidth.
static const size_t helpindent = 22;
static const size_t helpwidth = 80;

// Fills lines greedily, word by word. An empty text gives an empty result, without even a margin.
std::string helpparagraph(const std::string& text, size_t indent) {
    const std::string margin(indent, ' ');
    std::string lines, line;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find(' ', at);
        std::string word = text.substr(at, end == std::string::npos ? end : end - at);
        at = end == std::string::npos ? text.size() : end + 1;
        // With an indent of 22 a line holds 58 characters of text. The test for an empty line lets
        // a word longer than that start a line, instead of first putting out a blank one.
        if (!line.empty() && indent + line.size() + 1 + word.size() > helpwidth) {
            lines += margin + line + "\n";
            line.clear();
        }
        line += (line.empty() ? "" : " ") + word;
    }
    return line.empty() ? lines : lines + margin + line + "\n";
}

// "--help, -h", "--lang pt|en", "--trace FILE"
static std::string helphead(const optionrule& rule) {
    std::string head = rule.name;
    head += rule.alias != nullptr ? std::string(", ") + rule.alias : "";
    // Shown only where rulenamed also accepts it, so the two conditions must change together.
    head += thisbuild == forwindows && rule.kind == showshelp ? ", /?" : "";
    if (rule.kind == takeschoice) {
        head += " " + wordlist(buildchoices(rule), "|", "|");
    } else if (rule.valuename != nullptr) {
        head += std::string(" ") + rule.valuename;
    }
    return head;
}

// One option's lines: its head, and its text beside it when the head leaves room.
static std::string helpentry(const optionrule& rule) {
    // A string cannot be made from null, so this is called only for rules that pass optionshown.
    std::string text = rule.help;
    text += rule.morehelp != nullptr ? (text.empty() ? "" : " ") + rule.morehelp() : "";
    std::string head = "  " + helphead(rule);
    std::string paragraph = helpparagraph(text, helpindent);
    // The head needs at least one blank before the text: 21 characters still share the line, 22
    // put the text on the next one.
    if (head.size() + 1 > helpindent) {
        return head + "\n" + paragraph;
    }
    // The paragraph opens with 22 blanks, and as many are cut as the head takes up. "  --help, -h"
    // has 12 characters, so 10 blanks remain and the text starts in its column.
    return head + paragraph.substr(head.size());
}

std::string optionhelp(const optionprogram& program, const optionrules& rules) {
    std::string help = program.preface(program.name);
    const char* group = nullptr;
    for (const optionrule* rule : rules) {
        if (!optionshown(*rule)) {
            continue;
        }
        // Headings follow the order of the table: rows of one group must stand together or the
        // heading is printed again. A row without a group falls under the heading above it.
        if (rule->group != nullptr && (group == nullptr || std::strcmp(group, rule->group) != 0)) {
            help += (group == nullptr ? "" : "\n") + std::string(rule->group) + ":\n";
            group = rule->group;
        }
        help += helpentry(*rule);
    }
    return help + program.epilogue();
}

// The completion's helpers, the same in every program's file: the key names of a key script,
// the word being completed and the option before it, file and folder names.
static const char completionhelpers[] = R"(
# A key script is one word of several names: complete its last name, keeping the ones
# before it (and an opening quote) as they were typed.
_bezier_complete_keys() {
    local cur=$1 before="" last=$1
    if [[ $cur == *" "* ]]; then
        before=${cur% *}" "
        last=${cur##* }
    elif [[ $cur == [\"\']* ]]; then
        before=${cur:0:1}
        last=${cur:1}
    fi
    local name
    COMPREPLY=()
    while IFS= read -r name; do
        COMPREPLY+=("$before$name")
    done < <(compgen -W "$_bezier_keynames" -- "$last")
    compopt -o nospace 2>/dev/null
}

# The word being completed and the two before it; "--keys=Al" counts as "--keys" "Al".
_bezier_words() {
    cur=${COMP_WORDS[COMP_CWORD]}
    prev=""
    prevprev=""
    if ((COMP_CWORD > 0)); then
        prev=${COMP_WORDS[COMP_CWORD - 1]}
    fi
    if ((COMP_CWORD > 1)); then
        prevprev=${COMP_WORDS[COMP_CWORD - 2]}
    fi
    if [[ $cur == "=" ]]; then
        cur=""
    elif [[ $prev == "=" ]]; then
        prev=$prevprev
        prevprev=""
    fi
}

_bezier_files() {
    compopt -o filenames 2>/dev/null
    mapfile -t COMPREPLY < <(compgen -"$1" -- "$2")
}

_bezier_words_of() {
    mapfile -t COMPREPLY < <(compgen -W "$1" -- "$2")
}
)";

static std::string keynames() {
    std::string names;
    for (const pckey& key : pckeys) {
        // The separator depends on names being empty, not on the position, since keys that are no
        // script words are skipped.
        names += key.scriptword ? (names.empty() ? "" : " ") + std::string(key.name) : "";
    }
    return names;
}

// The words a value of the rule completes with; empty for none.
static std::string valuewords(const optionrule& rule) {
    std::string words;
    if (rule.kind == takeschoice) {
        words = wordlist(buildchoices(rule), " ", " ");
    } else if (rule.kind == takeswhole && rule.high - rule.low < 16) {
        // Only short ranges are spelled out: 0 to 15 gives sixteen words, while 0 to 16 gives
        // none.
        for (long n = static_cast<long>(rule.low); n <= static_cast<long>(rule.high); n++) {
            words += (words.empty() ? "" : " ") + std::to_string(n);
        }
    }
    return words;
}

// The case branch that completes the value of one option.
static std::string valuebranch(const optionrule& rule) {
    std::string branch = std::string("        ") + rule.name + ") ";
    switch (rule.kind) {
        case takeskeys:
            return branch + "_bezier_complete_keys \"$cur\" ;;\n";
        case takesfile:
        // For a pair this branch completes the first file only; the second is handled by a test
        // that bashcompletion writes ahead of the case.
        case takesfilepair:
            return branch + "_bezier_files f \"$cur\" ;;\n";
        case takesfolder:
            return branch + "_bezier_files d \"$cur\" ;;\n";
        default:
            // Texts, real numbers and long ranges have no words, so the branch offers nothing. It
            // is still written, or the value would fall through to the list of option names.
            return branch + "_bezier_words_of \"" + valuewords(rule) + "\" \"$cur\" ;;\n";
    }
}

std::string bashcompletion(const optionprogram& program, const optionrules& rules) {
    std::string function = std::string("_") + program.name;
    std::string text = std::string("# bash completion for ") + program.name + ", written by '" +
                       program.name +
                       " --bash-completion' from its table of\n# options: the options this "
                       "build has, their values and the key names of a key script.\n";
    text += "_bezier_keynames=\"" + keynames() + "\"\n" + completionhelpers + "\n";
    // The three words are local to the program's function, yet _bezier_words can set them because
    // bash functions see their caller's locals. Without the declaration they would stay behind in
    // the user's shell.
    text += function + "() {\n    local cur prev prevprev\n    _bezier_words\n";
    std::string names, pairs;
    for (const optionrule* rule : rules) {
        if (!optionshown(*rule)) {
            continue;
        }
        names += (names.empty() ? "" : " ") + std::string(rule->name);
        // Each pair option adds one comparison, joined by "||", for the word two places before the
        // one being completed.
        if (rule->kind == takesfilepair) {
            pairs += (pairs.empty() ? "" : " || ") + std::string("$prevprev == ") + rule->name;
        }
    }
    // While OUT is typed in "--pair IN OUT", prev is a file name that no case branch knows, so
    // this test must come before the case. It is left out when there are no pairs, as empty
    // parentheses would be a syntax error in bash.
    if (!pairs.empty()) {
        text += "    if [[ $prev != -* && ( " + pairs + " ) ]]; then\n" +
                "        _bezier_files f \"$cur\"\n        return\n    fi\n";
    }
    text += "    case $prev in\n";
    for (const optionrule* rule : rules) {
        // Hidden options get no branch, just as their names are missing from the list below.
        bool takesvalue = !takesnovalue(rule->kind) && optionshown(*rule);
        text += takesvalue ? valuebranch(*rule) : "";
    }
    // The catch-all has to be the last branch, since bash runs the first pattern that matches.
    text += "        *) _bezier_words_of \"" + names + "\" \"$cur\" ;;\n    esac\n}\n";
    return text + "complete -F " + function + " " + program.name + "\n";
}
