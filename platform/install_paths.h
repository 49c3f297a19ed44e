// Where an installed program finds its installation's files, and where it
// keeps what it makes for one run.
//
// An installation is laid out as <prefix>/bin/<program> beside
// <prefix>/share/orb (the SQL scripts in ORBBD/SQL, the manual in Help). A
// program finds that folder from its own place, never from a path known when
// it was built; a program run from a build tree has no such folder. What a
// program writes goes under the user's install root (OrbRoot) or the user's
// cache (OrbCacheDir).
#pragma once

#include <filesystem>
#include <string>

namespace orb {

// The folder of the running program's file.
std::filesystem::path ProgramFolder();

// The installation's shared files of a program in Folder:
// Folder/../share/orb when that folder exists; empty otherwise (a build
// tree).
std::filesystem::path InstallationDataDir(const std::filesystem::path& Folder);
// The same for the running program.
std::filesystem::path InstallationDataDir();

// The user's home: $HOME, else the user database's entry, else /tmp.
std::filesystem::path UserHomeDir();

// The programs' cache of this user: $XDG_CACHE_HOME/orb when XDG_CACHE_HOME
// is an absolute path, else ~/.cache/orb (not created here).
std::filesystem::path OrbCacheDir();

// A new folder of its own under Parent (made with its missing parents),
// named Prefix followed by six random characters; only the user may enter
// it. Raises Exception when it cannot be made.
std::filesystem::path MakeRunFolder(const std::filesystem::path& Parent, const std::string& Prefix);

// Copies each regular file of From into To (made when missing) whose copy is
// missing or differs; returns false when a file could not be copied.
bool RefreshFolderCopy(const std::filesystem::path& From, const std::filesystem::path& To);

}  // namespace orb
