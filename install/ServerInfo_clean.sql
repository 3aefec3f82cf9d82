-- Empty saved-login store: one row per server and workstation user.
CREATE TABLE Servers (
    ServerName       TEXT,
    WindowsLoginName TEXT,
    LoginName        TEXT,
    Port             TEXT,
    PWHash           TEXT,
    LastConnectTime  DATETIME
);
CREATE INDEX ServersByUser ON Servers (WindowsLoginName, ServerName);
