/*
 * Prepares, binds and steps SQL statements and turns a failed prepare or step into a
 * ConfigStoreError.
 */
#include "config/SqliteStatement.h"

#include <QStringDecoder>

#include "config/ConfigStore.h"

namespace vantora {

void ThrowSqliteError(sqlite3* db, const char* what) {
  // SQLite keeps just the latest error of a connection, so its text is copied before another call
  // replaces it.
  throw ConfigStoreError(std::string(what) + ": " + (db ? sqlite3_errmsg(db) : "no database"));
}

SqliteStatement::SqliteStatement(sqlite3* db, const char* sql) {
  if (sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &stmt_, nullptr) != SQLITE_OK)
    ThrowSqliteError(db, "prepare");
}

SqliteStatement& SqliteStatement::Bind(int index, const QString& text) {
  const QByteArray utf8 = text.toUtf8();
  // utf8 is gone on return, before Step reads the parameter, so SQLITE_TRANSIENT makes SQLite take
  // its own copy.
  sqlite3_bind_text(stmt_, index, utf8.constData(), static_cast<int>(utf8.size()), SQLITE_TRANSIENT);
  return *this;
}

SqliteStatement& SqliteStatement::Bind(int index, qint64 number) {
  sqlite3_bind_int64(stmt_, index, number);
  return *this;
}

SqliteStatement& SqliteStatement::BindNull(int index) {
  sqlite3_bind_null(stmt_, index);
  return *this;
}

bool SqliteStatement::Step() {
  const int rc = sqlite3_step(stmt_);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  ThrowSqliteError(sqlite3_db_handle(stmt_), "step");
}

QString SqliteStatement::Text(int column) const {
  const auto* data = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
  // A value may begin with U+FEFF: it is a character, not a byte-order mark
  // for the decoder to drop.
  QStringDecoder decode(QStringDecoder::Utf8, QStringConverter::Flag::ConvertInitialBom);
  // The size is asked for after sqlite3_column_text, which may convert the value to UTF-8 and
  // change its length. A NULL column gives an empty string; IsNull tells the two apart.
  return decode(QByteArrayView(data, sqlite3_column_bytes(stmt_, column)));
}

}  // namespace vantora
