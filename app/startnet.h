#pragma once

// The net a run starts from: the viewer's own start net, or one read from a net file
// (--net), written as the closing report writes the nine points, so that the report of one
// run is the start of the next.

// Reads the net file (standard input for "-") and keeps its nine points for every start
// that follows; false, with the file, the line and what was wrong said on standard error in
// the program's name, when it does not give them.
bool readstartnet(const char* program, const char* path);
// Back to the viewer's own start net (the state at program load).
void forgetstartnet();
// The kept net's nine points into the control net, when a net file was read; false when not.
bool usestartnet();
