-- Parameter database schema. Rows are inserted in the order of the files under
-- data/, and readers without an ordering clause see them in that order.
CREATE TABLE DriveTable (
  NUM INTEGER NOT NULL,
  DriveType TEXT NOT NULL,
  Remark TEXT
);
CREATE TABLE MotorTable (
  NUM INTEGER NOT NULL,
  MotorType TEXT NOT NULL,
  RatedCurrent TEXT,
  RatedTorque TEXT,
  RatedVelocity TEXT,
  RatedPower TEXT,
  Remark TEXT
);
CREATE TABLE ParametersTable (
  Address INTEGER NOT NULL,
  PageNumber TEXT,
  Name TEXT,
  ParameterValues INTEGER,
  Scope TEXT,
  DefaultValue TEXT,
  Units TEXT,
  Remark TEXT,
  Attribute TEXT
);
CREATE TABLE CoderParametersTable (
  Address INTEGER NOT NULL,
  Name TEXT,
  Scope TEXT,
  DefaultValue TEXT,
  Units TEXT,
  Attribute TEXT,
  Remark TEXT
);
CREATE TABLE PrParametersTable (
  Address INTEGER NOT NULL,
  PageNumber TEXT,
  Name TEXT,
  Scope TEXT,
  DefaultValue TEXT,
  Units TEXT,
  Remark TEXT,
  Attribute TEXT
);
CREATE TABLE ECAMParametersTable (
  Address INTEGER NOT NULL,
  PageNumber TEXT,
  Name TEXT,
  ParameterValues INTEGER,
  Scope TEXT,
  DefaultValue TEXT,
  Units TEXT,
  Remark TEXT,
  Attribute TEXT
);
CREATE TABLE ErrTable (
  ErrorNumber TEXT NOT NULL,
  ErrorName TEXT
);
CREATE TABLE ErrDescription (
  ErrorNumber TEXT NOT NULL,
  ErrorReason TEXT,
  "Check" TEXT,
  Dispose TEXT
);
CREATE TABLE ErrMotor (
  ErrorNumber TEXT NOT NULL,
  ErrorName TEXT,
  Description TEXT
);
CREATE TABLE CmdTable (
  CmdNo INTEGER NOT NULL,
  Cmd TEXT NOT NULL,
  CmdName TEXT,
  ParametersNum INTEGER,
  ParameterBits INTEGER,
  Scope1 TEXT,
  Scope2 TEXT,
  CmdClass TEXT,
  EditMode INTEGER,
  Remark TEXT
);
CREATE TABLE CmdWarnTable (
  WarnNumber TEXT NOT NULL,
  WarnName TEXT,
  Description TEXT
);
CREATE TABLE SelfDefineSettingTable (
  Pos INTEGER,
  SelfDefineSettingName TEXT
);
CREATE TABLE SelfDefineSettingParametersTable (
  Address INTEGER,
  Name TEXT,
  SelfDefineSettingName TEXT
);
