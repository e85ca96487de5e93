/*
 * Reads a net of nine points from text, line by line. A line whose first characters after spaces
 * and tabs are "P[" must hold one whole point; other lines are passed over unless they contain a
 * NUL byte. A cursor moves through a point line from left to right, and the step that fails leaves
 * the phrase that readnet builds into its message. Points gather in a local array and reach the
 * caller's net only once all nine are there, so a false return leaves that net as it was.
 */
#include "surface/netfile.h"

#include "surface/decimal.h"

namespace {

// One line read from left to right; what it wanted when it failed.
struct cursor {
    std::string_view text;
    size_t at = 0;
    std::string wanted;

    void skipblanks() {
        while (at < text.size() && (text[at] == ' ' || text[at] == '\t' || text[at] == '\r')) {
            at++;
        }
    }
    // Blanks may stand before any character taken here. On failure the position stays at the
    // character that did not match, or at the line's end, which readnet later tests.
    bool take(char c) {
        skipblanks();
        if (at < text.size() && text[at] == c) {
            at++;
            return true;
        }
        wanted = at < text.size() ? std::string("'") + c + "' where the line has '" +
                                        std::string(text.substr(at, 1)) + "'"
                                  : std::string("'") + c + "', but the line ends first";
        return false;
    }
    // The word up to the next blank, comma or bracket.
    std::string_view word() {
        // Empty, with nothing consumed, when a comma, a closing bracket or the line's end comes
        // first.
        skipblanks();
        const size_t start = at;
        while (at < text.size() && text[at] != ' ' && text[at] != '\t' && text[at] != '\r' &&
               text[at] != ',' && text[at] != ')' && text[at] != ']') {
            at++;
        }
        return text.substr(start, at - start);
    }
};

const char pointform[] = "a point is written P[i][j] = (x, y, z)";

// Exactly one digit, so "00" and "+1" are refused; the caller can subscript its 3 x 3 arrays with
// the result unchecked.
bool readindex(cursor& line, int* index) {
    std::string_view digits = line.word();
    if (digits.size() != 1 || digits[0] < '0' || digits[0] > '2') {
        line.wanted = "P[i][j] names one of the nine points: i and j go from 0 to 2, not '" +
                      std::string(digits) + "'";
        return false;
    }
    *index = digits[0] - '0';
    return true;
}

bool readcoordinate(cursor& line, extended* value) {
    std::string_view number = line.word();
    if (number.empty()) {
        line.wanted = line.at < line.text.size()
                          ? std::string("a number where the line has '") +
                                std::string(line.text.substr(line.at, 1)) + "'"
                          : std::string("a number, but the line ends first");
        return false;
    }
    if (!extendedfromdecimal(number, value)) {
        line.wanted = "a number written as the report writes one (\"-12.5\"), not '" +
                      std::string(number) + "'";
        return false;
    }
    return true;
}

// "P[i][j] = (x, y, z)" after the line's first blanks.
bool readpoint(cursor& line, int* i, int* j, controlpoint* point) {
    // Needs the position on the 'P' of a line that ispointline accepted, since these two
    // characters are skipped untested.
    line.at += 2;  // "P["
    // The chain stops at its first failure, so `wanted` belongs to that step; the point may then
    // be partly filled.
    if (!readindex(line, i) || !line.take(']') || !line.take('[') || !readindex(line, j) ||
        !line.take(']') || !line.take('=') || !line.take('(') || !readcoordinate(line, &point->x) ||
        !line.take(',') || !readcoordinate(line, &point->y) || !line.take(',') ||
        !readcoordinate(line, &point->z) || !line.take(')')) {
        return false;
    }
    // Also passes the '\r' of a line that ends in "\r\n".
    line.skipblanks();
    if (line.at < line.text.size()) {
        line.wanted = "nothing after the point's ')'";
        return false;
    }
    return true;
}

bool ispointline(std::string_view line) {
    const size_t first = line.find_first_not_of(" \t");
    return first != std::string_view::npos && line.substr(first, 2) == "P[";
}

bool fail(netproblem* problem, size_t line, std::string what, std::string_view text) {
    problem->line = line;
    problem->what = std::move(what);
    problem->text = std::string(text);
    return false;
}

}  // namespace

bool readnet(std::string_view text, controlnettype* net, netproblem* problem) {
    controlpoint points[3][3];
    // The line that gave each point; 0 means not given yet, as lines count from 1.
    size_t givenon[3][3] = {};
    size_t number = 0;  // of the line, from 1
    // With "a\nb" (size 3) the starts are 0 and 2, then 4 ends the loop. The `<=` admits an empty
    // last line.
    for (size_t start = 0; start <= text.size();) {
        size_t end = text.find('\n', start);
        end = end == std::string_view::npos ? text.size() : end;
        std::string_view line = text.substr(start, end - start);
        number++;
        start = end + 1;
        if (line.find('\0') != std::string_view::npos) {
            return fail(problem, number, "a NUL byte: this is no text", line);
        }
        if (!ispointline(line)) {
            continue;
        }
        cursor reading{.text = line, .at = line.find('P'), .wanted = {}};
        int i = 0, j = 0;
        controlpoint point;
        if (!readpoint(reading, &i, &j, &point)) {
            reading.skipblanks();
            // Nothing but blanks left means the line ended early, and that message replaces
            // `wanted`.
            const bool cut = reading.at >= line.size();
            return fail(problem, number,
                        (cut ? std::string("is cut short: the line ends before the point does (")
                             : "wants " + reading.wanted + " (") +
                            pointform + ")",
                        line);
        }
        // A repeat is refused even when its coordinates are the same.
        if (givenon[i][j] != 0) {
            return fail(problem, number,
                        "P[" + std::to_string(i) + "][" + std::to_string(j) +
                            "] is given a second time (first on line " +
                            std::to_string(givenon[i][j]) + ")",
                        line);
        }
        givenon[i][j] = number;
        points[i][j] = point;
    }
    for (int i = 0; i < 3; i++) {
        for (int j = 0; j < 3; j++) {
            if (givenon[i][j] == 0) {
                return fail(problem, 0,
                            "P[" + std::to_string(i) + "][" + std::to_string(j) +
                                "] is missing: the net wants all nine points, P[0][0] to P[2][2]",
                            "");
            }
        }
    }
    for (int i = 0; i < 3; i++) {
        for (int j = 0; j < 3; j++) {
            (*net)[i][j] = points[i][j];
        }
    }
    return true;
}
