#pragma once
// Choosing the database server as the home of the installation's keyed files: once in use,
// every record-manager call of the process goes to the server, with the same operations and
// status values as the local engine.

#include <cstdint>
#include <string>

#include "data/keyed/record_manager.h"
#include "data/serverdb/server_connection.h"

namespace qv::data::serverdb {

// Connects with the logon and sends every later call to the server (and the xBase data files
// that the database-file object opens); false with the server's
// reason when it could not be reached (nothing is changed then). dataRoot: the installation's
// data directory, which table names are taken relative to.
bool useServer(const ServerLogon& logon, const std::string& dataRoot, std::string& why);
// Connects as useServer does but leaves the record-manager calls on the local engine: the
// server is then reached through serverCall alone (to move files between the two).
bool connectServer(const ServerLogon& logon, const std::string& dataRoot, std::string& why);
// After useServer: the process's record-manager calls and the tables it makes and opens back on
// this machine (false) or on the server again (true), the server staying connected (to change a
// file between the two; moving a table needs them on the server).
void routeToServer(bool on);
// A record-manager call made on the server, whichever engine the process's calls go to.
std::int16_t serverCall(std::uint16_t operation, keyed::PositionBlock& positionBlock, void* dataBuffer,
                        std::uint32_t& dataLength, void* keyBuffer, std::uint8_t keyLength, std::int8_t keyNumber,
                        const keyed::ClientId& clientId);
// Removes the data file's table from the server; refused while a session has the file open.
bool dropServerFile(const std::string& hostPath, std::string& why);
// Back to the local engine; the server's sessions end (their locks and open transactions with them).
void stopUsingServer();
bool usingServer();
// Why the server last failed a call, in its own words (empty when it has not).
std::string lastServerReason();
// The keyed files' open server transaction of clientId, which a table transaction joins;
// nullptr when there is none.
std::shared_ptr<JointTransaction> keyedTransaction(const keyed::ClientId& clientId);

}  // namespace qv::data::serverdb

// useServer under a plain name (the part's entry).
extern "C" bool qv7_server_back_end(const qv::data::serverdb::ServerLogon& logon, const std::string& dataRoot,
                                    std::string& why);
