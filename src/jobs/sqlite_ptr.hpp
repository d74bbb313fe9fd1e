#pragma once
// Owning aliases for SQLite handles and the one place that reports a failed
// SQLite call.

#include <sqlite3.h>

#include <memory>
#include <string>

namespace jobs {

template <auto Free>
struct FreeWith {
  template <class T> void operator()(T* p) const noexcept { Free(p); }
};
template <class T, auto Free>
using Owned = std::unique_ptr<T, FreeWith<Free>>;

using SqlitePtr = Owned<sqlite3, sqlite3_close_v2>;
using StmtPtr = Owned<sqlite3_stmt, sqlite3_finalize>;

// Throws EArmazemJobs naming `call` with the connection's error text.
[[noreturn]] void throw_sqlite(sqlite3* db, const char* call);

} // namespace jobs
