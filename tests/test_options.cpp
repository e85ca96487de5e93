// The tables of options (help, parser and completion made from one table per program) and the
// check of a run's output names, as the build in which the test runs has them: the Windows
// build runs these under wine.

#include <fcntl.h>
#include <gtest/gtest.h>
#ifdef _WIN32
#include <io.h>
#include <process.h>
#else
#include <unistd.h>
#endif

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <list>
#include <string>
#include <vector>

#include "app/plot.h"
#include "device/arguments.h"
#include "device/device.h"
#include "device/options.h"
#include "device/outputs.h"

namespace {

// A folder of this test's own, empty at the start of each test that asks for it.
std::string freshfolder(const std::string& name) {
    // Named by the process: each test case runs in a process of its own, beside the others.
    std::filesystem::path folder = std::filesystem::temp_directory_path() /
                                   ("test_options_" + std::to_string(getpid()) + "_" + name);
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    return folder.generic_string();
}

// Runs body with a standard stream sent to a file; returns what it wrote.
std::string capture(int descriptor, const std::function<void()>& body) {
    static const struct capturefolder {
        std::string path = freshfolder("captured");
        ~capturefolder() { std::filesystem::remove_all(path); }
    } captured;
    const std::string& folder = captured.path;
    static int captures = 0;
    std::string path = folder + "/" + std::to_string(++captures);
    std::fflush(nullptr);
    int saved = dup(descriptor);
#ifdef _WIN32
    // The bytes as written, as the programs set their streams: no CR before each LF.
    int target = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_BINARY, 0600);
    dup2(target, descriptor);
    _setmode(descriptor, _O_BINARY);
#else
    int target = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(target, descriptor);
#endif
    close(target);
    body();
    std::fflush(nullptr);
    dup2(saved, descriptor);
    close(saved);
    std::string text;
    FILE* file = std::fopen(path.c_str(), "rb");
    for (int c = file != nullptr ? std::getc(file) : EOF; c != EOF; c = std::getc(file)) {
        text.push_back(static_cast<char>(c));
    }
    if (file != nullptr) {
        std::fclose(file);
    }
    return text;
}

struct commandline {
    std::vector<std::string> words;
    std::vector<char*> argv;
    explicit commandline(const std::vector<std::string>& arguments, const char* program) {
        words.push_back(program);
        words.insert(words.end(), arguments.begin(), arguments.end());
        for (std::string& word : words) {
            argv.push_back(word.data());
        }
    }
    int argc() const { return static_cast<int>(argv.size()); }
    char** arguments() const { return const_cast<char**>(argv.data()); }
};

// A command line that lives as long as the test program: the settings point into it.
const commandline& keptcommandline(const std::vector<std::string>& arguments, const char* program) {
    static std::list<commandline> lines;
    return lines.emplace_back(arguments, program);
}

void setenvironment(const char* name, const char* value) {
#ifdef _WIN32
    _putenv_s(name, value != nullptr ? value : "");
#else
    if (value != nullptr) {
        setenv(name, value, 1);
    } else {
        unsetenv(name);
    }
#endif
}

// Whether this build records the GIF (--record).
bool gifrecorded() {
    return optionshown(*rulenamedin(deviceoptionrules(), "--record"));
}

struct viewrun {
    int status;
    std::string out, err;
    devicesettings settings;
};

viewrun parseview(const std::vector<std::string>& arguments) {
    const commandline& line = keptcommandline(arguments, "bezierview");
    viewrun run{};
    run.err = capture(2, [&] {
        run.out = capture(1, [&] {
            run.status =
                parsedeviceoptions(line.argc(), line.arguments(), "bezierview", &run.settings);
        });
    });
    return run;
}

struct plotrun {
    int status;
    std::string out, err;
};

plotrun runbezierplot(const std::vector<std::string>& arguments) {
    commandline line(arguments, "bezierplot");
    plotrun run{};
    run.err = capture(2, [&] {
        run.out = capture(1, [&] {
            // The program's own main but for closing standard output at the end.
            plotoptions options;
            run.status = parseplotoptions(line.argc(), line.argv.data(), &options);
            run.status = run.status == -1 ? runplot(options) : run.status;
        });
    });
    return run;
}

// The options --help lists: the first word of each line that begins with "  --".
std::vector<std::string> helpoptions(const std::string& help) {
    std::vector<std::string> names;
    size_t at = 0;
    while ((at = help.find("\n  --", at)) != std::string::npos) {
        size_t start = at + 3;
        size_t end = help.find_first_of(" ,\n", start);
        names.push_back(help.substr(start, end - start));
        at = end;
    }
    return names;
}

// The options the completion offers after "--": the words of its last case branch.
std::string completionwords(const std::string& completion) {
    size_t branch = completion.find("        *) _bezier_words_of \"");
    size_t start = completion.find('"', branch) + 1;
    return completion.substr(start, completion.find('"', start) - start);
}

// A scratch program with a table of its own: a new row is in the help, the parser and the
// completion at once, and a row another build has (or a hidden one) in none but the parser.
struct scratchsettings {
    const char* glow = nullptr;
    int colour = 0;
    long count = 0;
    bool flag = false;
};

std::vector<optionchoice> colours() {
    return {{"red", 1, foreverybuild},
            {"green", 2, foreverybuild},
            {"blue", 3, foreverybuild & ~thisbuild}};
}

std::string scratchpreface(const char* program) {
    return std::string("Usage: ") + program + "\n";
}
std::string scratchepilogue() {
    return "That is all.\n";
}

const option<scratchsettings> scratchtable[] = {
    {.rule = {.name = "--colour", .kind = takeschoice, .choices = colours, .help = "a colour"},
     .set = setchoice<&scratchsettings::colour>},
    {.rule = {.name = "--glow", .kind = takesfile, .valuename = "FILE", .help = "glows into FILE"},
     .set = settext<&scratchsettings::glow>},
    {.rule = {.name = "--count",
              .kind = takeswhole,
              .valuename = "N",
              .low = 1,
              .high = 9,
              .help = "how many"},
     .set = setwhole<&scratchsettings::count>},
    {.rule = {.name = "--elsewhere",
              .help = "an option of the other builds",
              .builds = foreverybuild & ~thisbuild},
     .set = setflag<&scratchsettings::flag>},
    {.rule = {.name = "--secret"}, .set = setflag<&scratchsettings::flag>},
    {.rule = {.name = "--help", .kind = showshelp, .help = "show this help"}},
    {.rule = {.name = "--bash-completion", .kind = showscompletion}},
};

const optionprogram scratchprogram = {
    .name = "scratch", .preface = scratchpreface, .epilogue = scratchepilogue, .version = "0"};

int parsescratch(const std::vector<std::string>& arguments, scratchsettings* settings,
                 std::string* out = nullptr, std::string* err = nullptr) {
    const commandline& line = keptcommandline(arguments, "scratch");
    int status = 0;
    std::string printed;
    std::string said = capture(2, [&] {
        printed = capture(1, [&] {
            status =
                readoptions(line.argc(), line.arguments(), scratchprogram, scratchtable, settings);
        });
    });
    if (out != nullptr) {
        *out = printed;
    }
    if (err != nullptr) {
        *err = said;
    }
    return status;
}

}  // namespace

TEST(optiontable, ARowIsInTheHelpTheParserAndTheCompletionAtOnce) {
    scratchsettings settings;
    ASSERT_EQ(parsescratch({"--glow", "g.txt", "--colour=green", "--count", "7"}, &settings), -1);
    EXPECT_STREQ(settings.glow, "g.txt");
    EXPECT_EQ(settings.colour, 2);
    EXPECT_EQ(settings.count, 7);

    std::string help, completion;
    ASSERT_EQ(parsescratch({"--help"}, &settings, &help), 0);
    EXPECT_EQ(help.rfind("Usage: scratch\n", 0), 0u) << help;
    EXPECT_NE(help.find("\n  --glow FILE         glows into FILE\n"), std::string::npos) << help;
    EXPECT_NE(help.find("\n  --colour red|green  a colour\n"), std::string::npos) << help;
    EXPECT_EQ(helpoptions(help),
              (std::vector<std::string>{"--colour", "--glow", "--count", "--help"}));
    ASSERT_EQ(parsescratch({"--bash-completion"}, &settings, &completion), 0);
    EXPECT_EQ(completionwords(completion), "--colour --glow --count --help") << completion;
    EXPECT_NE(completion.find("--colour) _bezier_words_of \"red green\""), std::string::npos);
    EXPECT_NE(completion.find("--glow) _bezier_files f"), std::string::npos);
    EXPECT_NE(completion.find("complete -F _scratch scratch\n"), std::string::npos);

    // The row of the other builds and its value are not this build's; the hidden one is.
    std::string error;
    EXPECT_EQ(parsescratch({"--elsewhere"}, &settings, nullptr, &error), 2);
    EXPECT_NE(error.find("option '--elsewhere' is not in this build"), std::string::npos) << error;
    EXPECT_EQ(parsescratch({"--colour", "blue"}, &settings, nullptr, &error), 2);
    EXPECT_NE(error.find("invalid value 'blue' for --colour: it takes red or green"),
              std::string::npos)
        << error;
    EXPECT_EQ(help.find("blue"), std::string::npos);
    EXPECT_EQ(help.find("--secret"), std::string::npos);
    EXPECT_EQ(completion.find("--secret"), std::string::npos);
    scratchsettings secret;
    EXPECT_EQ(parsescratch({"--secret"}, &secret), -1);
    EXPECT_TRUE(secret.flag);
}

// Each program's --help and completion list exactly the options of its table that the build
// has, in the table's order, and the parser takes each of them.
TEST(optiontable, EachProgramsHelpAndCompletionAreItsTable) {
    const struct {
        const char* program;
        const optionrules& rules;
    } programs[] = {{"bezierview", deviceoptionrules()}, {"bezierplot", plotoptionrules()}};
    for (const auto& p : programs) {
        SCOPED_TRACE(p.program);
        std::vector<std::string> shown;
        std::string words;
        for (const optionrule* rule : p.rules) {
            if (optionshown(*rule)) {
                shown.push_back(rule->name);
                words += (words.empty() ? "" : " ") + std::string(rule->name);
            }
        }
        EXPECT_GE(shown.size(), 10u);
        bool viewer = std::string(p.program) == "bezierview";
        viewrun view;
        plotrun plot;
        std::string help =
            viewer ? (view = parseview({"--help"})).out : (plot = runbezierplot({"--help"})).out;
        std::string completion = viewer ? (view = parseview({"--bash-completion"})).out
                                        : (plot = runbezierplot({"--bash-completion"})).out;
        EXPECT_EQ(helpoptions(help), shown) << help;
        EXPECT_EQ(completionwords(completion), words) << completion;
        EXPECT_NE(completion.find(std::string("complete -F _") + p.program + " " + p.program),
                  std::string::npos);
    }
}

// What this build lacks is neither in its help nor taken; /? is the help on Windows only.
TEST(optiontable, TheHelpTellsTheTruthOfTheBuild) {
    viewrun help = parseview({"--help"});
    ASSERT_EQ(help.status, 0);
    bool gif = thisbuild == forposix;
    EXPECT_EQ(help.out.find("\n  --record FILE") != std::string::npos, gif) << help.out;
    EXPECT_EQ(parseview({"--record", "r.gif"}).status, gif ? -1 : 2);
    bool english = thisbuild != forwindows;
    EXPECT_EQ(help.out.find("--lang pt|en") != std::string::npos, english) << help.out;
    EXPECT_EQ(parseview({"--lang", "en"}).status, english ? -1 : 2);
    // Both desktop windows (SDL's, Windows's GDI window) draw between whole scales either way.
    bool window = thisbuild == forposix || thisbuild == forwindows;
    EXPECT_EQ(help.out.find("\n  --scaling sharp|nearest") != std::string::npos, window)
        << help.out;
    EXPECT_EQ(parseview({"--scaling", "nearest"}).status, window ? -1 : 2);
    bool windows = thisbuild == forwindows;
    EXPECT_EQ(help.out.find("SIGINT") == std::string::npos, windows) << help.out;
    EXPECT_EQ(help.out.find("Ctrl-Break") != std::string::npos, windows) << help.out;
    EXPECT_EQ(help.out.find("--help, -h, /?") != std::string::npos, windows) << help.out;
    viewrun slash = parseview({"/?"});
    EXPECT_EQ(slash.status, windows ? 0 : 2) << slash.err;
    EXPECT_EQ(slash.out, windows ? help.out : "");
    plotrun plotslash = runbezierplot({"/?"});
    EXPECT_EQ(plotslash.status, windows ? 0 : 2) << plotslash.err;
    EXPECT_EQ(plotslash.out.rfind("Usage: bezierplot", 0) == 0, windows);
}

// A bad value is worded the same way by both programs.
TEST(optiontable, BothProgramsWordABadValueAlike) {
    const std::vector<std::string> arguments[] = {
        {"--adapter", "cga"}, {"--adapter=vga2"}, {"--keys", "F1 Nokey"}, {"--trace="}};
    for (const std::vector<std::string>& words : arguments) {
        SCOPED_TRACE(words[0]);
        std::vector<std::string> withoutput = words;
        withoutput.insert(withoutput.end(), {"--svg", "never.svg"});
        viewrun view = parseview(words);
        plotrun plot = runbezierplot(withoutput);
        ASSERT_EQ(plot.status, 2);
        if (words[0] == "--keys") {  // the viewer reads its script when it starts
            EXPECT_NE(plot.err.find("unknown key 'Nokey' in --keys"), std::string::npos);
            continue;
        }
        ASSERT_EQ(view.status, 2);
        ASSERT_EQ(view.err.rfind("bezierview: invalid value '", 0), 0u) << view.err;
        std::string said = view.err.substr(12, view.err.find('\n') - 12);
        EXPECT_EQ(plot.err.rfind("bezierplot: " + said + "\n", 0), 0u) << view.err << plot.err;
    }
}

// An invalid BEZIERVIEW_LANG stops a run that does not say the language itself, and nothing
// else: the help, the version and --lang have the last word.
TEST(optiontable, TheLanguageOptionHasTheLastWordOverTheEnvironment) {
    setenvironment("BEZIERVIEW_LANG", "klingon");
    const struct {
        std::vector<std::string> arguments;
        int status;
    } cases[] = {
        {{"--help"}, 0},
        {{"--version"}, 0},
        {{"--lang", "pt"}, -1},
        {{"--device", "headless"}, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments[0]);
        viewrun run = parseview(c.arguments);
        EXPECT_EQ(run.status, c.status) << run.err;
        if (c.status == 2) {
            EXPECT_NE(run.err.find("invalid value 'klingon' for BEZIERVIEW_LANG: it takes pt"),
                      std::string::npos)
                << run.err;
        } else {
            EXPECT_EQ(run.err, "");
        }
    }
    setenvironment("BEZIERVIEW_LANG", nullptr);
}

// Pairs of output names, each pair naming one file (or a frame file of a frames folder): both
// programs refuse the run with status 2 before anything is written.
TEST(outputnames, EveryPairThatNamesOneFileIsRefusedAtStart) {
    const std::string folder = freshfolder("pairs");
    std::filesystem::create_directories(folder + "/sub");
    const std::filesystem::path here = std::filesystem::current_path();
    std::filesystem::current_path(folder);
    bool windows = thisbuild == forwindows;
    const std::string whole = folder + "/n1.png";
    const struct {
        const char* program;
        std::vector<std::string> arguments;
        bool onefile;  // on this build's system
    } cases[] = {
        {"bezierplot", {"--png", "n1.png", "--trace", "./n1.png"}, true},
        {"bezierplot", {"--png", "n1.png", "--trace", whole}, true},
        {"bezierplot", {"--png", "n1.png", "--trace", "sub/../n1.png"}, true},
        {"bezierplot", {"--svg", "sub/p.svg", "--img", "sub/./p.svg"}, true},
        {"bezierplot", {"--png", "a.png", "--trace", "A.PNG"}, windows},
        {"bezierplot", {"--png", "c.png.", "--svg", "c.png"}, windows},
        {"bezierplot", {"--png", "d.png ", "--trace", "d.png"}, windows},
        {"bezierplot", {"--png", "e.png", "--trace", "sub/e.png"}, false},
        {"bezierview", {"--record", "same.txt", "--trace", "same.txt"}, true},
        {"bezierview", {"--record", "same.txt", "--trace", "./sub/../same.txt"}, true},
        {"bezierview", {"--frames", "f", "--trace", "f/frame-0001.png"}, true},
        {"bezierview", {"--frames", "f", "--trace", "./f/frame-0012.png"}, true},
        {"bezierview", {"--frames", "f", "--trace", "f/FRAME-0001.PNG"}, windows},
        {"bezierview", {"--svg", "s", "--trace", "s/frame-0002.svg"}, true},
        {"bezierview", {"--svg", "s", "--record", "s/frame-10000.svg"}, true},
        {"bezierview", {"--frames", "f", "--trace", "f/frame-1.png"}, false},
        {"bezierview", {"--frames", "f", "--svg", "f"}, false},
        {"bezierview", {"--record", "r.gif", "--trace", "r.txt"}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.program) + " " + c.arguments[1] + " " + c.arguments[3]);
        std::vector<std::string> arguments = c.arguments;
        int status = 0;
        std::string error;
        if (std::string(c.program) == "bezierplot") {
            plotrun run = runbezierplot(arguments);
            status = run.status;
            error = run.err;
        } else {
            if (!gifrecorded() && (arguments[0] == "--record" || arguments[2] == "--record")) {
                continue;  // a build without the GIF has no --record to name a file with
            }
            arguments.insert(arguments.begin(), {"--device", "headless", "--keys", "Esc"});
            viewrun run = parseview(arguments);
            ASSERT_EQ(run.status, -1) << run.err;
            error = capture(2, [&] {
                capture(1, [&] {
                    status = startdevice(run.settings);
                    if (status == -1) {
                        status = stopdevice();
                    }
                });
            });
        }
        // Not refused, the run goes on (a recording of no frame drawn here is lost: 3).
        EXPECT_EQ(status == 2, c.onefile) << status << " " << error;
        if (c.onefile) {
            EXPECT_TRUE(error.find("name the same file") != std::string::npos ||
                        error.find("names a frame file of") != std::string::npos)
                << error;
            for (const std::string& name : c.arguments) {
                bool file = std::filesystem::is_regular_file(name);
                EXPECT_FALSE(file && name != "-") << name << " was written";
            }
        }
        std::filesystem::current_path(folder);
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            if (entry.path().filename() != "sub") {
                std::filesystem::remove_all(entry.path());
            }
        }
    }
    std::filesystem::current_path(here);
    std::filesystem::remove_all(folder);
}

// A name that cannot be made is found before anything is drawn, for every output of both
// programs: a missing folder, a last name too long, standard output for the recording.
TEST(outputnames, ABadNameIsFoundAtStart) {
    const std::string folder = freshfolder("badnames");
    const std::string missing = folder + "/missing/out.file";
    const std::string toolong = folder + "/" + std::string(300, 'n');
    std::vector<std::vector<std::string>> viewer, plotter;
    for (const std::string& name : {missing, toolong}) {
        for (const char* output : {"--trace", "--record"}) {
            viewer.push_back({output, name});
        }
        for (const char* output : {"--png", "--img", "--svg", "--trace"}) {
            plotter.push_back({output, name});
        }
        plotter.push_back({"--img-to-png", folder + "/none.img", name});
    }
    viewer.push_back({"--record", "-"});
    for (std::vector<std::string> arguments : viewer) {
        SCOPED_TRACE(arguments[0] + " " + arguments[1].substr(0, 60));
        if (arguments[0] == "--record" && !gifrecorded()) {
            continue;
        }
        arguments.insert(arguments.begin(), {"--device", "headless", "--keys", "Esc"});
        viewrun run = parseview(arguments);
        ASSERT_EQ(run.status, -1) << run.err;
        int status = 0;
        std::string out;
        std::string error = capture(2, [&] {
            out = capture(1, [&] {
                status = startdevice(run.settings);
                if (status == -1) {
                    stopdevice();
                }
            });
        });
        EXPECT_EQ(status, 2) << error;
        EXPECT_EQ(out, "");
    }
    for (const std::vector<std::string>& arguments : plotter) {
        SCOPED_TRACE(arguments[0] + " " + arguments[1].substr(0, 60));
        plotrun run = runbezierplot(arguments);
        EXPECT_EQ(run.status, 2) << run.err;
        EXPECT_NE(run.err.find("cannot write"), std::string::npos) << run.err;
    }
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder),
                            std::filesystem::directory_iterator()),
              0);
    std::filesystem::remove_all(folder);
}
