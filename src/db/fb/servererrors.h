#pragma once
// German texts for failures that come with several users or a database server: a refused
// login, a server out of reach or gone, a record changed, deleted or locked by another user.
#include "fbapi.h"

namespace fb {

// The login was refused (wrong user name or password).
bool isLoginFailure(const Error& e);
// The server cannot be reached, or the connection to it broke.
bool isConnectionLost(const Error& e);
// Another transaction changed or locks the record (an update conflict or a lock).
bool isUpdateConflict(const Error& e);

// A German sentence for a login or network failure; empty for any other error.
QString serverFailureText(const Error& e);
// A German sentence for an update conflict; empty for any other error.
QString conflictText(const Error& e);

} // namespace fb
