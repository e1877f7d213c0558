#pragma once

#include <string>

// The verification library's file name.
extern const char* const kVerifierLibraryFileName;
// The folder of a build tree that holds the verification library.
extern const char* const kVerifierBuildFolderName;

// The verification library in the folder of a module (a program or a shared
// library) given by its absolute path; empty when the path is not absolute
// or the folder holds no such file. Hosts load only by absolute path, so the
// loader never searches its own folders for the name.
std::string FindVerifierLibraryBeside(const std::string& modulePath);

// The verification library of the build tree a module (given by its
// absolute path) was built in: the nearest folder at or above the module's
// own whose "verifier" folder holds the library. Programs and libraries of
// a build lie at several depths below its root, so none is assumed. Empty
// when the path is not absolute or no folder above holds one.
std::string FindVerifierLibraryInBuild(const std::string& modulePath);
