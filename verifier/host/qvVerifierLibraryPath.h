#pragma once

#include <string>

// The verification library's file name.
extern const char* const kVerifierLibraryFileName;

// The verification library in the folder of a module (a program or a shared
// library) given by its absolute path; empty when the path is not absolute
// or the folder holds no such file. Hosts load only by absolute path, so the
// loader never searches its own folders for the name.
std::string FindVerifierLibraryBeside(const std::string& modulePath);
