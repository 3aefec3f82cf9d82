-- Empty message store: one row per stored message, one row per mailbox owner.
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
CREATE INDEX MessagesByToAddress ON Messages (ToAddress);

CREATE TABLE Users (
    Alias       TEXT,
    DisplayName TEXT,
    SMTPAddress TEXT NOT NULL
);
-- Owners are looked up by address without regard to letter case.
CREATE UNIQUE INDEX UsersBySMTPAddress ON Users (SMTPAddress COLLATE NOCASE);
