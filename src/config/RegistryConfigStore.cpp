/*
 * Keeps the settings tree in an SQLite database, with one table for folders and one for their
 * values. The constructor opens and checks the file; a damaged one is moved aside and a new one is
 * tried once. Reads find a value by its case-folded path, while writes and deletes run inside
 * Transaction. The prepared statements are shared by the methods, so each use has its own
 * StatementScope. The connection is opened without SQLite's own mutex, so two threads must not use
 * one store at the same time.
 */
#include "config/RegistryConfigStore.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <functional>

#include "common/Log.h"

namespace vantora {
namespace {

// The store holds secrets (a relay's password, an RTMP stream key): only its
// owner may read it.
// The journal files the database makes take the database file's mode.
void RestrictToOwner(const QString& filePath) {
  for (const QString& suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")}) {
    if (QFileInfo::exists(filePath + suffix))
      QFile::setPermissions(filePath + suffix, QFile::ReadOwner | QFile::WriteOwner);
  }
}


// Folders and values keep the spelling of their first creation; lookups go
// through the case-folded full path, so one query answers a read.
constexpr const char* kSchema = R"sql(
CREATE TABLE IF NOT EXISTS folders(
  id       INTEGER PRIMARY KEY,
  parent   INTEGER REFERENCES folders(id) ON DELETE CASCADE,
  name     TEXT NOT NULL,
  path_key TEXT NOT NULL UNIQUE
);
CREATE TABLE IF NOT EXISTS vals(
  id       INTEGER PRIMARY KEY,
  folder   INTEGER NOT NULL REFERENCES folders(id) ON DELETE CASCADE,
  name     TEXT NOT NULL,
  name_key TEXT NOT NULL,
  kind     INTEGER NOT NULL,
  number   INTEGER,
  text     TEXT,
  UNIQUE(folder, name_key)
);
CREATE INDEX IF NOT EXISTS folders_parent ON folders(parent);
)sql";

// The kind numbers are stored in the database; changing them would misread existing files.
constexpr int kKindNumber = 1;  // a 32-bit number value
constexpr int kKindText = 2;    // a text value

QString KeyOf(const QString& segment) { return segment.toCaseFolded(); }

// Only a file that is not a database, or one whose pages are broken, is
// damaged.
bool IsDamage(int rc) {
  // Extended codes keep the primary code in the low byte: SQLITE_CORRUPT_INDEX is 779, and 779 &
  // 0xff is 11, SQLITE_CORRUPT.
  const int primary = rc & 0xff;
  return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT;
}

}  // namespace

struct RegistryConfigStore::Statements {
  // In deleteTree, "]" is the character right after the backslash, so the range holds exactly the
  // keys that begin with the folder's key and a backslash. Deleting "session" takes
  // "session\mediasource1" with it but leaves "session2".
  explicit Statements(sqlite3* db)
      : read(db,
             "SELECT v.kind, v.number, v.text FROM vals v JOIN folders f ON v.folder = f.id "
             "WHERE f.path_key = ?1 AND v.name_key = ?2"),
        folderId(db, "SELECT id FROM folders WHERE path_key = ?1"),
        insertFolder(db, "INSERT INTO folders(parent, name, path_key) VALUES(?1, ?2, ?3)"),
        upsert(db,
               "INSERT INTO vals(folder, name, name_key, kind, number, text) VALUES(?1, ?2, ?3, ?4, ?5, ?6) "
               "ON CONFLICT(folder, name_key) DO UPDATE SET kind = excluded.kind, "
               "number = excluded.number, text = excluded.text"),
        deleteTree(db,
                   "DELETE FROM folders WHERE path_key = ?1 OR (path_key >= ?1 || '\\' AND path_key < ?1 || ']')"),
        listValues(db, "SELECT name FROM vals WHERE folder = ?1 ORDER BY id"),
        listFolders(db, "SELECT name FROM folders WHERE parent = ?1 ORDER BY id"),
        begin(db, "BEGIN IMMEDIATE"),
        commit(db, "COMMIT"),
        rollback(db, "ROLLBACK") {}

  SqliteStatement read, folderId, insertFolder, upsert, deleteTree, listValues, listFolders;
  SqliteStatement begin, commit, rollback;
};

RegistryConfigStore::RegistryConfigStore(const QString& filePath, const QString& root)
    : filePath_(filePath), root_(ConfigPath::Segments(root)) {
  Open();
}

RegistryConfigStore::~RegistryConfigStore() {
  // Statements go before the connection, since sqlite3_close_v2 keeps it alive while a prepared
  // statement is left.
  st_.reset();
  sqlite3_close_v2(db_);
}

void RegistryConfigStore::Open() {
  QDir().mkpath(QFileInfo(filePath_).absolutePath());
  // The second pass runs only after the first found damage and SetAside moved the file away.
  for (int attempt = 0; attempt < 2; ++attempt) {
    st_.reset();
    sqlite3_close_v2(db_);
    db_ = nullptr;
    if (sqlite3_open_v2(filePath_.toUtf8().constData(), &db_,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK)
      ThrowSqliteError(db_, "cannot open the settings store");
    // The mode is set before the first statement runs, because switching to WAL below can create
    // the journal files.
    RestrictToOwner(filePath_);
    // Waits up to five seconds for another connection's lock before a statement fails as busy.
    sqlite3_busy_timeout(db_, 5000);
    sqlite3_extended_result_codes(db_, 1);

    // WAL keeps readers and the one writer out of each other's way; a commit
    // is in the file before the call returns, so a killed process loses
    // nothing that was written.
    char* error = nullptr;
    // SQLite leaves foreign keys off unless each connection asks for them; without them the ON
    // DELETE CASCADE rules would not act and deleted folders would leave their values behind.
    int rc = sqlite3_exec(db_, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL; PRAGMA foreign_keys=ON;",
                          nullptr, nullptr, &error);
    QString problem;
    bool damaged = false;
    if (rc != SQLITE_OK) {
      problem = QString::fromUtf8(error ? error : sqlite3_errstr(rc));
      damaged = IsDamage(rc);
    } else {
      sqlite3_stmt* check = nullptr;
      // A sound file answers with a single row "ok", otherwise the rows describe problems. The
      // first row is enough to decide and becomes the reason passed to SetAside.
      rc = sqlite3_prepare_v2(db_, "PRAGMA quick_check", -1, &check, nullptr);
      if (rc == SQLITE_OK) rc = sqlite3_step(check);
      if (rc == SQLITE_ROW) {
        damaged = qstrcmp(reinterpret_cast<const char*>(sqlite3_column_text(check, 0)), "ok") != 0;
        if (damaged) problem = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(check, 0)));
      } else {
        problem = QString::fromUtf8(sqlite3_errmsg(db_));
        damaged = IsDamage(rc);
      }
      sqlite3_finalize(check);
    }
    sqlite3_free(error);
    error = nullptr;
    // The schema creates only what is absent, so it runs on existing files too.
    if (problem.isEmpty() && (rc = sqlite3_exec(db_, kSchema, nullptr, nullptr, &error)) != SQLITE_OK) {
      problem = QString::fromUtf8(error ? error : "schema");
      damaged = IsDamage(rc);
      sqlite3_free(error);
    }
    if (problem.isEmpty()) {
      // Preparing needs the tables, so this has to follow the schema.
      st_ = std::make_unique<Statements>(db_);
      return;
    }
    // A lock held by another program, an I/O error or a permission problem
    // is no damage: the file is left as it is and the failure is reported.
    if (!damaged)
      throw ConfigStoreError(QStringLiteral("The settings store %1 cannot be used now: %2")
                                 .arg(QDir::toNativeSeparators(filePath_), problem)
                                 .toStdString());
    if (attempt == 0) SetAside(problem);
  }
  // Reached only when the second pass finds damage as well.
  ThrowSqliteError(db_, "the settings store cannot be used");
}

void RegistryConfigStore::SetAside(const QString& reason) {
  // Closed before the rename, so SQLite does not go on working with a file that has moved.
  sqlite3_close_v2(db_);
  db_ = nullptr;
  // Milliseconds keep the names of several damaged copies apart; QFile::rename does not replace an
  // existing file.
  const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss-zzz"));
  const QString aside = filePath_ + QStringLiteral(".damaged-") + stamp;
  const bool moved = QFile::rename(filePath_, aside);
  // A journal left beside a damaged file belongs to it, never to the new one.
  for (const char* suffix : {"-wal", "-shm"})
    if (QFile::exists(filePath_ + QLatin1String(suffix)))
      QFile::rename(filePath_ + QLatin1String(suffix), aside + QLatin1String(suffix));
  WriteLog(QStringLiteral("Err - Settings store %1 is damaged (%2); %3, starting with empty settings.")
               .arg(filePath_, reason,
                    moved ? QStringLiteral("kept aside as ") + aside : QStringLiteral("it could not be moved")));
  // Without the move, a second pass would meet the same damaged file, so opening ends here, after
  // the log entry.
  if (!moved) throw ConfigStoreError("the damaged settings store could not be moved aside");
}

// Must build keys just as EnsureFolder does, or lookups miss the stored rows. With the root
// "Software\Keldor Vantora", the folder {"Session"} gives "software\keldor vantora\session".
QString RegistryConfigStore::FolderKey(const QStringList& folder) const {
  QStringList keys;
  keys.reserve(root_.size() + folder.size());
  for (const QString& s : root_) keys.append(KeyOf(s));
  for (const QString& s : folder) keys.append(KeyOf(s));
  return keys.join(QLatin1Char('\\'));
}

// Runs body as one unit: if it or the commit throws, the changes are rolled back and the first
// error goes on to the caller. BEGIN IMMEDIATE takes the write lock at the start, so a body that
// reads before it writes cannot lose the lock to another writer in between. It stands outside the
// try, as a failed begin leaves nothing to roll back. Calls must not be nested, since SQLite
// refuses a BEGIN inside a transaction.
void RegistryConfigStore::Transaction(const std::function<void()>& body) {
  {
    StatementScope scope(st_->begin);
    st_->begin.Run();
  }
  try {
    body();
    StatementScope scope(st_->commit);
    st_->commit.Run();
  } catch (...) {
    StatementScope scope(st_->rollback);
    try {
      st_->rollback.Run();
    } catch (const ConfigStoreError&) {
      // The connection rolled back on its own.
    }
    throw;
  }
}

// Walks from the top root segment down, creating each folder that is not there yet, and returns
// the id of the last. Call it inside Transaction, so that a failure leaves no half-made chain.
qint64 RegistryConfigStore::EnsureFolder(const QStringList& folder) {
  const QStringList full = root_ + folder;
  qint64 parent = 0;
  QString key;
  for (qsizetype i = 0; i < full.size(); ++i) {
    key += (i ? QStringLiteral("\\") : QString()) + KeyOf(full[i]);
    {
      StatementScope scope(st_->folderId);
      if (st_->folderId.Bind(1, key).Step()) {
        parent = st_->folderId.Integer(0);
        continue;
      }
    }
    StatementScope scope(st_->insertFolder);
    // A top folder has no parent and needs NULL; the starting 0 would refer to a row that does not
    // exist and break the foreign key.
    if (i == 0) st_->insertFolder.BindNull(1); else st_->insertFolder.Bind(1, parent);
    st_->insertFolder.Bind(2, full[i]).Bind(3, key).Run();
    // id is an INTEGER PRIMARY KEY and therefore the same as the rowid.
    parent = sqlite3_last_insert_rowid(db_);
  }
  return parent;
}

StoredValue RegistryConfigStore::ReadValue(const ConfigPath& path) const {
  if (path.name.isEmpty()) return StoredValue::Missing();
  try {
    StatementScope scope(st_->read);
    if (!st_->read.Bind(1, FolderKey(path.folder)).Bind(2, KeyOf(path.name)).Step()) return StoredValue::Missing();
    if (st_->read.Integer(0) == kKindNumber) return StoredValue::Number(static_cast<qint32>(st_->read.Integer(1)));
    return StoredValue::Text(st_->read.Text(2));
  } catch (const ConfigStoreError& e) {
    // A read that cannot reach the file gives the caller's default.
    WriteLog(QStringLiteral("Err - Settings read failed: ") + QString::fromUtf8(e.what()));
    return StoredValue::Missing();
  }
}

void RegistryConfigStore::WriteValue(const ConfigPath& path, const StoredValue& value) {
  // Reading an empty name just gives Missing, but writing one is an error.
  if (path.name.isEmpty()) throw ConfigStoreError("a value needs a name");
  Transaction([&] {
    const qint64 folder = EnsureFolder(path.folder);
    StatementScope scope(st_->upsert);
    st_->upsert.Bind(1, folder).Bind(2, path.name).Bind(3, KeyOf(path.name));
    // Both value columns are bound each time, so a value that changes from number to text keeps no
    // stale number. An update leaves the name column alone, which preserves the first spelling.
    if (value.kind == StoredValue::Kind::Number)
      st_->upsert.Bind(4, kKindNumber).Bind(5, value.number).BindNull(6);
    else
      st_->upsert.Bind(4, kKindText).BindNull(5).Bind(6, value.text);
    st_->upsert.Run();
  });
}

void RegistryConfigStore::DeleteFolder(const QStringList& folder) {
  Transaction([&] {
    StatementScope scope(st_->deleteTree);
    // Subfolders match the statement's range and values go by cascade; an unknown folder deletes
    // nothing. An empty list would mean the root itself, which DeleteSubTree holds back.
    st_->deleteTree.Bind(1, FolderKey(folder)).Run();
  });
}

// Order by id is order of creation, and overwriting a value keeps its place. The names are fully
// copied out before returning, so CollectValues can recurse through the same shared statements.
// Unlike ReadValue, this lets database errors reach the caller.
bool RegistryConfigStore::ListFolder(const QStringList& folder, FolderListing& listing) const {
  qint64 id = 0;
  {
    StatementScope scope(st_->folderId);
    if (!st_->folderId.Bind(1, FolderKey(folder)).Step()) return false;
    id = st_->folderId.Integer(0);
  }
  {
    StatementScope scope(st_->listValues);
    st_->listValues.Bind(1, id);
    while (st_->listValues.Step()) listing.values.append(st_->listValues.Text(0));
  }
  StatementScope scope(st_->listFolders);
  st_->listFolders.Bind(1, id);
  while (st_->listFolders.Step()) listing.subfolders.append(st_->listFolders.Text(0));
  return true;
}

}  // namespace vantora
