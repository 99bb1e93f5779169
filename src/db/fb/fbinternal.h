#pragma once
// Pieces of the Firebird layer shared by its own sources (connections, services); not for
// the rest of the program.
#include "fbapi.h"

#include <firebird/Interface.h>

namespace fb {

Firebird::IMaster* master();

// A status wrapper that gives its status object back on every path.
struct Status {
    Firebird::ThrowStatusWrapper w{master()->getStatus()};
    ~Status() { w.dispose(); }
    Firebird::ThrowStatusWrapper* operator&() { return &w; }
};

// Firebird's text, codes, SQLSTATE and OS error of a failed call.
Error toError(const Firebird::FbException& e);

} // namespace fb
