// The embedded engine's search for the ICU library, answered quickly.
//
// On its first attach the embedded Firebird engine looks for the ICU library
// under every name it knows (libicuuc.so.4, libicuuc.so.4_19, … some two
// hundred names) before it reaches the one this machine has. The dynamic
// loader answers each name it does not find only after mapping and unmapping
// its cache of libraries (/etc/ld.so.cache), which on some machines costs a
// quarter of a millisecond each: a tenth of a second for the engine's start,
// and the loader is held all that time, so that every other thread that loads
// a library or starts a thread waits for it.
//
// A program whose own dlopen asks LibraryToOpen first (the editor's does)
// gets a name the loader refuses at once in place of an ICU library name that
// it certainly cannot find; every other name goes to the loader unchanged.
#pragma once

namespace orb {

// True when the dynamic loader certainly finds no library by this bare file
// name: the name has no '/', LD_LIBRARY_PATH is empty, no loaded object has a
// run path of its own, no loaded object bears that name, the loader's cache
// holds no library of that name, and none of the loader's default folders
// (with their hardware subfolders) holds a file of that name. False whenever
// any of that cannot be made sure of.
bool LibraryCertainlyMissing(const char* name);

// What a program's dlopen opens for File: File itself, or, once the quick
// answer is switched on (EnableQuickIcuLookup) and File is an ICU library
// name the loader certainly cannot find, a path under /dev/null that the
// loader refuses with its usual error (dlerror tells why) without searching.
const char* LibraryToOpen(const char* file) noexcept;

// True when Opened is such a refused path: the program's dlopen then answers
// it with no library at once, without the loader (whose refusal of the path
// costs as much as a search), after dropping the error the loader still
// holds (this refusal is newer), and keeps the loader's own words for a name
// it cannot find for the program's dlerror (ErrorToTell).
bool RefuseOpen(const char* opened) noexcept;

// A call that goes to the loader answers for itself: the refusal the calling
// thread has not told yet is dropped.
void ForgetRefusal() noexcept;

// What the program's dlerror tells, given what the loader's dlerror just
// gave: the loader's error when it has one (it is newer than any refusal),
// else the calling thread's refusal not told yet, once; null when neither.
char* ErrorToTell(char* loaderError) noexcept;

// Switches the quick answer on for the rest of the program (off until then).
void EnableQuickIcuLookup() noexcept;

}  // namespace orb
