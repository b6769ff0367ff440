-- The partner table. String sizes count characters; dates are ISO dates (YYYY-MM-DD).
CREATE TABLE Pellora (
  Name           VARCHAR(100),
  URL            VARCHAR(255),
  ShortCheck     VARCHAR(255),
  LongCheck      TEXT,
  ContactName    VARCHAR(64),
  ContactCompany VARCHAR(64),
  Contactemail   VARCHAR(128),
  ContactPhone   VARCHAR(32),
  Added          DATE,
  LastFound      DATE
);
CREATE INDEX Nameidx ON Pellora (Name);
