#pragma once

#include <QString>

#include <sqlite3.h>

#include <utility>

namespace vantora {

// One prepared statement, reset after every use so the connection never holds
// a read transaction open between calls.
class SqliteStatement {
 public:
  SqliteStatement() = default;
  SqliteStatement(sqlite3* db, const char* sql);
  SqliteStatement(const SqliteStatement&) = delete;
  SqliteStatement& operator=(const SqliteStatement&) = delete;
  SqliteStatement(SqliteStatement&& o) noexcept : stmt_(std::exchange(o.stmt_, nullptr)) {}
  SqliteStatement& operator=(SqliteStatement&& o) noexcept {
    if (this != &o) {
      sqlite3_finalize(stmt_);
      stmt_ = std::exchange(o.stmt_, nullptr);
    }
    return *this;
  }
  ~SqliteStatement() { sqlite3_finalize(stmt_); }

  SqliteStatement& Bind(int index, const QString& text);
  SqliteStatement& Bind(int index, qint64 number);
  SqliteStatement& BindNull(int index);

  // True while a row is available; throws ConfigStoreError on failure.
  bool Step();
  void Run() { while (Step()) {} }
  void Reset() { sqlite3_reset(stmt_); sqlite3_clear_bindings(stmt_); }

  qint64 Integer(int column) const { return sqlite3_column_int64(stmt_, column); }
  QString Text(int column) const;
  bool IsNull(int column) const { return sqlite3_column_type(stmt_, column) == SQLITE_NULL; }

 private:
  sqlite3_stmt* stmt_ = nullptr;
};

// Resets a statement at scope exit, whatever happened.
class StatementScope {
 public:
  explicit StatementScope(SqliteStatement& s) : s_(s) {}
  StatementScope(const StatementScope&) = delete;
  StatementScope& operator=(const StatementScope&) = delete;
  ~StatementScope() { s_.Reset(); }

 private:
  SqliteStatement& s_;
};

[[noreturn]] void ThrowSqliteError(sqlite3* db, const char* what);

}  // namespace vantora
