#pragma once

#include <string>

struct qvSimGuiOptions;

// The GUI library qvsimgui loads: the one beside the program, else the
// build's.
std::string FindSimGuiLibrary();

// The launcher that presentations saved from the GUI start with: the one
// beside the program, else the build's.
std::string FindSimGuiLauncher();

// Writes what the options ask for at start into the settings file's
// start-up section (the file is made when missing) and returns its path.
// Throws misc::qvException with a one-line text when it cannot be written.
std::string PrepareSimGuiSettings(const qvSimGuiOptions& options);

// The whole program: 0 when the GUI did what it was asked, else 1 with one
// line on stderr.
int SimGuiMain(int argc, const char* const* argv);
