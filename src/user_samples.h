// The user's own copy of the sample pictures, so that a run started from the
// desktop entry can write its PostScript files beside them: the installed
// samples are read-only for a user, and must stay untouched for root too.
#pragma once

#include <string>

namespace px {

// Where the copy lives: $XDG_DATA_HOME/parallaxor/samples, or, when that is
// unset, empty or not an absolute path, $HOME/.local/share/parallaxor/samples
// (the home folder from the password database when HOME is unset). Empty,
// with a one-line reason, when no home folder is known.
std::string UserSamplesFolder(const char* xdgDataHome, const char* home, std::string& error);

// Makes sure folder holds the pictures of installed. The copy is made once:
// a folder that exists is left as it is (the user's changes and own pictures
// stay); a missing one is filled under a temporary name beside it and then
// renamed into place, so that it appears complete or not at all. Missing
// parents are made with mode 0700. Only plain files are copied. False, with
// a one-line reason naming the folder, on failure.
bool CopySamplesOnce(const std::string& installed, const std::string& folder, std::string& error);

}  // namespace px
