// Finding a running player of the same program file and handing this copy's command line to it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/instance_lock.h"
#include "platform/protocol.h"
#include "platform/remote_channel.h"

namespace plovex {

// Walks the running players: one that answers 5890 to request 0 and, after record 109 with this
// program's file name, 0 to request 666 is the running player. Returns 0 with *connection open to
// it, or -1 when there is none (this copy becomes the player). A player that does not answer in
// time is passed over when it runs from another program file (this copy then starts its own);
// one of this program file (or of one that cannot be told) that does not answer, with no other
// player of it answering, returns 1 with its process id in *silentPid: this copy must not start
// a second player of the same file beside it.
int FindRunningPlayer(RemoteConnection* connection, pid_t* silentPid = nullptr);

// What a start says of a player that does not answer.
std::string SilentPlayerText(pid_t pid);

// The directory a name resolves in, as the sender sees it: this copy's current directory for a
// relative name, else the name without its file part ("/" for a name in the root).
std::string NameDirectory(std::string_view name);

// Sends each name of the text to the player as record 103 (its directory) and record 100 (the name
// as written). Returns 0, or -1 when the player went away.
int OpenCommandLineTo(RemoteConnection* connection, std::string_view text);

// Hands the command-line text over: with no text the player comes to the front; otherwise the
// first sender clears its list, every sender adds its names, and once no copy has been busy for
// about a second the first sender starts the player from the first entry. Copies that waited for a
// starting player, and "/ADD" command lines, only add. Releases the start-up lock at the end.
// Returns 0 when the player took every name, -1 when it went away part-way, 1 when it stopped
// answering part-way.
int HandOver(RemoteConnection* connection, std::string_view text, InitLock* lock);

}  // namespace plovex
