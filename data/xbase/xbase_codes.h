#pragma once
// Return and error codes of the table library. Callers rely on 0 for success, on the seek
// results 2 (positioned after the key) and 3 (end of file), and on 20 for a unique-key
// violation; negative values are errors, also kept in the library handle's error code.

namespace qv::data::xbase {

// A table has at most this many tags (the database-file object keeps one slot per tag), and
// a tag's stored key at most this many bytes.
inline constexpr int kMaxTags = 24;
inline constexpr int kMaxKeyLength = 480;

inline constexpr int r4success = 0;
inline constexpr int r4found = 1;
inline constexpr int r4after = 2;
inline constexpr int r4eof = 3;
inline constexpr int r4bof = 4;
inline constexpr int r4entry = 5;       // record number out of range
inline constexpr int r4descending = 10; // tag description: descending order
inline constexpr int r4unique = 20;     // tag description: unique keys; result of a violating write
inline constexpr int r4locked = 50;     // a lock is held by another user
inline constexpr int r4noTag = 80;

inline constexpr int e4open = -60;      // a file cannot be opened (missing, denied, in exclusive use)
inline constexpr int e4create = -20;
inline constexpr int e4read = -70;
inline constexpr int e4write = -80;
inline constexpr int e4data = -200;     // the table's header or a record is damaged
inline constexpr int e4memo = -210;     // the memo file is missing or damaged
inline constexpr int e4index = -220;    // the production index is missing, damaged or out of room
inline constexpr int e4expr = -230;     // a tag expression or filter does not parse or evaluate
inline constexpr int e4fieldName = -240;
inline constexpr int e4parm = -250;     // a bad argument (null handle, bad field description)
inline constexpr int e4lock = -260;     // the operating system refused a lock call
inline constexpr int e4trans = -270;    // transaction start/commit/rollback out of order, or no log
inline constexpr int e4exclusive = -280;// the operation needs the table opened by nobody else
inline constexpr int e4connect = -290;  // this is not a client/server build
inline constexpr int e4notSupported = -300;  // not done on a table on the database server

}  // namespace qv::data::xbase
