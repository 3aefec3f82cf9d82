-- Empty message store: one row per stored message, one row per mailbox owner.
-- The version of these tables, checked by the program that opens the store and brought up to its own
-- (store/StoreSchema.h).
PRAGMA user_version = 1;

CREATE TABLE Messages (
    ToAlias            TEXT,
    ToAddress          TEXT NOT NULL,
    ToDisplayName      TEXT,
    MessageObjectID    TEXT,
    FromAddress        TEXT,
    FromDisplayName    TEXT,
    ArrivalTime        DATETIME,
    MessageID          TEXT,
    CallerANI          TEXT,
    Subject            TEXT,
    Read               BOOLEAN,
    PriorityUrgent     BOOLEAN,
    SensitivityPrivate BOOLEAN,
    IsSecure           BOOLEAN
);
CREATE TABLE Users (
    Alias       TEXT,
    DisplayName TEXT,
    SMTPAddress TEXT NOT NULL
);
-- The program adds what it finds owners and their messages by (a folded address key, the search
-- tables) when it first opens the store: every index there is a plain one, so any SQLite reads it.

-- The backup whose members are listed in BackupArchiveMembers: at most one row, written together with
-- the members by a full scan of an uncompressed backup. The list is trusted only while the file still
-- has this path, size and modification time (nanoseconds since 1970).
CREATE TABLE BackupArchive (
    Path     TEXT NOT NULL,
    Size     INTEGER NOT NULL,
    Modified INTEGER NOT NULL
);
-- Every member of that backup with the offset of its first header block, so that one message's files
-- are read directly instead of scanning a backup of many thousand members. Rows are kept in archive
-- order (the offset is the key); names are found by any part of them, letter case ignored, as the
-- extraction patterns "*" + id + "*" need, by one pass over the names.
CREATE TABLE BackupArchiveMembers (
    HeaderOffset INTEGER PRIMARY KEY,
    Name         TEXT NOT NULL,
    Size         INTEGER NOT NULL
);

-- One row, written in the last transaction of an import that ran to its end, with the counts of its
-- summary. A store without it holds part of its backup at most (the import was killed or failed).
CREATE TABLE ImportCompleted (
    TotalMessages INTEGER NOT NULL,
    RecordsRead   INTEGER NOT NULL
);
